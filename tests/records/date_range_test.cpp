/*
 * Checks that day texts parse strictly into day numbers counted from 1970-01-01, and that a range
 * judges a time by its local date.
 */
#include "journal/date_range.h"

#include <gtest/gtest.h>

namespace lumvik {
namespace {

TEST(DateRange, ParsesRealDatesOnly)
{
    EXPECT_EQ(ParseLocalDay("1970-01-01"), LocalDay{0});
    EXPECT_EQ(ParseLocalDay("2024-02-29"), MakeLocalDay(2024, 2, 29));
    // "2024-01-+1" has the right length and dashes, so only a check for digits rejects it.
    for (const char* bad : {"2023-02-29", "2024-13-01", "2024-00-10", "2024-1-01", "24-01-01", "2024-01-01x",
                            "2024/01/01", "", "2024-01-+1"})
        EXPECT_FALSE(ParseLocalDay(bad)) << bad;
}

TEST(DateRange, PicksTripsByTheLocalDateOfTheirStartWithBothEndsIncluded)
{
    const LocalDay first = *ParseLocalDay("2024-03-05");
    const LocalDay last = *ParseLocalDay("2024-03-07");
    const DateRange range{first, last};
    // Takes the offset off to get UTC seconds: midnight at offset 3600 is stored as 23:00 UTC the
    // day before, yet belongs to `day`.
    const auto at = [](LocalDay day, int64_t secondOfDay, int offset) {
        return std::optional<JournalTime>(JournalTime{day * 86400 + secondOfDay - offset, offset});
    };
    EXPECT_TRUE(range.Contains(at(first, 0, 3600)));            // 00:00 of the first day
    EXPECT_TRUE(range.Contains(at(last, 23 * 3600 + 59 * 60, 7200)));  // 23:59 of the last day
    EXPECT_FALSE(range.Contains(at(first - 1, 86399, 3600)));
    EXPECT_FALSE(range.Contains(at(last + 1, 0, -18000)));
    // 23:30 UTC on the last day is the next day an hour east of UTC.
    EXPECT_FALSE(range.Contains(std::optional<JournalTime>(JournalTime{last * 86400 + 23 * 3600 + 1800, 3600})));
    // A missing time is outside a bounded range but inside the default one.
    EXPECT_FALSE(range.Contains(std::nullopt));
    EXPECT_TRUE(DateRange{}.Contains(std::nullopt));
    EXPECT_FALSE((DateRange{last, first}.IsValid()));
}

}  // namespace
}  // namespace lumvik
