/*
 * Takes a dump's file name apart from the outside in: directory and suffix come off, the outermost
 * underscores part off the ID and the random digits, and what is left between them is the firmware
 * version; one misfit gives no result.
 */
#include "upload/dump_name.h"

#include <cctype>
#include <charconv>

namespace lumvik {

namespace {

constexpr std::string_view kSuffix = ".LumvikEEFlash";

// Succeeds only when the digits fill the whole text and fit T: for a uint8_t, "255" passes while
// "256" and "12x" fail.
template <typename T>
bool Number(std::string_view text, T& value, int base = 10)
{
    if (text.empty())
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<DumpNameInfo> ParseDumpFileName(std::string_view name)
{
    if (const auto slash = name.find_last_of('/'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    if (name.size() <= kSuffix.size() || name.substr(name.size() - kSuffix.size()) != kSuffix)
        return std::nullopt;
    name.remove_suffix(kSuffix.size());
    // <16 hex>_<firmware>_<4 hex>
    const auto first = name.find('_');
    const auto last = name.rfind('_');
    // `first` is also the length of the ID, and a name without an underscore gives npos, which
    // fails here too.
    if (first != 16 || last == first || name.size() - last - 1 != 4)
        return std::nullopt;
    DumpNameInfo info;
    uint16_t random = 0;
    if (!Number(name.substr(0, 16), info.deviceId, 16) || !Number(name.substr(last + 1), random, 16))
        return std::nullopt;
    // <major>.<minor><kind><number>, the kind one character that is not a digit
    const std::string_view fw = name.substr(first + 1, last - first - 1);
    const auto dot = fw.find('.');
    if (dot == std::string_view::npos || !Number(fw.substr(0, dot), info.firmwareMajor))
        return std::nullopt;
    std::size_t k = dot + 1;
    // The first non-digit after the dot is the kind: "1.12b3" gives minor 12, kind 'b' and number
    // 3.
    while (k < fw.size() && std::isdigit(static_cast<unsigned char>(fw[k])))
        ++k;
    if (k >= fw.size() || !Number(fw.substr(dot + 1, k - dot - 1), info.firmwareMinor) ||
        !Number(fw.substr(k + 1), info.releaseNumber))
        return std::nullopt;
    info.releaseKind = static_cast<uint8_t>(fw[k]);
    return info;
}

}  // namespace lumvik
