#pragma once
// The odometer at each trip's start and end, from the readings the user
// took: the nearest reading before a moment plus the GPS km driven since,
// scaled between that reading and the next by how far the odometer went for
// each GPS km between them (after the last reading 1:1; before the first,
// back from it at the ratio of the first two). A reading counts only within the fitting it was
// taken in: a unit moved to another vehicle starts again from that
// vehicle's readings.

#include <optional>
#include <vector>

#include "journal/logbook/logbook.h"

namespace lumvik {

struct TripOdometer {
    std::optional<double> start, end;  // none: no reading in the trip's fitting
};

// Between two readings, when GPS km and odometer km disagree by more than
// kOdometerTolerance of the odometer's distance.
struct OdometerDisagreement {
    OdometerReading from, to;
    double gpsKm = 0, odometerKm = 0;
};

inline constexpr double kOdometerTolerance = 0.03;

class OdometerModel {
public:
    // The trips and readings of one unit (others are passed over).
    OdometerModel(const QString& unit, const std::vector<const LogbookTrip*>& trips,
                  const std::vector<OdometerReading>& readings, const std::vector<VehicleFitting>& fittings);

    // The odometer at a trip's start and end; the trip must be one given.
    TripOdometer Of(const LogbookTrip& trip) const;
    // The odometer at a moment (for the year's start and end readings).
    std::optional<double> At(const JournalTime& at) const;

    // Pairs of consecutive readings whose GPS km disagree with the odometer.
    const std::vector<OdometerDisagreement>& disagreements() const { return disagreements_; }

private:
    struct Reading {
        OdometerReading reading;
        double gps;  // GPS km of the unit's trips ended by the reading
        LocalDay fitting;  // the fitting's first day; readings of other fittings do not mix
    };
    std::optional<double> Estimate(int64_t utcSeconds, double gps, LocalDay fitting) const;
    double GpsAt(int64_t utcSeconds) const;
    LocalDay FittingFrom(const JournalTime& at) const;

    QString unit_;
    // A copy: the model outlives a list given to it as a temporary.
    std::vector<VehicleFitting> fittings_;
    // The unit's trips by start: start time, GPS km driven before its start.
    std::vector<std::pair<int64_t, double>> starts_;
    double total_ = 0;  // GPS km of all the unit's trips
    std::vector<Reading> readings_;  // by time
    std::vector<OdometerDisagreement> disagreements_;
};

}  // namespace lumvik
