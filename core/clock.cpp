/*
 * Converts between Qt's local date-time and a fractional day count: SystemClock adds the
 * milliseconds since midnight as a fraction, and UtcSecondsOf splits the count again and lets
 * QDateTime apply the local time zone.
 */
#include "core/clock.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <cmath>

namespace lumvik {

Clock SystemClock()
{
    return [] {
        const QDateTime now = QDateTime::currentDateTime();
        const double days = static_cast<double>(QDate(1899, 12, 30).daysTo(now.date()));
        return days + now.time().msecsSinceStartOfDay() / 86400000.0;
    };
}

Clock FixedClock(double localNow)
{
    return [localNow] { return localNow; };
}

int64_t UtcSecondsOf(double localDayCount)
{
    constexpr int kLastMillisecondOfDay = 86399999;
    const double days = std::floor(localDayCount);
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
    const auto ms = static_cast<int>(std::llround((localDayCount - days) * 86400000.0));
    // Just before midnight the rounding can reach 86,400,000, which is no valid QTime; the clamp
    // keeps such a time on its day.
    const QTime time = QTime::fromMSecsSinceStartOfDay(std::clamp(ms, 0, kLastMillisecondOfDay));
    return QDateTime(date, time).toSecsSinceEpoch();
}

}  // namespace lumvik
