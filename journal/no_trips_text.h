#pragma once
// The line the export and the report give when no trip is in what they were
// asked for: "Inga resor från 2030-01-01 till 2030-01-31." names the range,
// each end in the locale's short date format; an open end is left unsaid.

#include <QLocale>
#include <QString>

#include "core/catalogue.h"
#include "journal/date_range.h"

namespace lumvik {

// A day in the locale's short date format.
QString LocalDayText(const QLocale& locale, LocalDay day);

QString NoTripsText(const Catalogue& catalogue, const QLocale& locale, const DateRange& range);

}  // namespace lumvik
