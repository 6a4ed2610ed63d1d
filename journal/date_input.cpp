/*
 * Turns typed text into day numbers and back into text for the date fields. A field is tried as
 * ISO first, then in the locale's short formats, and yields a day, no bound or a problem. A pair
 * of fields is read one by one and then checked for order. Quick ranges are worked out from the
 * date passed in.
 */
#include "journal/date_input.h"

#include <QRegularExpression>

namespace lumvik {

namespace {

std::optional<LocalDay> DayOf(const QDate& date)
{
    if (!date.isValid())
        return std::nullopt;
    return MakeLocalDay(date.year(), date.month(), date.day());
}

// The short format as the table writes it, the same with a four-digit year
// where it writes two (a user may well type the whole year), and each of
// them without leading zeros ("4/3/2024").
QStringList ShortFormats(const QLocale& locale)
{
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    QStringList formats{shortFormat};
    // "dd/MM/yy" gives "dd/MM/yyyy" and "dd/MM/yy" here; the loop below adds "d/M/yyyy" and
    // "d/M/yy".
    if (!shortFormat.contains(QLatin1String("yyyy")) && shortFormat.contains(QLatin1String("yy"))) {
        QString full = shortFormat;
        full.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        formats.prepend(full);
    }
    // The count is taken before the loop, which appends to the list it reads and must not visit
    // its own additions.
    for (qsizetype i = 0, n = formats.size(); i < n; ++i) {
        QString bare = formats[i];
        bare.replace(QLatin1String("dd"), QLatin1String("d")).replace(QLatin1String("MM"), QLatin1String("M"));
        if (bare != formats[i])
            formats << bare;
    }
    return formats;
}

// Qt reads "yy" as a year of the 1900s, so "24" arrives as 1924 and is moved to 2024. A year typed
// in full is left alone.
QDate FromFormat(const QString& text, const QString& format)
{
    QDate date = QDate::fromString(text, format);
    // A two-digit year is this century's: the unit's clock starts in 2000.
    if (date.isValid() && !format.contains(QLatin1String("yyyy")) && format.contains(QLatin1String("yy")) &&
        date.year() < 2000)
        date = date.addYears(100);
    return date;
}

}  // namespace

DayInput ReadDayInput(const QString& given, const QLocale& locale)
{
    const QString text = given.trimmed();
    // An empty field is accepted: it has neither a day nor a problem.
    if (text.isEmpty())
        return {};
    static const QRegularExpression kIso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    // Text shaped like ISO is settled here and never reaches the locale's formats: "2024-02-30" is
    // a day that does not exist, not an unreadable text.
    if (const QRegularExpressionMatch iso = kIso.match(text); iso.hasMatch()) {
        if (const auto day = MakeLocalDay(iso.captured(1).toInt(), iso.captured(2).toInt(), iso.captured(3).toInt()))
            return {day, std::nullopt};
        return {std::nullopt, Msg::DateNoSuchDay};
    }
    for (const QString& format : ShortFormats(locale)) {
        if (const auto day = DayOf(FromFormat(text, format)))
            return {day, std::nullopt};
    }
    return {std::nullopt, Msg::DateNotADate};
}

RangeInput ReadRangeInput(const QString& from, const QString& to, const QLocale& locale)
{
    const DayInput first = ReadDayInput(from, locale);
    const DayInput last = ReadDayInput(to, locale);
    RangeInput input;
    input.range = {first.day, last.day};
    input.fromRefused = !first.Accepted();
    input.toRefused = !last.Accepted();
    // Both fields may be marked as refused, but only one problem is told, the first field's before
    // the second's.
    input.problem = first.problem ? first.problem : last.problem;
    if (!input.problem && !input.range.IsValid()) {
        input.problem = Msg::DateRangeReversed;
        input.fromRefused = input.toRefused = true;
    }
    // A refused input carries no half-read range. As an empty range also means no bounds, callers
    // have to look at Accepted first.
    if (input.problem)
        input.range = {};
    return input;
}

QString DateProblemText(const Catalogue& catalogue, const QLocale& locale, Msg problem, const QString& text)
{
    if (problem == Msg::DateNotADate) {
        // Examples of both forms, on a day whose numbers cannot be mixed up.
        const QDate example(QDate::currentDate().year(), 3, 28);
        // Both examples are filled in by one call, so the message needs two placeholders.
        return catalogue.Text(problem).arg(example.toString(Qt::ISODate), locale.toString(example, QLocale::ShortFormat));
    }
    if (problem == Msg::DateNoSuchDay)
        return catalogue.Text(problem).arg(text.trimmed());
    return catalogue.Text(problem);
}

QDate DateOf(LocalDay day)
{
    // The inverse of MakeLocalDay: day 0 is 1 January 1970 and day 19786 is 4 March 2024.
    return QDate(1970, 1, 1).addDays(day);
}

QString DayText(LocalDay day, const QLocale& locale)
{
    return locale.toString(DateOf(day), QLocale::ShortFormat);
}

Msg QuickRangeName(QuickRange range)
{
    switch (range) {
    case QuickRange::ThisMonth: return Msg::DateThisMonth;
    case QuickRange::LastMonth: return Msg::DateLastMonth;
    case QuickRange::ThisYear: return Msg::DateThisYear;
    case QuickRange::LastYear: return Msg::DateLastYear;
    case QuickRange::All: break;
    }
    return Msg::DateAll;
}

DateRange QuickRangeOn(QuickRange range, QDate today)
{
    // Ranges are built from the first of the month or year, where stepping by months never meets a
    // missing day. For 10 February 2024 this month ends on 1 March less a day, the 29th; in
    // January, last month falls in the year before.
    const QDate month(today.year(), today.month(), 1);
    const QDate year(today.year(), 1, 1);
    const auto span = [](QDate first, QDate last) { return DateRange{DayOf(first), DayOf(last)}; };
    switch (range) {
    case QuickRange::ThisMonth: return span(month, month.addMonths(1).addDays(-1));
    case QuickRange::LastMonth: return span(month.addMonths(-1), month.addDays(-1));
    case QuickRange::ThisYear: return span(year, QDate(today.year(), 12, 31));
    case QuickRange::LastYear: return span(year.addYears(-1), year.addDays(-1));
    case QuickRange::All: break;
    }
    return {};
}

}  // namespace lumvik
