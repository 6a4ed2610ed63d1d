// Dates as the user types them into the window's date fields: ISO or the
// locale's short date (as the trip table shows dates), why a text is
// refused, and the quick ranges.

#include <gtest/gtest.h>

#include "journal/date_input.h"
#include "tests/support/qstring_print.h"

namespace lumvik::date_input_test {
namespace {

// Checks typed dates by table: a row holds a locale or a fixed today with the expected result, so
// no row depends on the machine's locale or clock. Single fields go through ReadDayInput, the from
// and to pair through ReadRangeInput, whose problem DateProblemText turns into words, and
// QuickRangeOn gets its own table. Day supplies the expected days and dereferences MakeLocalDay
// unchecked, so give it real calendar dates only.
LocalDay Day(int y, int m, int d)
{
    return *MakeLocalDay(y, m, d);
}

TEST(DateInput, TakesIsoAndTheLocalesShortDate)
{
    // A row sets day or problem, not both; the row with neither is the empty field, which is
    // accepted as no bound.
    struct Case {
        const char* locale;
        const char* text;
        std::optional<LocalDay> day;
        std::optional<Msg> problem;
    };
    // An impossible day gets DateNoSuchDay when written as ISO (2024-02-30), but DateNotADate in
    // the locale's form (31/04/2024). A missing year or trailing text is refused as well.
    const Case cases[] = {
        {"en_GB", "2024-03-04", Day(2024, 3, 4), {}},
        {"en_GB", " 04/03/2024 ", Day(2024, 3, 4), {}},  // the 4th of March, as the table shows it
        {"en_GB", "4/3/2024", Day(2024, 3, 4), {}},
        {"en_US", "3/4/24", Day(2024, 3, 4), {}},  // the table's two-digit year is this century's
        {"en_US", "3/4/2024", Day(2024, 3, 4), {}},
        {"sv_SE", "2024-3-4", Day(2024, 3, 4), {}},
        {"de_DE", "04.03.24", Day(2024, 3, 4), {}},
        {"sv_SE", "", {}, {}},  // an empty field: no bound
        {"sv_SE", "2024-02-30", {}, Msg::DateNoSuchDay},
        {"en_GB", "31/04/2024", {}, Msg::DateNotADate},
        {"en_GB", "03/04", {}, Msg::DateNotADate},
        {"sv_SE", "igår", {}, Msg::DateNotADate},
        {"en_US", "04/03/2024 x", {}, Msg::DateNotADate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " \"" + c.text + "\"");
        const DayInput input = ReadDayInput(QString::fromUtf8(c.text), QLocale(QString::fromLatin1(c.locale)));
        // Both members are compared in every row, so a refusal that still hands out a day fails
        // too.
        EXPECT_EQ(input.day, c.day);
        EXPECT_EQ(input.problem, c.problem);
    }
}

TEST(DateInput, ARangeNamesTheFieldThatIsRefusedAndWhy)
{
    const QLocale gb(QLocale::English, QLocale::UnitedKingdom);
    const Catalogue english(Language::English);

    RangeInput input = ReadRangeInput(QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"), gb);
    ASSERT_TRUE(input.Accepted());
    EXPECT_EQ(input.range.from, Day(2024, 3, 1));
    EXPECT_EQ(input.range.to, Day(2024, 3, 31));

    // One refused field spoils the pair: the from date is readable, yet the range must come back
    // whole.
    input = ReadRangeInput(QStringLiteral("01/03/2024"), QStringLiteral("2024-02-30"), gb);
    EXPECT_FALSE(input.fromRefused);
    EXPECT_TRUE(input.toRefused);
    EXPECT_TRUE(input.range.IsWhole());
    EXPECT_EQ(DateProblemText(english, gb, *input.problem, QStringLiteral("2024-02-30")),
              QStringLiteral("There is no such date: 2024-02-30."));

    // The examples are of both forms the field takes.
    input = ReadRangeInput(QStringLiteral("March"), {}, gb);
    EXPECT_TRUE(input.fromRefused);
    const QString why = DateProblemText(english, gb, *input.problem, QStringLiteral("March"));
    // The year is left out of both pieces, so the examples in the message may use any year.
    EXPECT_TRUE(why.contains(QStringLiteral("-03-28"))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("28/03/"))) << why.toStdString();

    // Each date is fine alone, and the two forms may be mixed; only the order is wrong, so both
    // fields are marked.
    input = ReadRangeInput(QStringLiteral("2024-03-31"), QStringLiteral("01/03/2024"), gb);
    EXPECT_TRUE(input.fromRefused && input.toRefused);
    EXPECT_EQ(input.problem, Msg::DateRangeReversed);
}

TEST(DateInput, QuickRangesCoverWholeMonthsAndYears)
{
    struct Case {
        QuickRange range;
        QDate today;
        std::optional<LocalDay> from, to;
    };
    // The awkward rows are 31 January, whose last month lies in the year before, and 31 March,
    // whose day number February lacks: the result must end on the 29th.
    const Case cases[] = {
        {QuickRange::ThisMonth, QDate(2024, 2, 10), Day(2024, 2, 1), Day(2024, 2, 29)},
        {QuickRange::LastMonth, QDate(2024, 1, 31), Day(2023, 12, 1), Day(2023, 12, 31)},
        {QuickRange::LastMonth, QDate(2024, 3, 31), Day(2024, 2, 1), Day(2024, 2, 29)},
        {QuickRange::ThisYear, QDate(2024, 6, 1), Day(2024, 1, 1), Day(2024, 12, 31)},
        {QuickRange::LastYear, QDate(2024, 1, 1), Day(2023, 1, 1), Day(2023, 12, 31)},
        {QuickRange::All, QDate(2024, 6, 1), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString() + " " + std::to_string(static_cast<int>(c.range)));
        const DateRange r = QuickRangeOn(c.range, c.today);
        EXPECT_EQ(r.from, c.from);
        EXPECT_EQ(r.to, c.to);
    }
}

}  // namespace
}  // namespace lumvik::date_input_test
