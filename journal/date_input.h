#pragma once
// Dates as the user types them into the window's date fields: ISO
// ("2024-03-04") or the locale's short date format, the way the trip table
// shows dates (en_GB "04/03/2024", en_US "3/4/24"); why a text is refused;
// and the quick ranges (this month, last month, ...) a field pair offers.

#include <QDate>
#include <QLocale>
#include <QString>
#include <optional>

#include "core/catalogue.h"
#include "journal/date_range.h"

namespace lumvik {

// What one field's text says: a day, nothing (an empty field: no bound), or
// why it is no date.
struct DayInput {
    std::optional<LocalDay> day;
    std::optional<Msg> problem;  // DateNotADate or DateNoSuchDay
    bool Accepted() const { return !problem; }
};
DayInput ReadDayInput(const QString& text, const QLocale& locale);

// Both fields of a range: the range, or the first problem and which field
// has it (both for a range that ends before it begins).
struct RangeInput {
    DateRange range;
    std::optional<Msg> problem;
    bool fromRefused = false;
    bool toRefused = false;
    bool Accepted() const { return !problem; }
};
RangeInput ReadRangeInput(const QString& from, const QString& to, const QLocale& locale);

// The sentence that says why, with the field's text or examples filled in.
QString DateProblemText(const Catalogue& catalogue, const QLocale& locale, Msg problem, const QString& text);

// A day as the table writes it: the locale's short date format.
QString DayText(LocalDay day, const QLocale& locale);
QDate DateOf(LocalDay day);

enum class QuickRange { ThisMonth, LastMonth, ThisYear, LastYear, All };
inline constexpr QuickRange kQuickRanges[] = {QuickRange::ThisMonth, QuickRange::LastMonth, QuickRange::ThisYear,
                                              QuickRange::LastYear, QuickRange::All};
Msg QuickRangeName(QuickRange range);
// The range's first and last day as seen on `today`; All: the whole range.
DateRange QuickRangeOn(QuickRange range, QDate today);

}  // namespace lumvik
