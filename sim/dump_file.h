#pragma once
// A unit played from a service dump: the file the memory dump stores (the
// flash from address 0 up to page size × 8192 bytes, then 256 EEPROM bytes),
// named <ID>_<major>.<minor><kind><number>_<random>.LumvikEEFlash. The file
// size tells the geometry; the name, when it has that form, the firmware and
// the ID that opens the identity block.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sim/unit_state.h"

namespace lumvik::sim {

// A Lumvik holding the dump's memory. On failure returns nothing with a reason.
std::optional<UnitState> UnitFromDump(std::span<const uint8_t> bytes, std::string_view fileName,
                                      std::string* error = nullptr);
std::optional<UnitState> LoadUnitFromDump(const std::filesystem::path& file, std::string* error = nullptr);

}  // namespace lumvik::sim
