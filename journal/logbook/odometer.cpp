/*
 * Estimates a vehicle's odometer at a moment from the user's readings and the unit's GPS km. The
 * constructor turns the trips into a running GPS total, ties each reading to its place on that
 * total and to its fitting, and compares neighbouring readings. Of and At then only look up: they
 * find the GPS total and the fitting for a moment and pass both to Estimate, which works from the
 * nearest readings of that fitting.
 */
#include "journal/logbook/odometer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumvik {

OdometerModel::OdometerModel(const QString& unit, const std::vector<const LogbookTrip*>& trips,
                             const std::vector<OdometerReading>& readings, const std::vector<VehicleFitting>& fittings)
    : unit_(unit), fittings_(fittings)
{
    std::vector<const LogbookTrip*> mine;
    for (const LogbookTrip* t : trips)
        if (t->unit == unit)
            mine.push_back(t);
    std::stable_sort(mine.begin(), mine.end(), [](const LogbookTrip* a, const LogbookTrip* b) {
        return a->start.utcSeconds < b->start.utcSeconds;
    });
    // GPS km before each trip's start; a trip counts whole from its start on.
    double before = 0;
    // Trips of 10, 20 and 5 km give 0, 10 and 30, with 35 as the total. A negative trip meter
    // counts as 0, so the sums never fall.
    for (const LogbookTrip* t : mine) {
        starts_.emplace_back(t->start.utcSeconds, before);
        before += std::max(0.0, t->gpsKm);
    }
    total_ = before;

    // Comes after the trips are summed, as GpsAt reads starts_ and total_.
    for (const OdometerReading& r : readings)
        if (r.unit == unit)
            readings_.push_back({r, GpsAt(r.at.utcSeconds), FittingFrom(r.at)});
    std::stable_sort(readings_.begin(), readings_.end(), [](const Reading& a, const Reading& b) {
        return a.reading.at.utcSeconds < b.reading.at.utcSeconds;
    });

    const Reading* last = nullptr;
    for (const Reading& r : readings_) {
        // Only neighbours within one fitting are compared; another vehicle's odometer says nothing
        // about this one.
        if (last && last->fitting == r.fitting) {
            const double gps = r.gps - last->gps;
            const double odo = r.reading.km - last->reading.km;
            // Odometer 95 against GPS 100 is flagged, as 5 exceeds 3% of 95 (2.85); 98 is not, as
            // 2 is under 2.94. With no odometer distance to take a share of, driven GPS km or a
            // falling odometer is flagged.
            const bool disagree = odo <= 0 ? (gps > 0 || odo < 0) : std::abs(gps - odo) > kOdometerTolerance * odo;
            if (disagree)
                disagreements_.push_back({last->reading, r.reading, gps, odo});
        }
        last = &r;
    }
}

double OdometerModel::GpsAt(int64_t utcSeconds) const
{
    // Trips that started before the moment.
    const auto it = std::lower_bound(starts_.begin(), starts_.end(), utcSeconds,
                                     [](const std::pair<int64_t, double>& s, int64_t t) { return s.first < t; });
    // starts_ holds only the km before each trip, so after the last start the total includes that
    // trip.
    if (it == starts_.end())
        return total_;
    return it->second;
}

LocalDay OdometerModel::FittingFrom(const JournalTime& at) const
{
    const VehicleFitting* f = FittingOn(fittings_, unit_, LocalDayOf(at));
    // Readings from before the first fitting share this lowest day and so form a group of their
    // own.
    return f ? f->from : std::numeric_limits<LocalDay>::min();
}

std::optional<double> OdometerModel::Estimate(int64_t utcSeconds, double gps, LocalDay fitting) const
{
    // A reading taken exactly at the moment counts as before it.
    const auto after = std::upper_bound(readings_.begin(), readings_.end(), utcSeconds,
                                        [](int64_t t, const Reading& r) { return t < r.reading.at.utcSeconds; });
    const auto sameFitting = [&](const Reading& r) { return r.fitting == fitting; };
    const Reading* r0 = nullptr;
    for (auto it = after; it != readings_.begin();)
        if (sameFitting(*--it)) {
            r0 = &*it;
            break;
        }
    const Reading* r1 = nullptr;
    const Reading* r2 = nullptr;
    // Finds the next two readings of the fitting; the second matters only when there is none
    // before the moment.
    for (auto it = after; it != readings_.end(); ++it)
        if (sameFitting(*it)) {
            if (!r1)
                r1 = &*it;
            else {
                r2 = &*it;
                break;
            }
        }
    // Odometer km for each GPS km between two readings; 1 where the GPS
    // drove nothing between them.
    const auto ratio = [](const Reading* a, const Reading* b) {
        const double gps = b->gps - a->gps;
        return gps > 0 ? (b->reading.km - a->reading.km) / gps : 1.0;
    };
    // Readings of 1000 at GPS 50 and 1210 at GPS 250 give a ratio of 1.05, so GPS 150 gives 1105.
    if (r0)
        return r0->reading.km + (gps - r0->gps) * (r1 ? ratio(r0, r1) : 1.0);
    // Backwards from the same two readings, GPS 10 gives 1000 - 40 * 1.05 = 958.
    if (r1)
        return r1->reading.km - (r1->gps - gps) * (r2 ? ratio(r1, r2) : 1.0);
    return std::nullopt;
}

TripOdometer OdometerModel::Of(const LogbookTrip& trip) const
{
    // The fitting at the start serves both ends, so a trip is never measured on two vehicles'
    // odometers.
    const LocalDay fitting = FittingFrom(trip.start);
    const double before = GpsAt(trip.start.utcSeconds);
    return {Estimate(trip.start.utcSeconds, before, fitting),
            Estimate(trip.end.utcSeconds, before + std::max(0.0, trip.gpsKm), fitting)};
}

std::optional<double> OdometerModel::At(const JournalTime& at) const
{
    return Estimate(at.utcSeconds, GpsAt(at.utcSeconds), FittingFrom(at));
}

}  // namespace lumvik
