#pragma once
// Units with a trip log for the virtual unit, shared by the window's tests
// and the window benchmark (header only, so a benchmark links nothing of the
// tests): a Lumvik 1.5 whose trip log at 0x1000 holds given records, and the
// damaged unit that gives every check something to find.

#include <cstdint>
#include <cstring>
#include <vector>

#include "device/eeprom_image.h"
#include "sim/unit_state.h"
#include "triplog/trip_record.h"

namespace lumvik::test {

inline constexpr uint32_t kDamagedLogStart = 0x1000;

// A Lumvik 1.5 whose trip log holds these stored records (from 0x1000) and
// this current point (in the EEPROM); the rest of the area of `slotCount`
// records is erased.
inline sim::UnitState UnitWithLog(const std::vector<TripRecord>& stored, const TripRecord& current,
                                  uint32_t slotCount)
{
    sim::UnitState state = sim::MakeLumvik(1, 5);
    sim::AddTripLogArea(state, kDamagedLogStart, slotCount);
    for (std::size_t i = 0; i < stored.size(); ++i)
        stored[i].ToBytes(state.flash.data() + kDamagedLogStart + i * TripRecord::kSize);

    EepromImage image;
    std::memcpy(image.bytes.data(), state.eeprom.data(), state.eeprom.size());
    image.SetCurrentPointFromRecord(current.Bytes().data());
    std::memcpy(state.eeprom.data(), image.bytes.data(), state.eeprom.size());
    sim::SetStoredRecordCount(state, static_cast<uint16_t>(stored.size()));
    return state;
}

// A record `minutes` after 2023-05-17 06:00 (well before any "now").
inline TripRecord DamagedUnitPoint(uint8_t flags, float latitude, float longitude, float tripMeter, int minutes)
{
    TripRecord r{};
    r.setLatitude(latitude);
    r.setLongitude(longitude);
    r.setTripMeter(tripMeter);
    r.setTimeBytes({23, 5, 17, static_cast<uint8_t>(6 + minutes / 60), static_cast<uint8_t>(minutes % 60), 0});
    r.pointFlags = flags;
    return r;
}

// Five trips with a faulty start point, a too short and too slow trip, a
// doubled end point and a too fast trip; the last trip's end is the current
// point. Every check the limits and the option govern has something to find.
inline sim::UnitState DamagedUnit(uint32_t slotCount)
{
    constexpr uint8_t kStart = 0x01;
    constexpr uint8_t kEnd = 0x07;
    const auto point = DamagedUnitPoint;
    const std::vector<TripRecord> stored = {
        // A good trip: 15 km in 20 minutes.
        point(kStart, 59.330f, 18.060f, 0, 0),
        point(kEnd, 59.400f, 18.200f, 15000, 20),
        // A start point whose trip meter is not zero; its end is skipped.
        point(kStart, 59.400f, 18.200f, 0.5f, 60),
        point(kEnd, 59.420f, 18.250f, 4000, 70),
        // 50 m in 5 minutes: too short and too slow for the default limits.
        point(kStart, 59.420f, 18.250f, 0, 120),
        point(kEnd, 59.4203f, 18.2505f, 50, 125),
        // Two end points in a row, both passing.
        point(kStart, 59.420f, 18.250f, 0, 180),
        point(kEnd, 59.600f, 18.500f, 30000, 210),
        point(kEnd, 59.640f, 18.560f, 36000, 220),
        // 60 km in 10 minutes: too fast for the default limit (360 km/h).
        point(kStart, 59.640f, 18.560f, 0, 240),
        point(kEnd, 59.650f, 18.570f, 60000, 250),
        // The last trip, still open: its end is the unit's current point.
        point(kStart, 59.650f, 18.570f, 0, 300),
    };
    return UnitWithLog(stored, point(kEnd, 59.700f, 18.650f, 12000, 315), slotCount);
}

}  // namespace lumvik::test
