#include "sim/dump_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "upload/dump_name.h"

namespace lumvik::sim {

namespace {

constexpr uint32_t kDumpPages = 8192;
constexpr uint32_t kDumpEepromBytes = 256;

bool Fail(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
    return false;
}

}  // namespace

std::optional<UnitState> UnitFromDump(std::span<const uint8_t> bytes, std::string_view fileName, std::string* error)
{
    // Identity byte 4 for each page size the dump can have.
    const struct {
        uint32_t pageSize;
        uint8_t identByte4;
    } kinds[] = {{528, 0x00}, {1056, kIdent4Flash64}, {4096, kIdent4Flash128}};
    for (const auto& k : kinds) {
        const uint32_t flashBytes = k.pageSize * kDumpPages;
        if (bytes.size() != std::size_t{flashBytes} + kDumpEepromBytes)
            continue;
        const auto name = ParseDumpFileName(fileName);
        UnitState s = MakeLumvik(name ? name->firmwareMajor : 1, name ? name->firmwareMinor : 5, k.identByte4, true);
        std::copy_n(bytes.begin(), s.flash.size(), s.flash.begin());
        std::copy_n(bytes.begin() + flashBytes, s.eeprom.size(), s.eeprom.begin());
        if (name) {
            for (int i = 0; i < 8; ++i)
                s.idBlock[i] = static_cast<uint8_t>(name->deviceId >> (8 * i));
        }
        return s;
    }
    Fail(error, "not a service dump: " + std::to_string(bytes.size()) + " bytes (a dump has " +
                    std::to_string(528 * kDumpPages + kDumpEepromBytes) + ", " +
                    std::to_string(1056 * kDumpPages + kDumpEepromBytes) + " or " +
                    std::to_string(4096 * kDumpPages + kDumpEepromBytes) + ")");
    return std::nullopt;
}

std::optional<UnitState> LoadUnitFromDump(const std::filesystem::path& file, std::string* error)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        Fail(error, "cannot read " + file.string() + ": " + ec.message());
        return std::nullopt;
    }
    if (size > std::uintmax_t{4096} * kDumpPages + kDumpEepromBytes) {
        Fail(error, "not a service dump: " + std::to_string(size) + " bytes, more than any dump");
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes(size);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        Fail(error, "cannot read " + file.string());
        return std::nullopt;
    }
    return UnitFromDump(bytes, file.filename().string(), error);
}

}  // namespace lumvik::sim
