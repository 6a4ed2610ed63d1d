#include "triplog/local_zone.h"

#include <ctime>

namespace lumvik {

int LocalOffsetAt(int64_t utcSeconds)
{
    // localtime_r takes the zone as the last tzset left it.
    const std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm parts{};
    if (!localtime_r(&t, &parts))
        return 0;
    return static_cast<int>(parts.tm_gmtoff);
}

LocalZone::LocalZone()
{
    tzset();
}

int LocalZone::OffsetAt(int64_t utcSeconds)
{
    // Floor division: spans are the UTC days.
    const int64_t start = (utcSeconds >= 0 ? utcSeconds : utcSeconds - kSpanSeconds + 1) / kSpanSeconds * kSpanSeconds;
    Span& span = spans_[static_cast<uint64_t>(start / kSpanSeconds) % kSlots];
    if (span.known && span.start == start)
        return span.offset;
    const int first = LocalOffsetAt(start);
    const int last = LocalOffsetAt(start + kSpanSeconds - 1);
    if (first != last)
        return LocalOffsetAt(utcSeconds);
    span = {start, first, true};
    return first;
}

}  // namespace lumvik
