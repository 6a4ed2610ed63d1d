#pragma once
// The logbook's words and the year's figures as lines of text, in the
// catalogue's language with numbers in the locale's form: what
// `lumvik-cli journal summary` prints and the report's closing page shows.

#include <QLocale>
#include <QString>
#include <QStringList>

#include "core/catalogue.h"
#include "journal/logbook/logbook.h"
#include "journal/logbook/year_figures.h"

namespace lumvik {

// "Tjänst" / "Business", "Privat" / "Private"; empty for unset.
QString TripClassText(const Catalogue& catalogue, TripClass tripClass);
QString VehicleKindText(const Catalogue& catalogue, VehicleKind kind);
// A field as the archive names it ("class", "purpose", ...) in words.
QString TripFieldText(const Catalogue& catalogue, const QString& field);

// The locale without digit grouping: "12345,6", never "12 345,6", so that
// odometers and totals read as one word.
QLocale PlainNumbers(QLocale locale);

// The figures, one line each.
QStringList YearSummaryLines(const YearFigures& figures, const Catalogue& catalogue, const QLocale& locale);

// `journal summary --year YEAR [--unit ID]`: the year's figures of the unit,
// or of each unit with trips that year (an empty line between units).
QStringList JournalSummaryLines(const Logbook& book, int year, const QString& unit, const Catalogue& catalogue,
                                const QLocale& locale);

}  // namespace lumvik
