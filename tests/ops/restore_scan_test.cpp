// The restore's scan for earlier records and its trimming to whole trips.

#include <gtest/gtest.h>

#include "tests/ops/ops_support.h"
#include "triplog/restore.h"

namespace lumvik::ops_test {
namespace {

// Checks the two steps that decide which leftover records a restore may bring back. The scan walks
// forward from a given slot and counts records until an erased slot, a disallowed step back in
// time, an uncorrectable future date or the end of the array. The trimming narrows a range so that
// it begins with a start point and loses a start or special point without trip meter at its end.
// Tables pair record sequences with expected results, and a separate test covers local time and
// date correction.
const Time k10{2024, 3, 5, 10, 0, 0};

TripRecord At(Time t, uint8_t flags = kSpecial, float tripMeter = 5.0f)
{
    return Point(flags, 59.0f, 18.0f, tripMeter, t);
}

RestoreScan Scan(std::vector<TripRecord>& records, std::size_t scanStart)
{
    DateAdjustment adjustment;
    // The clock is fixed so that what counts as a future date does not depend on the day the test
    // runs.
    return ScanForEarlierRecords(records.data(), records.size(), scanStart, adjustment, FixedClock(kRigNow));
}

struct ScanCase {
    const char* name;
    std::vector<TripRecord> records;
    std::size_t scanStart;
    std::size_t found;
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class RestoreScanCases : public ::testing::TestWithParam<ScanCase> {};

TEST_P(RestoreScanCases, CountsTheAcceptedRecords)
{
    EnvGuard utc("TZ", "UTC");
    // A copy, because the scan needs writable records to correct dates in, while GetParam returns
    // a const reference.
    ScanCase c = GetParam();
    EXPECT_EQ(Scan(c.records, c.scanStart).foundCount, c.found);
}

// A step back in time is accepted when it equals the time two records earlier: 10:00, 10:05, 10:00
// counts 3. That reference moves along with the scan, so after 10:00, 10:05, 10:10 a return to
// 10:00 is held against 10:05 and ends it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreScanCases,
    ::testing::Values(
        ScanCase{"NonDecreasingTimesUntilAnErasedSlot", {At(k10), At(k10), At(k10.Plus(60)), Erased(), At(k10.Plus(90))}, 0, 3},
        ScanCase{"BeginsAtTheScanStart", {At(k10.Plus(600)), At(k10), At(k10.Plus(60)), Erased()}, 1, 2},
        ScanCase{"AnEarlierTimeEndsTheScan", {At(k10), At(k10.Plus(300)), At(k10.Plus(180)), At(k10.Plus(900))}, 0, 2},
        ScanCase{"AnEarlierTimeEqualToTheOneTwoStepsBackIsAccepted",
                 {At(k10), At(k10.Plus(300)), At(k10), At(k10.Plus(-3600))}, 0, 3},
        ScanCase{"TheTwoStepsBackTimeMovesOn", {At(k10), At(k10.Plus(300)), At(k10.Plus(600)), At(k10)}, 0, 3},
        ScanCase{"AnErasedFirstSlotFindsNothing", {At(k10), Erased(), At(k10.Plus(60))}, 1, 0},
        ScanCase{"EndsAtTheLastSlot", {At(k10), At(k10.Plus(1)), At(k10.Plus(2))}, 0, 3},
        ScanCase{"AStartAtTheEndFindsNothing", {At(k10), At(k10.Plus(1))}, 2, 0},
        ScanCase{"AStartBeyondTheEndFindsNothing", {At(k10), At(k10.Plus(1))}, 7, 0},
        ScanCase{"AFutureDateThatCannotBeCorrectedEndsTheScan", {At(k10), At({2026, 1, 1, 0, 0, 0})}, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RestoreScan, GivesTheSpanInLocalTimeAndCorrectsDatesInPlace)
{
    EnvGuard stockholm("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    // Ten minutes after k10 plus 1024 weeks (7168 days) lands in October 2043. The correction
    // takes the weeks off again, leaving 10:10 UTC, which is 11:10 in Swedish winter time.
    const Time ahead = k10.Plus(600 + kRolloverDays * 86400);
    std::vector<TripRecord> records{At(k10), At(ahead), Erased()};
    const RestoreScan scan = Scan(records, 0);
    ASSERT_EQ(scan.foundCount, 2u);
    EXPECT_EQ(scan.firstTime, Time({2024, 3, 5, 11, 0, 0}).DayCount());
    EXPECT_EQ(scan.lastTime, Time({2024, 3, 5, 11, 10, 0}).DayCount());
    EXPECT_TRUE(SameBytes(records[1], At(k10.Plus(600))));
}

struct TrimCase {
    const char* name;
    std::vector<TripRecord> records;
    std::size_t keptFirst;
    std::size_t keptCount;
};

void PrintTo(const TrimCase& c, std::ostream* os) { *os << c.name; }

class RestoreTrimCases : public ::testing::TestWithParam<TrimCase> {};

TEST_P(RestoreTrimCases, KeepsWholeTrips)
{
    const TrimCase& c = GetParam();
    // No case expects 99, so a call that leaves count unwritten fails even where nothing is kept.
    std::size_t first = 99;
    std::size_t count = 99;
    // The range starts at slot 1, yet first comes back as an index into the whole array: the first
    // case keeps slots 2 to 4, hence 2 and 3.
    const bool any = TrimRestoredRange(c.records.data(), 1, c.records.size() - 1, first, count);
    EXPECT_EQ(any, c.keptCount != 0);
    EXPECT_EQ(count, c.keptCount);
    if (c.keptCount != 0) {
        EXPECT_EQ(first, c.keptFirst);
    }
}

// Slot 0 lies before the scan start and is never looked at.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreTrimCases,
    ::testing::Values(
        TrimCase{"LeadingEndAndTrailingStartAreDropped",
                 {At(k10, kStart, 0), At(k10, kEnd, 10), At(k10, kStart, 0), At(k10, kSpecial, 5), At(k10, kEnd, 10),
                  At(k10, kStart, 0)},
                 2, 3},
        TrimCase{"ATrailingSpecialWithTripMeterStays", {At(k10, kEnd), At(k10, kStart, 0), At(k10, kSpecial, 5)}, 1, 2},
        TrimCase{"ATrailingSpecialWithoutTripMeterIsDropped",
                 {At(k10, kEnd), At(k10, kStart, 0), At(k10, kEnd, 7), At(k10, kSpecial, 0)}, 1, 2},
        TrimCase{"ATrailingEndWithoutTripMeterStays", {At(k10, kEnd), At(k10, kStart, 0), At(k10, kEnd, 0)}, 1, 2},
        TrimCase{"ALoneStartWithTripMeterStays", {At(k10, kEnd), At(k10, kStart, 3)}, 1, 1},
        TrimCase{"OnlyStartsWithoutTripMeterLeaveNothing", {At(k10, kEnd), At(k10, kStart, 0), At(k10, kStart, 0)}, 0, 0},
        TrimCase{"NoStartLeavesNothing", {At(k10, kEnd), At(k10, kSpecial, 4), At(k10, kEnd, 9)}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumvik::ops_test
