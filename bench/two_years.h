#pragma once
// The journal of two years of driving the edit benchmarks fill their archive
// with: 4,000 trips of three points, about six a day, from 2024.

#include <cstdint>
#include <utility>
#include <vector>

#include "journal/journal.h"

namespace lumvik::bench {

inline TripRecord TwoYearsPoint(int day, int hour, int minute, float lat, float lon, float meter, uint8_t flags)
{
    TripRecord r{};
    r.setLatitude(lat);
    r.setLongitude(lon);
    r.setTripMeter(meter);
    // Two years from 2024, day by day (months of 28 days keep every date real).
    r.setTimeBytes({static_cast<uint8_t>(24 + day / 336), static_cast<uint8_t>(1 + day / 28 % 12),
                    static_cast<uint8_t>(1 + day % 28), static_cast<uint8_t>(hour), static_cast<uint8_t>(minute), 0});
    r.pointFlags = flags;
    return r;
}

inline Journal TwoYears()
{
    std::vector<TripRecord> records;
    for (int k = 0; k < 4000; ++k) {
        const int day = k / 6, hour = 6 + k % 6 * 2;
        const float lat = 59.0f + static_cast<float>(k % 50) * 0.01f, lon = 18.0f + static_cast<float>(k % 37) * 0.01f;
        records.push_back(TwoYearsPoint(day, hour, 0, lat, lon, 0, 0x00));
        records.push_back(TwoYearsPoint(day, hour, 10, lat + 0.01f, lon, 3000, 0x0C));
        records.push_back(TwoYearsPoint(day, hour, 30, lat + 0.02f, lon + 0.01f, 9000, 0x06));
    }
    return BuildJournal(std::move(records), RepairOptions{}, FixedClock(46023.0 /* 2026-01-01 */));
}

}  // namespace lumvik::bench
