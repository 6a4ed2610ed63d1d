#pragma once
// The driving journal: the trip log as a list of trips, each a start point,
// the points after it (special points, its end point) up to the next start
// point, with the figures a driver's journal needs and the verdict of the
// repair's checks on it.
//
// The journal reads the records as the repair's checks leave them: a date a
// week-counter rollover ahead is shown corrected, and a special point right
// after an end point begins a trip of its own, as a repair would write them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/clock.h"
#include "triplog/local_zone.h"
#include "triplog/operations.h"
#include "triplog/repair.h"
#include "triplog/trip_record.h"

namespace lumvik {

// An instant and the UTC offset of the computer's time zone at it.
struct JournalTime {
    int64_t utcSeconds = 0;  // since 1970-01-01 00:00:00 UTC
    int offsetSeconds = 0;   // local time = UTC + offset
};

// A point's time, or none when its time bytes are no date and time. The
// offset follows the time zone as last read (tzset).
std::optional<JournalTime> PointTime(const TripRecord& record);
// The same as seconds since 1970-01-01 00:00:00 UTC.
std::optional<int64_t> PointUtcSeconds(const TripRecord& record);

struct JournalTrip {
    std::size_t number = 0;  // from 1, in log order
    // The trip's points: Journal::records[first, first + count).
    std::size_t first = 0;
    std::size_t count = 0;
    // The trip's last end point, an index into Journal::records; none when no
    // point of the trip is an end point.
    std::optional<std::size_t> end;

    // The start point's, and the end point's when there is one. A position
    // outside the valid range (no fix) is none, and so is a time that is no
    // date and time.
    std::optional<JournalTime> startTime, endTime;
    std::optional<float> startLatitude, startLongitude, endLatitude, endLongitude;
    // Driven: the end point's trip meter; straight: the great-circle distance
    // from the start point to the end point. Kilometres.
    std::optional<double> distanceKm, straightKm;
    // From the start point's time to the end point's, in seconds.
    std::optional<int64_t> durationSeconds;
    // Driven distance over the duration, when the duration is positive.
    std::optional<double> averageKmh;
    // The first finding of the repair's checks that drops a record of this
    // trip, in report order; none: the trip passes.
    std::optional<CheckFinding> failure;
};

// The log's records and where its trips begin. A trip's figures are made
// when it is asked for, one at a time: a full area has hundreds of thousands
// of trips, and the export writes each as soon as it is made.
struct Journal {
    // The records the trips index, as the checks left them.
    std::vector<TripRecord> records;
    // Each trip's start point, an index into records, in log order.
    std::vector<uint32_t> tripStarts;
    // Each trip's verdict (see JournalTrip::failure).
    std::vector<std::optional<CheckFinding>> tripFailures;
    // Built from a whole-memory read, sorted by time.
    bool wholeMemory = false;

    std::size_t TripCount() const { return tripStarts.size(); }
    // Trip k (from 0), numbered k + 1, with its figures.
    JournalTrip Trip(std::size_t k) const;
    // Trip k without the figures that take work: its number, points, end
    // point, verdict and start time only (for a pass that needs no more).
    JournalTrip TripOutline(std::size_t k) const;

    // The time zone the trips' local times are given in, read when the
    // journal was built; it remembers offsets as trips are asked for, so a
    // journal is asked from one thread at a time.
    mutable LocalZone zone;
};

// Builds the journal of a log. `records` is the log in the order the repair
// reads it: the stored records and then the current point, or with
// limits.wholeMemory every slot of the area and the current point (sorted
// here by time as the repair sorts them; records whose time bytes are no
// date and time are left out). The checks run with `limits` and `clock`
// ("now", for the rollover correction); local times follow the process's
// time zone (TZ, read again here). Points before the first start point
// belong to no trip.
Journal BuildJournal(std::vector<TripRecord> records, const RepairOptions& limits, const Clock& clock);

}  // namespace lumvik
