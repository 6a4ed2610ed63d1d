#pragma once
// The unit the window benchmark runs against, kept here so that benchmarks
// stand on their own: a Lumvik 1.5 whose trip log (at 0x1000, `slotCount`
// slots) holds five trips with a faulty start point, a too short and too
// slow trip, a doubled end point and a too fast trip, the last trip's end
// being the current point; the rest of the area is erased. Also the
// temporary XDG_DATA_HOME that keeps the benchmark's backups out of the
// user's home.

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "device/eeprom_image.h"
#include "sim/unit_state.h"
#include "triplog/trip_record.h"

namespace lumvik::bench {

namespace damaged_unit_detail {

constexpr uint32_t kLogStart = 0x1000;
constexpr uint8_t kStart = 0x01;
constexpr uint8_t kEnd = 0x07;

// A record `minutes` after 2023-05-17 06:00.
inline TripRecord Point(uint8_t flags, float latitude, float longitude, float tripMeter, int minutes)
{
    const int minute = minutes % 60;
    const int hour = 6 + minutes / 60;
    TripRecord r{};
    r.setLatitude(latitude);
    r.setLongitude(longitude);
    r.setTripMeter(tripMeter);
    r.setTimeBytes({23, 5, 17, static_cast<uint8_t>(hour), static_cast<uint8_t>(minute), 0});
    r.pointFlags = flags;
    return r;
}

}  // namespace damaged_unit_detail

inline sim::UnitState DamagedUnit(uint32_t slotCount)
{
    using namespace damaged_unit_detail;
    const std::vector<TripRecord> stored = {
        Point(kStart, 59.330f, 18.060f, 0, 0),       Point(kEnd, 59.400f, 18.200f, 15000, 20),
        Point(kStart, 59.400f, 18.200f, 0.5f, 60),   Point(kEnd, 59.420f, 18.250f, 4000, 70),
        Point(kStart, 59.420f, 18.250f, 0, 120),     Point(kEnd, 59.4203f, 18.2505f, 50, 125),
        Point(kStart, 59.420f, 18.250f, 0, 180),     Point(kEnd, 59.600f, 18.500f, 30000, 210),
        Point(kEnd, 59.640f, 18.560f, 36000, 220),   Point(kStart, 59.640f, 18.560f, 0, 240),
        Point(kEnd, 59.650f, 18.570f, 60000, 250),   Point(kStart, 59.650f, 18.570f, 0, 300),
    };
    const TripRecord current = Point(kEnd, 59.700f, 18.650f, 12000, 315);

    sim::UnitState state = sim::MakeLumvik(1, 5);
    sim::AddTripLogArea(state, kLogStart, slotCount);
    for (std::size_t i = 0; i < stored.size(); ++i)
        stored[i].ToBytes(state.flash.data() + kLogStart + i * TripRecord::kSize);
    EepromImage image;
    std::memcpy(image.bytes.data(), state.eeprom.data(), state.eeprom.size());
    image.SetCurrentPointFromRecord(current.Bytes().data());
    std::memcpy(state.eeprom.data(), image.bytes.data(), state.eeprom.size());
    sim::SetStoredRecordCount(state, static_cast<uint16_t>(stored.size()));
    return state;
}

// Points XDG_DATA_HOME at a temporary folder for the life of the object.
class TemporaryDataHome {
public:
    TemporaryDataHome()
    {
        if (!dir_.isValid()) {
            std::fprintf(stderr, "cannot make a temporary XDG_DATA_HOME\n");
            std::abort();
        }
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.path()));
    }

private:
    QTemporaryDir dir_;
};

}  // namespace lumvik::bench
