/*
 * Flattens a journal's trips into rows of plain numbers, joining each trip's own figures with the
 * verdict drawn from the repair preview.
 */
#include "journal/trip_row.h"

#include <limits>

namespace lumvik {

namespace {

// NaN is unequal even to itself, so a missing figure has to be tested with isnan, not ==.
constexpr float kNone = std::numeric_limits<float>::quiet_NaN();

float OrNone(const std::optional<double>& value)
{
    return value ? static_cast<float>(*value) : kNone;
}

}  // namespace

std::vector<TripRow> MakeTripRows(const Journal& journal, const RepairPreview& checks)
{
    std::vector<TripRow> rows;
    rows.reserve(journal.TripCount());
    for (std::size_t k = 0; k < journal.TripCount(); ++k) {
        const JournalTrip trip = journal.Trip(k);
        TripRow row;
        row.trip = static_cast<uint32_t>(k);
        row.points = static_cast<uint32_t>(trip.count);
        row.start = trip.startTime;
        row.end = trip.endTime;
        // An integer has no NaN, and 0 can be a real duration, so -1 stands for none.
        row.durationSeconds = trip.durationSeconds.value_or(-1);
        row.distanceKm = OrNone(trip.distanceKm);
        row.straightKm = OrNone(trip.straightKm);
        row.averageKmh = OrNone(trip.averageKmh);
        row.verdict = VerdictOf(journal, k, checks);
        row.finding = trip.failure;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace lumvik
