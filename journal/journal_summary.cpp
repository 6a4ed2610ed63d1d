/*
 * Adds up the chosen trip rows in one pass, keeping the month list sorted as it grows, so the rows
 * may come in any order. A row's local start day gives both the day span and, through YearMonthOf,
 * its month.
 */
#include "journal/journal_summary.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace lumvik {

void YearMonthOf(LocalDay day, int& year, int& month)
{
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{day}}};
    year = static_cast<int>(date.year());
    month = static_cast<int>(static_cast<unsigned>(date.month()));
}

TripTotals TotalOf(const std::vector<TripRow>& rows, const std::vector<uint32_t>& which)
{
    TripTotals totals;
    for (const uint32_t i : which) {
        // Each index must lie within rows; one listed twice counts twice.
        const TripRow& row = rows[i];
        const double km = std::isnan(row.distanceKm) ? 0.0 : double{row.distanceKm};
        // Without a start time these stay 0, 0: the trip still counts in the totals but leaves
        // first and last alone.
        int year = 0, month = 0;
        if (row.start) {
            const LocalDay day = LocalDayOf(*row.start);
            totals.first = totals.first ? std::min(*totals.first, day) : day;
            totals.last = totals.last ? std::max(*totals.last, day) : day;
            YearMonthOf(day, year, month);
        }
        ++totals.trips;
        totals.km += km;
        // Months sorted by (year, month) with the undated (0, 0) last.
        const auto later = [](const MonthTotal& m, std::pair<int, int> ym) {
            if (ym.first == 0)
                return m.year != 0;
            return m.year != 0 && std::pair(m.year, m.month) < ym;
        };
        // With 2024-01, 2024-03 and the undated entry present, 2024-02 finds 2024-03 and goes in
        // before it.
        auto it = std::lower_bound(totals.months.begin(), totals.months.end(), std::pair(year, month), later);
        if (it == totals.months.end() || it->year != year || it->month != month)
            it = totals.months.insert(it, MonthTotal{year, month, 0, 0});
        ++it->trips;
        it->km += km;
    }
    return totals;
}

}  // namespace lumvik
