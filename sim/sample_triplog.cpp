#include "sim/sample_triplog.h"

#include <array>
#include <bit>
#include <cstring>
#include <ctime>
#include <vector>

namespace lumvik::sim {

namespace {

constexpr uint8_t kStartCode = 0x01;
constexpr uint8_t kEndCode = 0x07;
constexpr uint8_t kSpecialCode = 0x0C;
constexpr int64_t kRolloverSeconds = int64_t{7168} * 86400;  // 1024 weeks

struct Record {
    float latitude;
    float longitude;
    float tripMeter;
    int64_t utcSeconds;  // since 1970-01-01
    uint8_t flags;
};

void PutFloat(uint8_t* at, float v)
{
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

// The 19 bytes of a trip record: three little-endian floats, six time bytes
// (year - 2000, month, day, hour, minute, second; UTC) and the point flags.
std::array<uint8_t, 19> Encode(const Record& r)
{
    std::array<uint8_t, 19> b{};
    PutFloat(&b[0], r.latitude);
    PutFloat(&b[4], r.longitude);
    PutFloat(&b[8], r.tripMeter);
    const std::time_t t = static_cast<std::time_t>(r.utcSeconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    b[12] = static_cast<uint8_t>(utc.tm_year + 1900 - 2000);
    b[13] = static_cast<uint8_t>(utc.tm_mon + 1);
    b[14] = static_cast<uint8_t>(utc.tm_mday);
    b[15] = static_cast<uint8_t>(utc.tm_hour);
    b[16] = static_cast<uint8_t>(utc.tm_min);
    b[17] = static_cast<uint8_t>(utc.tm_sec);
    b[18] = r.flags;
    return b;
}

// Seconds since 1970 of a UTC calendar time.
int64_t Utc(int year, int month, int day, int hour, int minute)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return static_cast<int64_t>(timegm(&t));
}

std::vector<Record> DamagedLog()
{
    std::vector<Record> log;
    const int64_t first = Utc(2024, 3, 4, 7, 30);
    for (int trip = 0; trip < 24; ++trip) {
        // Eight trips a day, three hours apart, wandering north-east from Uppsala.
        const int64_t t = first + int64_t{trip / 8} * 86400 + int64_t{trip % 8} * 3 * 3600;
        const float lat = 59.85f + 0.01f * static_cast<float>(trip % 5);
        const float lon = 17.63f + 0.02f * static_cast<float>(trip % 3);
        const float km = 4.0f + static_cast<float>(trip % 7);  // 4 … 10 km
        const float metres = km * 1000.0f;
        const int64_t duration = static_cast<int64_t>(km * 120.0f);  // 30 km/h
        const int64_t shift = trip == 17 ? kRolloverSeconds : 0;

        Record start{lat, lon, 0.0f, t + shift, kStartCode};
        Record special{lat + 0.01f, lon, metres * 0.5f, t + duration / 2 + shift, kSpecialCode};
        Record end{lat + 0.02f, lon + 0.01f, metres, t + duration + shift, kEndCode};

        switch (trip) {
        case 3:  // too short
            end = {lat + 0.0005f, lon, 60.0f, t + 20, kEndCode};
            break;
        case 6:  // the trip meter was not reset at the start
            start.tripMeter = 12.5f;
            break;
        case 9:  // the next trip begins with a special point
            break;
        case 10:
            start.flags = kSpecialCode;
            start.tripMeter = 250.0f;
            break;
        case 12:  // a point without a fix
            log.push_back(start);
            log.push_back({0.3f, 0.2f, metres * 0.4f, t + duration / 3, kEndCode});
            log.push_back(end);
            continue;
        case 14:  // an impossible speed
            end.utcSeconds = t + 30;
            special.utcSeconds = t + 15;
            break;
        default:
            break;
        }
        log.push_back(start);
        if (trip % 2 == 0)
            log.push_back(special);
        log.push_back(end);
    }
    return log;
}

}  // namespace

namespace {

// Every point but the last in the flash from `areaStart`; the last is the
// unit's current point.
void StoreLog(UnitState& s, uint32_t kAreaStart, const std::vector<Record>& log)
{
    for (std::size_t i = 0; i + 1 < log.size(); ++i) {
        const auto bytes = Encode(log[i]);
        std::memcpy(s.flash.data() + kAreaStart + i * kTripRecordSize, bytes.data(), bytes.size());
    }
    const auto current = Encode(log.back());
    std::memcpy(&s.eeprom[0], &current[0], 8);     // latitude, longitude
    std::memcpy(&s.eeprom[10], &current[12], 6);   // time
    std::memcpy(&s.eeprom[20], &current[8], 4);    // trip meter
    SetStoredRecordCount(s, static_cast<uint16_t>(log.size() - 1));
}

}  // namespace

UnitState MakeDamagedTripLogSample()
{
    constexpr uint32_t kAreaStart = 0x1000;
    UnitState s = MakeLumvik(1, 5, 0x00, true);
    AddTripLogArea(s, kAreaStart, 20000);
    StoreLog(s, kAreaStart, DamagedLog());
    return s;
}

UnitState MakeFullTripLogSample(bool fillArea)
{
    constexpr uint32_t kAreaStart = 0x1000;
    constexpr uint32_t kStored = 65535;
    UnitState s = MakeLumvik(1, 12, 0x02, true);  // 128-Mbit flash
    const uint32_t slots = static_cast<uint32_t>((s.flash.size() - kAreaStart) / kTripRecordSize);
    AddTripLogArea(s, kAreaStart, slots);

    std::vector<Record> log;
    const int64_t first = Utc(2020, 1, 6, 7, 0);
    const std::size_t wanted = fillArea ? slots + 1 : kStored + 1;
    for (uint32_t trip = 0; log.size() < wanted; ++trip) {
        const int64_t t = first + int64_t{trip} * 2 * 3600;
        const float lat = 59.0f + 0.001f * static_cast<float>(trip % 500);
        const float lon = 17.0f + 0.001f * static_cast<float>(trip % 700);
        const bool tooShort = trip % 50 == 7;
        const float metres = tooShort ? 40.0f : 8000.0f;
        log.push_back({lat, lon, 0.0f, t, kStartCode});
        log.push_back({lat + 0.03f, lon + 0.03f, metres, t + 960, kEndCode});
    }
    log.resize(wanted);
    log.back().flags = kEndCode;
    StoreLog(s, kAreaStart, log);
    if (fillArea)  // the records past the stored count stay in the area
        SetStoredRecordCount(s, static_cast<uint16_t>(kStored));
    return s;
}

}  // namespace lumvik::sim
