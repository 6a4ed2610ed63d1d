#pragma once
// A unit's state as files in one directory, so that a person can keep,
// inspect and edit it:
//   unit.txt    family, USB identity and speed behaviour (key=value lines)
//   ident.bin   the identification answer: 6 bytes (Lumvik) or 18 (Navimotra)
//   flash.bin   the flash memory
//   eeprom.bin  the EEPROM (128 or 256 bytes)
//   id.bin      the 256-byte identity block

#include <filesystem>
#include <optional>
#include <string>

#include "sim/unit_state.h"

namespace lumvik::sim {

// Creates the directory if needed. On failure returns false with a reason.
bool SaveUnitState(const std::filesystem::path& dir, const UnitState& state, std::string* error = nullptr);
std::optional<UnitState> LoadUnitState(const std::filesystem::path& dir, std::string* error = nullptr);

}  // namespace lumvik::sim
