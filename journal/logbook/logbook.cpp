/*
 * Finds the fitting that applies to a unit on a day, and a unit's trips in a date range, as
 * pointers into the caller's vectors, which must outlive them unchanged.
 */
#include "journal/logbook/logbook.h"

#include <algorithm>

namespace lumvik {

const VehicleFitting* FittingOn(const std::vector<VehicleFitting>& fittings, const QString& unit, LocalDay day)
{
    const VehicleFitting* best = nullptr;
    // Fittings from days 10 and 20 give day 15 the first; of two from the same day, the later in
    // the list wins.
    for (const VehicleFitting& f : fittings)
        if (f.unit == unit && f.from <= day && (!best || f.from >= best->from))
            best = &f;
    return best;
}

std::vector<const LogbookTrip*> TripsIn(const Logbook& book, const QString& unit, const DateRange& range)
{
    std::vector<const LogbookTrip*> trips;
    for (const LogbookTrip& t : book.trips)
        if ((unit.isEmpty() || t.unit == unit) && range.Contains(t.start))
            trips.push_back(&t);
    // Stable, so trips starting in the same second keep the book's order.
    std::stable_sort(trips.begin(), trips.end(), [](const LogbookTrip* a, const LogbookTrip* b) {
        return a->start.utcSeconds < b->start.utcSeconds;
    });
    return trips;
}

}  // namespace lumvik
