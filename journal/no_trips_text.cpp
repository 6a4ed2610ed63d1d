/*
 * Picks the message for an empty selection by which ends of the range are set, and fills in each
 * set end as a date.
 */
#include "journal/no_trips_text.h"

#include <QDate>

namespace lumvik {

QString LocalDayText(const QLocale& locale, LocalDay day)
{
    return locale.toString(QDate(1970, 1, 1).addDays(day), QLocale::ShortFormat);
}

QString NoTripsText(const Catalogue& catalogue, const QLocale& locale, const DateRange& range)
{
    // Both ends are tested first, since a full range would also pass either test below.
    if (range.from && range.to)
        return catalogue.Text(Msg::NoTripsFromTo).arg(LocalDayText(locale, *range.from), LocalDayText(locale, *range.to));
    if (range.from)
        return catalogue.Text(Msg::NoTripsFrom).arg(LocalDayText(locale, *range.from));
    if (range.to)
        return catalogue.Text(Msg::NoTripsTo).arg(LocalDayText(locale, *range.to));
    return catalogue.Text(Msg::NoTrips);
}

}  // namespace lumvik
