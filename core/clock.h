#pragma once
// What "now" is for an operation: the computer's local date-time as a day
// count (days since 1899-12-30, the time of day as the fraction). Operations
// take it as a value so tests can fix it.

#include <cstdint>
#include <functional>

namespace lumvik {

using Clock = std::function<double()>;
// Reads the computer's clock, in local time.
Clock SystemClock();
// Always answers the given local day count.
Clock FixedClock(double localNow);

// The instant a local day count stands for, in the process's time zone, as
// whole seconds since 1970-01-01 UTC: for stamps kept in UTC.
int64_t UtcSecondsOf(double localDayCount);

}  // namespace lumvik
