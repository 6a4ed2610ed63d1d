#include "triplog/export_text.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

namespace lumvik {

namespace {

// Zero-padded `digits` decimal digits of a value that has no more.
char* PutDigits(char* p, int value, int digits)
{
    for (int k = digits - 1; k >= 0; --k, value /= 10)
        p[k] = static_cast<char>('0' + value % 10);
    return p + digits;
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

char* PutFixed(char* p, char* limit, double value, int decimals)
{
    char* end = std::to_chars(p, limit, value, std::chars_format::fixed, decimals).ptr;
    return DropSignOfZero(p, end);
}

// "2024-03-05" of a day count since 1970 (a time from a record: years 2000
// to 2255, so four digits).
void PutIsoDate(char* p, int64_t days)
{
    // Civil date from a day count (proleptic Gregorian).
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    p = PutDigits(p, year, 4);
    *p++ = '-';
    p = PutDigits(p, month, 2);
    *p++ = '-';
    PutDigits(p, day, 2);
}

// 2024-03-05T08:10:00 from seconds since 1970.
char* PutIsoDateTime(char* p, int64_t seconds)
{
    int64_t days = seconds / 86400;
    int64_t secondOfDay = seconds % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    // A journal's times come in order: the date is mostly the last one's.
    thread_local int64_t lastDays = INT64_MIN;
    thread_local char lastDate[10];
    if (days != lastDays) {
        PutIsoDate(lastDate, days);
        lastDays = days;
    }
    std::memcpy(p, lastDate, sizeof lastDate);
    p += sizeof lastDate;
    const int s = static_cast<int>(secondOfDay);
    *p++ = 'T';
    p = PutDigits(p, s / 3600, 2);
    *p++ = ':';
    p = PutDigits(p, s / 60 % 60, 2);
    *p++ = ':';
    return PutDigits(p, s % 60, 2);
}

}  // namespace

ExportWriter& ExportWriter::operator<<(std::string_view text)
{
    if (text.size() > sizeof buffer_ - used_) {
        Flush();
        if (text.size() > sizeof buffer_) {
            out_.write(text.data(), static_cast<std::streamsize>(text.size()));
            return *this;
        }
    }
    std::memcpy(buffer_ + used_, text.data(), text.size());
    used_ += text.size();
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
    w.Commit(std::to_chars(p, p + 24, value).ptr);
}

void WriteFixed(ExportWriter& w, double value, int decimals)
{
    // Fixed notation of a huge double is long; such a value is no figure
    // of a trip, but it is still written whole.
    char text[400];
    char* end = PutFixed(text, text + sizeof text, value, decimals);
    w << std::string_view(text, static_cast<std::size_t>(end - text));
}

void WriteDegrees(ExportWriter& w, float value)
{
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
            end = PutFixed(text, text + sizeof text, shortest, 6);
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
    char* p = PutIsoDateTime(w.Tail(32), utcSeconds);
    *p++ = 'Z';
    w.Commit(p);
}

void WriteIsoLocal(ExportWriter& w, const JournalTime& time)
{
    const int offset = time.offsetSeconds;
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    char* p = PutIsoDateTime(w.Tail(32), time.utcSeconds + offset);
    *p++ = offset < 0 ? '-' : '+';
    p = PutDigits(p, minutes / 60 % 100, 2);
    *p++ = ':';
    w.Commit(PutDigits(p, minutes % 60, 2));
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
