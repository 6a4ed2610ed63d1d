#pragma once
// The name the memory dump gives its file,
// <ID>_<major>.<minor><kind><number>_<random>.LumvikEEFlash, read back when
// the tool opens a dump. The virtual unit keeps its own reading (it stands
// apart from the client it tests).

#include <cstdint>
#include <optional>
#include <string_view>

namespace lumvik {

// What a dump's name says.
struct DumpNameInfo {
    uint64_t deviceId = 0;
    uint8_t firmwareMajor = 0;
    uint8_t firmwareMinor = 0;
    uint8_t releaseKind = 0;
    uint8_t releaseNumber = 0;
};

// Parses a dump's file name (a path is allowed; only its last part counts).
// Nothing when the name does not have that form.
std::optional<DumpNameInfo> ParseDumpFileName(std::string_view name);

}  // namespace lumvik
