/*
 * Turns raw 19-byte log points into values and back, and supplies the position, distance and
 * ordering rules that work on them. Coordinates and trip meter stay as bytes inside the record and
 * pass through the float load and store at each access. Sorting first derives one time key per
 * record, then moves records and keys together through a heap. Nothing here changes a record's
 * contents except the setters.
 */
#include "triplog/trip_record.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "triplog/record_time.h"

namespace lumvik {

float TripRecord::LoadFloat(const uint8_t* p) {
    // Shifts assemble the value low byte first whatever the host's byte order: 00 00 80 3F gives
    // 0x3F800000, which is 1.0.
    const uint32_t bits = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                          uint32_t{p[3]} << 24;
    return std::bit_cast<float>(bits);
}

void TripRecord::StoreFloat(uint8_t* p, float v) {
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(bits);
    p[1] = static_cast<uint8_t>(bits >> 8);
    p[2] = static_cast<uint8_t>(bits >> 16);
    p[3] = static_cast<uint8_t>(bits >> 24);
}

void TripRecord::setTimeBytes(const std::array<uint8_t, 6>& t) {
    year = t[0];
    month = t[1];
    day = t[2];
    hour = t[3];
    minute = t[4];
    second = t[5];
}

TripRecord TripRecord::FromBytes(const uint8_t* raw) {
    TripRecord r;
    // The caller must supply at least kSize readable bytes; no field is checked here.
    std::memcpy(&r, raw, kSize);
    return r;
}

void TripRecord::ToBytes(uint8_t* raw) const {
    std::memcpy(raw, this, kSize);
}

std::array<uint8_t, TripRecord::kSize> TripRecord::Bytes() const {
    std::array<uint8_t, kSize> out;
    ToBytes(out.data());
    return out;
}

bool IsValidPosition(float latitude, float longitude) {
    // NaN fails every comparison below, so without this test it would pass as valid.
    if (std::isnan(latitude) || std::isnan(longitude)) return false;
    if (latitude > 90.0f || latitude < -90.0f) return false;
    if (longitude > 180.0f || longitude < -180.0f) return false;
    // Both coordinates must be inside the box to be refused: 0.5, 20 passes, and so does exactly
    // 1.0, 0.
    if (latitude > -1.0f && latitude < 1.0f && longitude > -1.0f && longitude < 1.0f) return false;
    return true;
}

float GreatCircleDistance(float latitude1, float longitude1, float latitude2, float longitude2) {
    constexpr float kRadius = 6372797.5f;
    constexpr float kDegToRad = 0.017453292f;
    const double k = kDegToRad;

    // The casts to float round each intermediate; dropping one can change the result's last
    // digits. One degree of latitude along a meridian gives about 111,226 m.
    const float dLat = static_cast<float>((double{latitude1} - latitude2) * k);
    const float dLon = static_cast<float>((double{longitude1} - longitude2) * k);
    float a = static_cast<float>(std::sin(double{dLat} * 0.5));
    a = static_cast<float>(double{a} * a);
    float b = static_cast<float>(std::sin(double{dLon} * 0.5));
    b = static_cast<float>(double{b} * b);
    const float c = static_cast<float>(std::cos(latitude1 * k) * std::cos(latitude2 * k));
    return static_cast<float>(std::asin(std::sqrt(double{c} * b + a)) * (double{kRadius} * 2.0));
}

double RecordTimeKey(const TripRecord& record) {
    static const double kInvalidKey = EncodeDateTime(2999, 12, 31, 23, 59, 59, 999);
    const std::array<uint8_t, 6> t = record.timeBytes();
    return IsValidRecordTime(t.data()) ? RecordTimeToUtc(t.data()) : kInvalidKey;
}

namespace {

// Position 0 has the single child 1; every other position k has 2k and 2k+1.
// On equal keys the right child is taken.
void SiftDown(TripRecord* records, double* keys, std::ptrdiff_t root, std::ptrdiff_t bottom) {
    while (2 * root <= bottom) {
        std::ptrdiff_t child = 2 * root;
        // At root 0, child starts as 0 itself. If key 0 exceeds key 1 it stays there, and the next
        // test ends the loop; otherwise it becomes 1.
        if (child < bottom && !(keys[child] > keys[child + 1])) ++child;
        if (!(keys[root] < keys[child])) return;
        std::swap(records[root], records[child]);
        std::swap(keys[root], keys[child]);
        root = child;
    }
}

}  // namespace

void SortRecordsByTime(TripRecord* records, std::size_t count) {
    if (count < 2) return;
    std::vector<double> keys(count);
    // Keys are computed once, so each later swap must move both arrays alike.
    for (std::size_t i = 0; i < count; ++i) keys[i] = RecordTimeKey(records[i]);

    const auto n = static_cast<std::ptrdiff_t>(count);
    for (std::ptrdiff_t root = n / 2; root >= 0; --root) SiftDown(records, keys.data(), root, n - 1);
    for (std::ptrdiff_t last = n - 1; last >= 1; --last) {
        std::swap(records[0], records[last]);
        std::swap(keys[0], keys[last]);
        // The largest key now sits at last, so the heap shrinks to end before it.
        SiftDown(records, keys.data(), 0, last - 1);
    }
}

}  // namespace lumvik
