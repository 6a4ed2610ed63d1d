#pragma once
// Totals of a set of trips: how many, how far, from which day to which, and
// the same per calendar month of their local start. The journal window's
// summary and the printed journal's subtotals both count this way.

#include <cstddef>
#include <optional>
#include <vector>

#include "journal/date_range.h"
#include "journal/trip_row.h"

namespace lumvik {

struct MonthTotal {
    int year = 0, month = 0;  // of the trips' local start; 0: no valid start time
    std::size_t trips = 0;
    double km = 0;  // the trips' distances (trip meters); a trip without one adds nothing
};

struct TripTotals {
    std::size_t trips = 0;
    double km = 0;
    std::optional<LocalDay> first, last;
    std::vector<MonthTotal> months;  // in calendar order; trips without a start time last
};

// The totals of rows[i] for each i in `which`.
TripTotals TotalOf(const std::vector<TripRow>& rows, const std::vector<uint32_t>& which);

// The calendar month of a local day.
void YearMonthOf(LocalDay day, int& year, int& month);

}  // namespace lumvik
