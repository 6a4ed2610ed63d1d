/*
 * Turns a trip's points into steps of average speed, each from the change in trip meter over the
 * time since the last usable point.
 */
#include "journal/speed_profile.h"

#include <algorithm>
#include <cmath>

namespace lumvik {

std::vector<SpeedStep> SpeedProfileOf(const Journal& journal, std::size_t k)
{
    std::vector<SpeedStep> steps;
    const std::size_t first = journal.tripStarts[k];
    const std::size_t next = k + 1 < journal.TripCount() ? journal.tripStarts[k + 1] : journal.records.size();
    const std::optional<int64_t> start = PointUtcSeconds(journal.records[first]);
    if (!start)
        return steps;
    std::optional<int64_t> previousTime = start;
    float previousMeter = journal.records[first].tripMeter();
    for (std::size_t i = first + 1; i < next; ++i) {
        const TripRecord& r = journal.records[i];
        const std::optional<int64_t> t = PointUtcSeconds(r);
        // A skipped point leaves the previous time and meter alone, so the next step spans the
        // gap.
        if (!t || !std::isfinite(r.tripMeter()))
            continue;
        if (*t > *previousTime && std::isfinite(previousMeter)) {
            // Metres per second times 3.6: 50 m in 5 s is 36 km/h.
            const double kmh = (double{r.tripMeter()} - double{previousMeter}) / static_cast<double>(*t - *previousTime) * 3.6;
            steps.push_back({static_cast<double>(*previousTime - *start), static_cast<double>(*t - *start), kmh});
        }
        // The time never moves back, so steps cannot overlap.
        previousTime = std::max(*previousTime, *t);
        previousMeter = r.tripMeter();
    }
    return steps;
}

}  // namespace lumvik
