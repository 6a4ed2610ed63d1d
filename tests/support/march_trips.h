#pragma once
// Trip records made by hand for the tests that build a journal from them:
// points in March 2024, the journal of a list of them as a read of the unit
// on 2025-01-01 would build it, and a journal of daily trips built so.

#include <cstdint>
#include <vector>

#include "core/clock.h"
#include "triplog/repair.h"

namespace lumvik::test {

// A point on 2024-03-`day` at hour:minute, at lat/lon, `meter` metres into
// its trip, with its point flags.
inline TripRecord Point(int day, int hour, int minute, float lat, float lon, float meter, uint8_t flags)
{
    TripRecord r{};
    r.setLatitude(lat);
    r.setLongitude(lon);
    r.setTripMeter(meter);
    r.setTimeBytes({24, 3, static_cast<uint8_t>(day), static_cast<uint8_t>(hour), static_cast<uint8_t>(minute), 0});
    r.pointFlags = flags;
    return r;
}

inline Journal JournalOfRecords(std::vector<TripRecord> records)
{
    return BuildJournal(std::move(records), RepairOptions{}, FixedClock(45658.0 /* 2025-01-01 */));
}

// `count` trips of 12 km in March 2024, one a day from `firstDay`, 08:00 to
// 08:30, from lat, 18.00 to lat + 0.02, 18.03.
inline Journal MarchTrips(int firstDay, int count, float lat)
{
    std::vector<TripRecord> records;
    for (int k = 0; k < count; ++k) {
        records.push_back(Point(firstDay + k, 8, 0, lat, 18.0f, 0, 0x01));
        records.push_back(Point(firstDay + k, 8, 30, lat + 0.02f, 18.03f, 12000, 0x07));
    }
    return JournalOfRecords(std::move(records));
}

}  // namespace lumvik::test
