#include "core/clock.h"

#include <QDate>
#include <QDateTime>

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

}  // namespace lumvik
