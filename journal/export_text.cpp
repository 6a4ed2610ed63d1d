#include "journal/export_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstring>

#include "triplog/civil_date.h"

namespace lumvik {

namespace {

// "00" to "99": two digits at a time.
constexpr auto kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int k = 0; k < 100; ++k) {
        pairs[2 * k] = static_cast<char>('0' + k / 10);
        pairs[2 * k + 1] = static_cast<char>('0' + k % 10);
    }
    return pairs;
}();

char* PutTwoDigits(char* p, unsigned value)
{
    std::memcpy(p, &kDigitPairs[2 * value], 2);
    return p + 2;
}

// Zero-padded `digits` decimal digits of a value that has no more (in 32
// bits when it fits them: quicker divisions).
template <class Unsigned>
char* PutDigits(char* p, Unsigned value, int digits)
{
    int k = digits;
    for (; k >= 2; k -= 2, value /= 100)
        std::memcpy(p + k - 2, &kDigitPairs[2 * (value % 100)], 2);
    if (k == 1)
        p[0] = static_cast<char>('0' + value % 10);
    return p + digits;
}

// 10^0 to 10^19.
constexpr auto kPowersOfTen = [] {
    std::array<uint64_t, 20> powers{};
    uint64_t power = 1;
    for (uint64_t& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// The decimal digits of a value, without padding.
char* PutUnsigned(char* p, uint64_t value)
{
    int digits = 1;
    while (digits < 20 && value >= kPowersOfTen[static_cast<std::size_t>(digits)])
        ++digits;
    if (value <= UINT32_MAX)
        return PutDigits<uint32_t>(p, static_cast<uint32_t>(value), digits);
    return PutDigits<uint64_t>(p, value, digits);
}

// A value in units of 10^-Decimals as fixed notation: "-12.345600". No
// sign when the value is zero. The count of decimals is a constant, so the
// divisions are multiplications.
template <int Decimals>
char* PutScaled(char* p, bool negative, uint64_t scaled)
{
    if (negative && scaled != 0)
        *p++ = '-';
    constexpr uint64_t kUnit = kPowersOfTen[Decimals];
    const uint64_t whole = scaled / kUnit;
    if (whole < 10) {
        *p++ = static_cast<char>('0' + whole);
    } else if (whole < 100) {
        p = PutTwoDigits(p, static_cast<unsigned>(whole));
    } else if (whole < 1000) {
        *p++ = static_cast<char>('0' + whole / 100);
        p = PutTwoDigits(p, static_cast<unsigned>(whole % 100));
    } else {
        p = PutUnsigned(p, whole);
    }
    if constexpr (Decimals == 0)
        return p;
    *p++ = '.';
    return PutDigits<uint32_t>(p, static_cast<uint32_t>(scaled % kUnit), Decimals);
}

char* PutScaled(char* p, bool negative, uint64_t scaled, int decimals)
{
    switch (decimals) {
    case 0: return PutScaled<0>(p, negative, scaled);
    case 1: return PutScaled<1>(p, negative, scaled);
    case 2: return PutScaled<2>(p, negative, scaled);
    case 3: return PutScaled<3>(p, negative, scaled);
    case 4: return PutScaled<4>(p, negative, scaled);
    case 5: return PutScaled<5>(p, negative, scaled);
    default: return PutScaled<6>(p, negative, scaled);
    }
}

// "-0.00" and the like are written as "0.00".
char* DropSignOfZero(char* begin, char* end)
{
    if (*begin != '-')
        return end;
    for (const char* p = begin + 1; p != end; ++p)
        if (*p != '0' && *p != '.')
            return end;
    std::memmove(begin, begin + 1, static_cast<std::size_t>(end - begin - 1));
    return end - 1;
}

char* PutFixedSlow(char* p, char* limit, double value, int decimals)
{
    char* end = std::to_chars(p, limit, value, std::chars_format::fixed, decimals).ptr;
    return DropSignOfZero(p, end);
}

// Fixed notation of a double rounded exactly as printf rounds it (the
// binary value to the nearest, an exact tie to an even last digit), with
// integers alone, for the values a trip's figures take; none for the rest.
char* PutFixedFast(char* p, double value, int decimals)
{
    if (decimals > 6)
        return nullptr;
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = bits >> 63;
    const int biased = static_cast<int>(bits >> 52 & 0x7FF);
    if (biased == 0x7FF)
        return nullptr;  // infinite or not a number
    if (biased == 0)  // zero, or too small to show
        return PutScaled(p, negative, 0, decimals);
    // value = ±mantissa × 2^exponent
    const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | uint64_t{1} << 52;
    const int exponent = biased - 1075;
    if (exponent >= 0 || exponent < -120)
        return exponent < -120 ? PutScaled(p, negative, 0, decimals) : nullptr;
    const int shift = -exponent;
    __extension__ typedef unsigned __int128 U128;
    const U128 product = U128{mantissa} * kPowersOfTen[decimals];
    U128 scaled = product >> shift;
    const U128 rest = product - (scaled << shift);
    const U128 half = U128{1} << (shift - 1);
    if (rest > half || (rest == half && (scaled & 1) != 0))
        ++scaled;
    if (scaled >> 63 != 0)
        return nullptr;
    return PutScaled(p, negative, static_cast<uint64_t>(scaled), decimals);
}

// For a float of ulp 2^-shift, the fewest decimals d for which the
// rounding interval (at least 3/4 ulp wide) is wider than 10^-d.
constexpr auto kSureDecimals = [] {
    std::array<int, 34> decimals{};
    for (std::size_t shift = 0; shift < decimals.size(); ++shift) {
        int d = 0;
        while (3 * kPowersOfTen[static_cast<std::size_t>(d)] <= (uint64_t{4} << shift))
            ++d;
        decimals[shift] = d;
    }
    return decimals;
}();

// Degrees with 6 decimals from the shortest decimal that reads back as the
// float, with integers alone; none where the float is too large or too
// small for it, or where that decimal lies exactly halfway between two
// 6-decimal values (rare; the caller rounds those as a double does).
//
// The shortest decimal has the fewest decimals of those within the float's
// rounding interval (its ends too when the float's mantissa is even, as a
// reader rounds ties to even), and of those the nearest to the float. As
// the interval holds the float, for each count of decimals only the nearest
// candidate can lie in it.
char* PutDegreesFast(char* p, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = bits >> 31;
    const int biased = static_cast<int>(bits >> 23 & 0xFF);
    // value = ±mantissa × 2^exponent, with |value| in [2^-10, 2^24): at most
    // 12 decimals, and mantissa × 10^12 fits 64 bits.
    const int exponent = biased - 150;
    if (exponent >= 0 || exponent < -33)
        return nullptr;
    const uint32_t fraction = bits & 0x7FFFFF;
    const uint64_t mantissa = fraction | 0x800000;
    const int shift = -exponent;
    const int64_t half = int64_t{1} << (shift - 1);
    const bool endsIncluded = mantissa % 2 == 0;
    // At a power of two the float below is nearer: the interval's lower
    // half is half as wide.
    const int lowerScale = fraction == 0 && biased > 1 ? 4 : 2;
    // Whether a candidate with `decimals` decimals lies in the interval: 1
    // and the candidate in `nearest`, 0 not, -1 two nearest candidates.
    const auto within = [&](int decimals, uint64_t& nearest) {
        const uint64_t product = mantissa * kPowersOfTen[decimals];  // value × 10^d × 2^shift
        nearest = product >> shift;
        const int64_t rest = static_cast<int64_t>(product - (nearest << shift));
        if (rest == half)
            return -1;
        // The candidate less the float, × 10^d × 2^shift.
        int64_t delta = -rest;
        if (rest > half) {
            ++nearest;
            delta = (int64_t{1} << shift) - rest;
        }
        const int64_t unit = static_cast<int64_t>(kPowersOfTen[decimals]);
        const int64_t reach = delta >= 0 ? 2 * delta : -lowerScale * delta;
        return reach < unit || (reach == unit && endsIncluded) ? 1 : 0;
    };
    // A candidate with d decimals is one with d + 1 too: from the count at
    // which the interval is wider than a unit (there is always one), the
    // fewest found by halving.
    int decimals = kSureDecimals[static_cast<std::size_t>(shift)];
    uint64_t nearest = 0;
    int found = within(decimals, nearest);
    for (; found == 0 && decimals < 12; found = within(++decimals, nearest)) {
    }
    if (found != 1)
        return nullptr;
    for (int fewest = 0; fewest < decimals;) {
        const int middle = (fewest + decimals) / 2;
        uint64_t candidate = 0;
        const int there = within(middle, candidate);
        if (there < 0)
            return nullptr;
        if (there == 0) {
            fewest = middle + 1;
        } else {
            decimals = middle;
            nearest = candidate;
        }
    }
    if (decimals <= 6)
        return PutScaled<6>(p, negative, nearest * kPowersOfTen[static_cast<std::size_t>(6 - decimals)]);
    const uint64_t drop = kPowersOfTen[static_cast<std::size_t>(decimals - 6)];
    uint64_t micro = nearest / drop;
    const uint64_t left = nearest % drop;
    if (left == drop / 2)
        return nullptr;
    if (left > drop / 2)
        ++micro;
    return PutScaled<6>(p, negative, micro);
}

// "2024-03-05" of a day count since 1970 (a time from a record: years 2000
// to 2255, so four digits).
void PutIsoDate(char* p, int64_t days)
{
    const CivilDate date = CivilFromDays(days);
    p = PutDigits<uint32_t>(p, static_cast<uint32_t>(date.year), 4);
    *p++ = '-';
    p = PutTwoDigits(p, static_cast<unsigned>(date.month));
    *p++ = '-';
    PutTwoDigits(p, static_cast<unsigned>(date.day));
}

// 2024-03-05T08:10:00 from seconds since 1970.
char* PutIsoDateTime(ExportWriter::DateText& last, char* p, int64_t seconds)
{
    int64_t days = seconds / 86400;
    int64_t secondOfDay = seconds % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    if (days != last.days) {
        PutIsoDate(last.text, days);
        last.days = days;
    }
    std::memcpy(p, last.text, sizeof last.text);
    p += sizeof last.text;
    const unsigned s = static_cast<unsigned>(secondOfDay);
    *p++ = 'T';
    p = PutTwoDigits(p, s / 3600);
    *p++ = ':';
    p = PutTwoDigits(p, s / 60 % 60);
    *p++ = ':';
    return PutTwoDigits(p, s % 60);
}

}  // namespace

ExportWriter& ExportWriter::WriteLong(std::string_view text)
{
    Flush();
    if (text.size() > sizeof buffer_) {
        out_.write(text.data(), static_cast<std::streamsize>(text.size()));
        return *this;
    }
    std::memcpy(buffer_, text.data(), text.size());
    used_ = text.size();
    return *this;
}

void ExportWriter::Flush()
{
    if (used_ > 0)
        out_.write(buffer_, static_cast<std::streamsize>(used_));
    used_ = 0;
}

void WriteInteger(ExportWriter& w, int64_t value)
{
    char* p = w.Tail(24);
    if (value >= 0) {
        w.Commit(PutUnsigned(p, static_cast<uint64_t>(value)));
        return;
    }
    w.Commit(std::to_chars(p, p + 24, value).ptr);
}

void WriteFixed(ExportWriter& w, double value, int decimals)
{
    if (char* end = PutFixedFast(w.Tail(32), value, decimals)) {
        w.Commit(end);
        return;
    }
    // Fixed notation of a huge double is long; such a value is no figure
    // of a trip, but it is still written whole.
    char text[400];
    char* end = PutFixedSlow(text, text + sizeof text, value, decimals);
    w << std::string_view(text, static_cast<std::size_t>(end - text));
}

void WriteDegrees(ExportWriter& w, float value)
{
    if (char* end = PutDegreesFast(w.Tail(40), value)) {
        w.Commit(end);
        return;
    }
    // The shortest decimal that reads back as the float, rounded to 6
    // decimals as a decimal. The float has at most 9 significant digits, so
    // the double nearest that decimal lies on the same side of every
    // rounding boundary but an exact tie: only a tie is left to the double.
    char text[64];
    char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
    char* dot = std::find(text, end, '.');
    if (dot == end) {
        *end++ = '.';
        dot = end - 1;
    }
    const std::ptrdiff_t decimals = end - dot - 1;
    if (decimals <= 6) {
        std::fill(end, dot + 7, '0');
        end = dot + 7;
    } else {
        const char first = dot[7];
        const bool restZero = std::all_of(dot + 8, end, [](char c) { return c == '0'; });
        if (first == '5' && restZero) {
            double shortest = 0.0;
            std::from_chars(text, end, shortest);
            end = PutFixedSlow(text, text + sizeof text, shortest, 6);
            w << std::string_view(text, static_cast<std::size_t>(end - text));
            return;
        }
        end = dot + 7;
        if (first >= '5') {
            // Carry from the sixth decimal up; "9.9999996" becomes "10.000000".
            char* p = end - 1;
            for (;; --p) {
                if (p >= text && *p == '.')
                    continue;
                if (p < text || *p == '-') {
                    // All nines: one more digit in front.
                    char* digits = p + 1;
                    std::memmove(digits + 1, digits, static_cast<std::size_t>(end - digits));
                    *digits = '1';
                    ++end;
                    break;
                }
                if (*p == '9') {
                    *p = '0';
                    continue;
                }
                ++*p;
                break;
            }
        }
    }
    end = DropSignOfZero(text, end);
    w << std::string_view(text, static_cast<std::size_t>(end - text));
}

void WriteIsoUtc(ExportWriter& w, int64_t utcSeconds)
{
    char* p = PutIsoDateTime(w.lastDate(), w.Tail(32), utcSeconds);
    *p++ = 'Z';
    w.Commit(p);
}

void WriteIsoLocal(ExportWriter& w, const JournalTime& time)
{
    const int offset = time.offsetSeconds;
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    char* p = PutIsoDateTime(w.lastDate(), w.Tail(32), time.utcSeconds + offset);
    *p++ = offset < 0 ? '-' : '+';
    p = PutTwoDigits(p, static_cast<unsigned>(minutes / 60 % 100));
    *p++ = ':';
    w.Commit(PutTwoDigits(p, static_cast<unsigned>(minutes % 60)));
}

void CollectTrackPoints(const Journal& journal, const JournalTrip& trip, std::vector<TrackPoint>& points)
{
    points.clear();
    bool ordered = true;
    for (std::size_t i = trip.first; i < trip.first + trip.count; ++i) {
        const TripRecord& r = journal.records[i];
        const std::optional<int64_t> t = PointUtcSeconds(r);
        if (!t || !IsValidPosition(r.latitude(), r.longitude()))
            continue;
        if (!points.empty() && *t < points.back().utcSeconds)
            ordered = false;
        points.push_back({*t, static_cast<uint32_t>(i)});
    }
    // The log is nearly always in time order already (and always with the
    // whole-memory search, which sorts it).
    if (!ordered)
        std::stable_sort(points.begin(), points.end(),
                         [](const TrackPoint& a, const TrackPoint& b) { return a.utcSeconds < b.utcSeconds; });
}

}  // namespace lumvik
