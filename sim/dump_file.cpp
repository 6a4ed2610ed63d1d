/*
 * Rebuilds a unit's state from the bytes of a service dump. LoadUnitFromDump reads the file and
 * hands its bytes and bare name to UnitFromDump, which picks the geometry by exact size and copies
 * the memory into a fresh unit. ParseName supplies firmware and ID; a name it cannot read is no
 * error and leaves defaults in place, while a size that fits no geometry is refused. Failures
 * return nothing and put the reason in the caller's string if one was given.
 */
#include "sim/dump_file.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <vector>

namespace lumvik::sim {

namespace {

constexpr uint32_t kDumpPages = 8192;
constexpr uint32_t kDumpEepromBytes = 256;
constexpr std::string_view kSuffix = ".LumvikEEFlash";

bool Fail(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
    return false;
}

// The digits must use up the whole text and fit T: "12a" fails in base 10, and "256" fails for a
// uint8_t.
template <typename T>
bool Number(std::string_view text, T& value, int base = 10)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// The tool reads the same name in upload/dump_name.*; the virtual unit keeps
// a reading of its own, as it stands apart from the client it tests.
struct NameParts {
    uint64_t id = 0;
    uint8_t major = 0, minor = 0, kind = 0, number = 0;
};

// For example, 0123456789ABCDEF_1.5a12_abcd.LumvikEEFlash gives that hexadecimal ID, major 1,
// minor 5, kind 'a' and number 12.
std::optional<NameParts> ParseName(std::string_view name)
{
    if (const auto slash = name.find_last_of('/'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    if (name.size() <= kSuffix.size() || !name.ends_with(kSuffix))
        return std::nullopt;
    name.remove_suffix(kSuffix.size());
    const auto first = name.find('_'), last = name.rfind('_');
    // The ID must be 16 digits, and the last underscore must be followed by exactly four
    // characters, whose content is not checked. A name without underscores fails the first test.
    if (first != 16 || last == first || name.size() - last != 5)
        return std::nullopt;
    NameParts p;
    const std::string_view fw = name.substr(first + 1, last - first - 1);
    const auto dot = fw.find('.');
    if (!Number(name.substr(0, 16), p.id, 16) || dot == std::string_view::npos || !Number(fw.substr(0, dot), p.major))
        return std::nullopt;
    std::size_t k = dot + 1;
    // The kind has no separator of its own: it is the first character after the minor digits that
    // is not a digit.
    while (k < fw.size() && fw[k] >= '0' && fw[k] <= '9')
        ++k;
    if (k >= fw.size() || !Number(fw.substr(dot + 1, k - dot - 1), p.minor) || !Number(fw.substr(k + 1), p.number))
        return std::nullopt;
    p.kind = static_cast<uint8_t>(fw[k]);
    return p;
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
        const auto name = ParseName(fileName);
        // Without a readable name the unit reports firmware 1.5.
        UnitState s = MakeLumvik(name ? name->major : 1, name ? name->minor : 5, k.identByte4, true);
        std::copy_n(bytes.begin(), s.flash.size(), s.flash.begin());
        // The EEPROM image follows the flash directly, so it starts at offset flashBytes.
        std::copy_n(bytes.begin() + flashBytes, s.eeprom.size(), s.eeprom.begin());
        if (name) {
            // The ID is stored lowest byte first: 0x0123456789ABCDEF puts 0xEF at index 0 and 0x01
            // at index 7.
            for (int i = 0; i < 8; ++i)
                s.idBlock[i] = static_cast<uint8_t>(name->id >> (8 * i));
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
    // Checked before the buffer is allocated, so a huge file is refused without being loaded. The
    // largest dump has 33554688 bytes.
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
