/*
 * Pins down how a trip record is stored, judged and ordered. The layout tests check the 19-byte
 * image and the point kinds, the next ones the position rule and the distance formula, and the
 * last ones the time key and the sort built on it. MakeRecord supplies records whose trip meter
 * serves as a name tag, and Tags reads those tags back, so a test can tell which of several
 * records with equal times ended up where. Some expectations fix the exact order of equal keys,
 * not merely an ascending result.
 */
#include "triplog/trip_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "triplog/record_time.h"

namespace lumvik {
namespace {

// The position is a valid one and the default flags 0x06 make an end point, so a test states only
// the time, the tag and whatever else it cares about. The tag sits in the trip meter because the
// time key does not depend on it.
TripRecord MakeRecord(std::array<uint8_t, 6> time, float tag = 0.0f, uint8_t flags = 0x06) {
    TripRecord r{};
    r.setLatitude(59.3f);
    r.setLongitude(18.1f);
    r.setTripMeter(tag);
    r.setTimeBytes(time);
    r.pointFlags = flags;
    return r;
}

TEST(TripRecordLayout, FieldsLieLittleEndianAtTheirOffsets) {
    // Each float is stored low byte first: 00 00 90 41 is 0x41900000, which is 18.0. The infinity
    // must survive the round trip unchanged, since a stored record may hold a position that is not
    // valid.
    const uint8_t raw[19] = {0x00, 0x00, 0x80, 0x7F,   // +infinity
                             0x00, 0x00, 0x90, 0x41,   // 18.0
                             0x00, 0x00, 0xC0, 0xBF,   // -1.5
                             24, 3, 5, 14, 3, 9, 0xA7};
    const TripRecord r = TripRecord::FromBytes(raw);
    EXPECT_TRUE(std::isinf(r.latitude()) && r.latitude() > 0);
    EXPECT_EQ(r.longitude(), 18.0f);
    EXPECT_EQ(r.tripMeter(), -1.5f);
    EXPECT_EQ(r.timeBytes(), (std::array<uint8_t, 6>{24, 3, 5, 14, 3, 9}));
    EXPECT_EQ(r.pointFlags, 0xA7);

    const auto back = r.Bytes();
    EXPECT_TRUE(std::equal(back.begin(), back.end(), raw));

    // An array of records is the flash image itself.
    TripRecord two[2] = {r, MakeRecord({1, 1, 1, 0, 0, 0})};
    // The second record has to start at byte 19, directly after the first, so the type may have no
    // padding. Its trip meter then lies at byte 27, an odd address, and is read back through the
    // raw bytes to prove the setter wrote it there.
    EXPECT_EQ(0, std::memcmp(reinterpret_cast<const uint8_t*>(two), raw, 19));
    two[1].setTripMeter(123.25f);
    EXPECT_EQ(TripRecord::FromBytes(reinterpret_cast<const uint8_t*>(two) + 19).tripMeter(), 123.25f);
}

// The low nibble splits into 0 to 5 for a start, 6 to 11 for an end and 12 to 15 for a special
// point. The cases sit on both sides of each border, and 0xF5 and 0x3B show that the high nibble
// has no say.
TEST(TripRecordLayout, PointKindFollowsLowNibbleOnly) {
    struct Case {
        uint8_t flags;
        PointKind kind;
    };
    for (const Case& c : {Case{0x00, PointKind::Start}, Case{0x05, PointKind::Start},
                          Case{0xF5, PointKind::Start}, Case{0x06, PointKind::End},
                          Case{0x0B, PointKind::End}, Case{0x3B, PointKind::End},
                          Case{0x0C, PointKind::Special}, Case{0xFF, PointKind::Special}}) {
        TripRecord r{};
        r.pointFlags = c.flags;
        EXPECT_EQ(r.kind(), c.kind) << "flags " << int(c.flags);
    }

    TripRecord r{};
    // Setting the type replaces the low nibble and keeps the high one: 0xAC becomes 0xA5.
    r.pointFlags = 0xAC;
    r.setPointType(kRepairedStartCode);
    EXPECT_EQ(r.pointFlags, 0xA5);
    EXPECT_EQ(r.kind(), PointKind::Start);
}

TEST(Position, ValidityRules) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = TripRecord::LoadFloat(std::array<uint8_t, 4>{0x00, 0x00, 0x80, 0x7F}.data());
    struct Case {
        float lat, lon;
        bool valid;
    };
    // A position must be finite and within 90 and 180 degrees, limits included. It is also refused
    // when both coordinates are less than one degree from zero: 0.5, 0.5 fails, while 0.5, 1.0 and
    // -1.0, 0.0 pass because one coordinate reaches a full degree.
    const Case cases[] = {
        {inf, 18.0f, false},      {59.3f, nan, false},       {nan, 18.0f, false},
        {90.0f, 180.0f, true},    {-90.0f, -180.0f, true},   {90.001f, 18.0f, false},
        {59.0f, -180.01f, false}, {0.5f, 0.5f, false},       {0.5f, 1.0f, true},
        {-1.0f, 0.0f, true},      {-0.99f, -0.99f, false},   {0.0f, 0.0f, false},
        {0.5f, 179.0f, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidPosition(c.lat, c.lon), c.valid) << c.lat << ", " << c.lon;
    }
}

// Haversine in plain double precision, for comparison.
double ReferenceDistance(double lat1, double lon1, double lat2, double lon2) {
    // The radius below must equal the one GreatCircleDistance works with, or the error would grow
    // with the distance and pass the tolerance.
    const double k = std::numbers::pi / 180.0;
    const double a = std::pow(std::sin((lat1 - lat2) * k / 2), 2);
    const double b = std::pow(std::sin((lon1 - lon2) * k / 2), 2);
    return 2 * 6372797.5 * std::asin(std::sqrt(a + std::cos(lat1 * k) * std::cos(lat2 * k) * b));
}

TEST(GreatCircle, MatchesHaversineAndIsSymmetric) {
    struct Pair {
        float lat1, lon1, lat2, lon2;
    };
    const Pair pairs[] = {
        {0.0f, 0.0f, 0.0f, 1.0f},              // one degree along the equator
        {59.3293f, 18.0686f, 57.7089f, 11.9746f},
        {59.3293f, 18.0686f, 59.3294f, 18.0687f},  // about 12 m
        {-33.8688f, 151.2093f, 51.5072f, -0.1276f},
        {45.0f, -120.0f, 45.0f, -120.0f},
    };
    for (const Pair& p : pairs) {
        const float d = GreatCircleDistance(p.lat1, p.lon1, p.lat2, p.lon2);
        const double ref = ReferenceDistance(p.lat1, p.lon1, p.lat2, p.lon2);
        // The tolerance is 1 cm plus two millionths of the distance. For one degree along the
        // equator, about 111226 m, that allows some 0.23 m; for the pair of identical points only
        // the 1 cm remains.
        EXPECT_NEAR(d, ref, 0.01 + ref * 2e-6) << p.lat1 << "," << p.lon1;
        // Swapping the two ends must give exactly the same float, so this check has no tolerance.
        EXPECT_EQ(d, GreatCircleDistance(p.lat2, p.lon2, p.lat1, p.lon1));
    }
    // One degree of arc is R × π/180 metres.
    EXPECT_NEAR(GreatCircleDistance(0, 0, 0, 1), 6372797.5 * std::numbers::pi / 180, 0.1);
}

TEST(RecordKey, InvalidTimeSortsAtTheEndOfTime) {
    TripRecord erased;
    // An erased flash cell reads 0xFF, so this is what an empty record slot looks like. Its month
    // of 255 makes the time invalid.
    std::memset(&erased, 0xFF, sizeof erased);
    const double endOfTime = EncodeDateTime(2999, 12, 31, 23, 59, 59, 999);
    EXPECT_EQ(RecordTimeKey(erased), endOfTime);
    // 2015 is no leap year, so 29 February makes the whole time invalid. The year byte counts from
    // 2000 and reaches 2255 at most, so a valid record always sorts before the end-of-time key.
    EXPECT_EQ(RecordTimeKey(MakeRecord({15, 2, 29, 0, 0, 0})), endOfTime);
    EXPECT_EQ(RecordTimeKey(MakeRecord({255, 12, 31, 23, 59, 59})),
              EncodeDateTime(2255, 12, 31, 23, 59, 59));
}

std::vector<float> Tags(const std::vector<TripRecord>& records) {
    std::vector<float> tags;
    for (const TripRecord& r : records) tags.push_back(r.tripMeter());
    return tags;
}

TEST(SortByTime, FollowsTheHeapStepsOnEqualAndInvalidKeys) {
    const std::array<uint8_t, 6> t{24, 3, 5, 14, 3, 9};
    // The sort is not stable: with four equal times the first record ends up last. Replacing it
    // with another correct sort would still break this expectation.
    std::vector<TripRecord> same = {MakeRecord(t, 1), MakeRecord(t, 2), MakeRecord(t, 3),
                                    MakeRecord(t, 4)};
    SortRecordsByTime(same.data(), same.size());
    EXPECT_EQ(Tags(same), (std::vector<float>{2, 3, 4, 1}));

    // Pairs of equal times: each pair comes out reversed or not depending on
    // which child the heap prefers on a tie.
    const std::array<uint8_t, 6> later{24, 3, 5, 14, 3, 10};
    std::vector<TripRecord> pairs = {MakeRecord(t, 1), MakeRecord(t, 2), MakeRecord(later, 3),
                                     MakeRecord(later, 4)};
    SortRecordsByTime(pairs.data(), pairs.size());
    EXPECT_EQ(Tags(pairs), (std::vector<float>{2, 1, 3, 4}));

    // Month 13 is invalid, so that record gets the end-of-time key and moves behind the valid one.
    std::vector<TripRecord> two = {MakeRecord({24, 13, 1, 0, 0, 0}, 1), MakeRecord(t, 2)};
    SortRecordsByTime(two.data(), two.size());
    EXPECT_EQ(Tags(two), (std::vector<float>{2, 1}));

    // A single record must come back byte for byte, even with an invalid time, and a null pointer
    // is accepted when the count is zero.
    std::vector<TripRecord> one = {MakeRecord({24, 13, 1, 0, 0, 0}, 7, 0xC3)};
    const auto before = one[0].Bytes();
    SortRecordsByTime(one.data(), 1);
    EXPECT_EQ(one[0].Bytes(), before);
    SortRecordsByTime(nullptr, 0);
}

TEST(SortByTime, RandomRecordsEndAscendingWithNothingLostOrChanged) {
    // The fixed seed repeats the same records on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 rng(20240305);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<TripRecord> records(5000);
    for (std::size_t i = 0; i < records.size(); ++i) {
        TripRecord& r = records[i];
        for (std::size_t k = 0; k < TripRecord::kSize; ++k) reinterpret_cast<uint8_t*>(&r)[k] = byte(rng);
        // Days stop at 28 so that the date exists in each month. The records at multiples of 7
        // keep their random time bytes, which rarely form a valid time, so the end-of-time key is
        // exercised too.
        if (i % 7 != 0) {  // mostly valid times, many of them equal
            r.setTimeBytes({static_cast<uint8_t>(20 + byte(rng) % 3), static_cast<uint8_t>(1 + byte(rng) % 12),
                            static_cast<uint8_t>(1 + byte(rng) % 28), static_cast<uint8_t>(byte(rng) % 24),
                            static_cast<uint8_t>(byte(rng) % 3), 0});
        }
    }
    // Sorting the raw images removes the order from the comparison. Equal lists before and after
    // then mean that the sort only moved records, without losing, doubling or altering one.
    auto bytesOf = [](const std::vector<TripRecord>& v) {
        std::vector<std::array<uint8_t, 19>> out;
        for (const TripRecord& r : v) out.push_back(r.Bytes());
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto before = bytesOf(records);

    SortRecordsByTime(records.data(), records.size());

    for (std::size_t i = 1; i < records.size(); ++i) {
        ASSERT_LE(RecordTimeKey(records[i - 1]), RecordTimeKey(records[i])) << "at " << i;
    }
    EXPECT_EQ(bytesOf(records), before);
}

}  // namespace
}  // namespace lumvik
