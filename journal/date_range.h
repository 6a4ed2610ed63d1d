#pragma once
// A range of local dates, both ends included, that picks trips by the local
// date of their start: what --from and --to, and the window's date fields,
// select for the export and the report.

#include <cstdint>
#include <optional>
#include <string_view>

#include "journal/journal.h"

namespace lumvik {

// A calendar date as days since 1970-01-01.
using LocalDay = int64_t;

// "YYYY-MM-DD" naming a real calendar date; none for anything else.
std::optional<LocalDay> ParseLocalDay(std::string_view text);
// The same for year, month (1-12) and day (1-31); none when no such date.
std::optional<LocalDay> MakeLocalDay(int year, int month, int day);
// The local date of an instant (its UTC time plus its offset).
LocalDay LocalDayOf(const JournalTime& time);

struct DateRange {
    std::optional<LocalDay> from, to;

    bool IsWhole() const { return !from && !to; }
    // False when the range ends before it begins.
    bool IsValid() const { return !from || !to || *from <= *to; }
    // Whether a trip that starts at `start` belongs to the range. A trip
    // whose start has no valid time belongs to the whole range only.
    bool Contains(const std::optional<JournalTime>& start) const;
};

}  // namespace lumvik
