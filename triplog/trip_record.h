#pragma once
// The 19-byte trip-log point record, its point classes, and the record
// operations that do not involve the computer's clock: position validity,
// straight-line distance and ordering by time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace lumvik {

// Class of a point, from the low nibble of `pointFlags`: 0..5 start,
// 6..11 end, 12..15 special. Only the class is ever interpreted.
enum class PointKind { Start, End, Special };

constexpr uint8_t kFirstEndCode = 6;
constexpr uint8_t kFirstSpecialCode = 12;
// Whole flags byte of an end point made from the unit's current point.
constexpr uint8_t kCurrentPointFlags = 0x06;
// Code given to a special point that the repair turns into a start point.
constexpr uint8_t kRepairedStartCode = 5;

constexpr PointKind PointKindOfCode(uint8_t flags) {
    const uint8_t code = flags & 0x0F;
    if (code < kFirstEndCode) return PointKind::Start;
    if (code < kFirstSpecialCode) return PointKind::End;
    return PointKind::Special;
}

// One point as it lies in the flash trip-log area: fields back to back,
// floats little-endian. An array of TripRecord has exactly the layout of the
// flash area, so raw bytes may be copied in and out as a whole.
struct TripRecord {
    static constexpr std::size_t kSize = 19;
    static constexpr std::size_t kTimeOffset = 12;

    uint8_t latitudeBytes[4];   // single float, signed decimal degrees
    uint8_t longitudeBytes[4];  // single float, signed decimal degrees
    uint8_t tripMeterBytes[4];  // single float, metres since the trip's start
    uint8_t year;               // calendar year - 2000 (UTC)
    uint8_t month;              // 1..12 (UTC)
    uint8_t day;                // 1..31 (UTC)
    uint8_t hour;               // 0..23 (UTC)
    uint8_t minute;
    uint8_t second;
    uint8_t pointFlags;  // low nibble: point type code; high nibble kept as is

    float latitude() const { return LoadFloat(latitudeBytes); }
    float longitude() const { return LoadFloat(longitudeBytes); }
    float tripMeter() const { return LoadFloat(tripMeterBytes); }
    void setLatitude(float v) { StoreFloat(latitudeBytes, v); }
    void setLongitude(float v) { StoreFloat(longitudeBytes, v); }
    void setTripMeter(float v) { StoreFloat(tripMeterBytes, v); }

    // The six time bytes in record order: year, month, day, hour, minute, second.
    std::array<uint8_t, 6> timeBytes() const { return {year, month, day, hour, minute, second}; }
    void setTimeBytes(const std::array<uint8_t, 6>& t);

    uint8_t pointType() const { return pointFlags & 0x0F; }
    PointKind kind() const { return PointKindOfCode(pointFlags); }
    // Replaces the point type code (low nibble) and keeps the high nibble.
    void setPointType(uint8_t code) {
        pointFlags = static_cast<uint8_t>((pointFlags & 0xF0) | (code & 0x0F));
    }

    static TripRecord FromBytes(const uint8_t* raw);
    void ToBytes(uint8_t* raw) const;
    std::array<uint8_t, kSize> Bytes() const;

    static float LoadFloat(const uint8_t* p);
    static void StoreFloat(uint8_t* p, float v);
};

static_assert(sizeof(TripRecord) == TripRecord::kSize, "records lie back to back in flash");
static_assert(std::is_trivially_copyable_v<TripRecord> && std::is_standard_layout_v<TripRecord>);
static_assert(offsetof(TripRecord, year) == TripRecord::kTimeOffset);
static_assert(offsetof(TripRecord, pointFlags) == 18);

// False for NaN, latitude outside [-90, 90], longitude outside [-180, 180],
// and for positions strictly inside the one-degree box around 0,0 (the unit
// writes such positions before it has a fix).
bool IsValidPosition(float latitude, float longitude);

// Straight-line distance in metres between two positions in degrees, by the
// haversine formula with the unit's own single-float rounding steps.
float GreatCircleDistance(float latitude1, float longitude1, float latitude2, float longitude2);

// UTC day count of the record's time bytes, or 2999-12-31 23:59:59.999 when
// they do not form a valid date and time (so such records sort last).
double RecordTimeKey(const TripRecord& record);

// In-place heap sort, ascending by RecordTimeKey. Not stable: the order of
// records with equal keys follows the heap steps exactly, which the repair's
// checks rely on.
void SortRecordsByTime(TripRecord* records, std::size_t count);

}  // namespace lumvik
