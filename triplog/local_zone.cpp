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
    // Floor division: spans begin at multiples of six hours.
    const int64_t start = (utcSeconds >= 0 ? utcSeconds : utcSeconds - kSpanSeconds + 1) / kSpanSeconds * kSpanSeconds;
    if (spanKnown_ && start == spanStart_)
        return spanOffset_;
    const int first = LocalOffsetAt(start);
    const int last = LocalOffsetAt(start + kSpanSeconds - 1);
    if (first != last)
        return LocalOffsetAt(utcSeconds);
    spanStart_ = start;
    spanOffset_ = first;
    spanKnown_ = true;
    return first;
}

}  // namespace lumvik
