/*
 * Converts calendar dates and journal times to day numbers counted from 1 January 1970, and tests
 * whether a start time lies in a range of such days. Comparing whole days keeps the clock time out
 * of the range test.
 */
#include "journal/date_range.h"

#include <charconv>
#include <chrono>

namespace lumvik {

namespace {

constexpr int64_t kDaySeconds = 86400;

std::optional<int> Digits(std::string_view text)
{
    int value = 0;
    // from_chars alone would accept a minus sign; empty text passes this loop and is refused
    // below.
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<LocalDay> MakeLocalDay(int year, int month, int day)
{
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                              std::chrono::day{static_cast<unsigned>(day)}};
    // ok() refuses days such as 30 February.
    if (month < 1 || day < 1 || !date.ok())
        return std::nullopt;
    return sys_days{date}.time_since_epoch().count();
}

std::optional<LocalDay> ParseLocalDay(std::string_view text)
{
    // Exactly "YYYY-MM-DD": "2024-3-4" is refused.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const auto year = Digits(text.substr(0, 4));
    const auto month = Digits(text.substr(5, 2));
    const auto day = Digits(text.substr(8, 2));
    if (!year || !month || !day)
        return std::nullopt;
    return MakeLocalDay(*year, *month, *day);
}

LocalDay LocalDayOf(const JournalTime& time)
{
    // The offset is added first, so the day is the local one. Second -1 gives day -1, and so does
    // -86400; -86401 gives -2.
    const int64_t local = time.utcSeconds + time.offsetSeconds;
    // Floor division: a time before 1970 belongs to the day before.
    return local >= 0 ? local / kDaySeconds : -((-local + kDaySeconds - 1) / kDaySeconds);
}

bool DateRange::Contains(const std::optional<JournalTime>& start) const
{
    // A trip without a start time is in the whole range only. Otherwise both end days count, and a
    // missing bound is open.
    if (IsWhole())
        return true;
    if (!start)
        return false;
    const LocalDay day = LocalDayOf(*start);
    return (!from || day >= *from) && (!to || day <= *to);
}

}  // namespace lumvik
