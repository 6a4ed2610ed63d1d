// The repair's check phase on records in memory: which lines it reports, in
// which order and with which values, and which records it keeps.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/ops/ops_support.h"
#include "triplog/repair.h"

namespace lumvik::ops_test {
namespace {

// The locale supplies the decimal comma in the expected lines, as in 300,0 or 2,22km. It is passed
// separately from the language of the catalogue.
const QLocale kSwedish(QLocale::Swedish, QLocale::Sweden);

// Positions around 59° N, 18° E; 0.01° of latitude is about 1.1 km.
constexpr float kLat = 59.0f;
constexpr float kLon = 18.0f;
const Time kMorning{2024, 3, 5, 8, 0, 0};

// What one check run leaves behind, gathered so that a test can compare lines, findings and
// records with each other.
struct CheckRun {
    // The checks sort and correct this array in place, so a position here can hold another record,
    // or a changed one, than the same position in the input.
    std::vector<TripRecord> working;  // as the checks left it
    std::vector<TripRecord> output;
    QStringList lines;
    RepairCheckResult result;
    DateAdjustment adjustment;
    std::vector<CheckFindingAt> findings;  // one for each line, in order
};

// Runs the checks on a copy of the records, taken by value because they are changed in place, and
// collects lines and findings through the two callbacks in the order they arrive.
CheckRun Check(std::vector<TripRecord> records, RepairOptions options = {}, const QLocale& locale = kSwedish,
               Language language = Language::Swedish)
{
    // A fixed time zone and the fixed clock below keep date results the same on any host.
    EnvGuard utc("TZ", "UTC");
    const Catalogue catalogue(language);
    CheckRun run;
    // The checks write through a raw pointer and cannot grow the vector, so it gets a slot for
    // each input record first. A log that passes whole then still fits.
    run.output.resize(records.size());
    const RepairCheckEnvironment env{catalogue, locale, FixedClock(kRigNow), run.adjustment};
    run.result = RepairInMemory(records.data(), records.size(), options, env, run.output.data(),
                                [&](const QString& line) { run.lines.push_back(line); },
                                [&](const CheckFindingAt& f) { run.findings.push_back(f); });
    // Cuts the unused tail. Otherwise zeroed records would follow the kept ones and RecordsEqual
    // would fail on the size alone.
    run.output.resize(run.result.kept);
    // The move has to come after the checks, which work through records.data(); from here on the
    // changed array belongs to the result.
    run.working = std::move(records);
    return run;
}

// Copies the records at the given positions in the order given. The positions are not checked, so
// they must lie inside the source.
std::vector<TripRecord> Pick(const std::vector<TripRecord>& from, std::initializer_list<int> indices)
{
    std::vector<TripRecord> out;
    for (int i : indices)
        out.push_back(from[static_cast<std::size_t>(i)]);
    return out;
}

// A start point and an end point `metres` further on the trip meter,
// `seconds` later and 0.005° (about 560 m) north.
std::vector<TripRecord> Trip(Time start, float metres, int seconds)
{
    // The start meter is 0, so the end meter is the distance driven: 5000 m in 600 s gives 30
    // km/h. Even a trip of 50 m passes the straight-line check, as 560 - 50 = 510 m stays below
    // the 800 m allowed.
    return {Point(kStart, kLat, kLon, 0.0f, start), Point(kEnd, kLat + 0.005f, kLon, metres, start.Plus(seconds))};
}

std::vector<TripRecord> Join(std::initializer_list<std::vector<TripRecord>> parts)
{
    std::vector<TripRecord> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// One row of the table: a log, the options, the exact lines expected and the records that should
// survive.
struct CheckCase {
    const char* name;
    std::vector<TripRecord> records;
    // The rows fill this by position: lowest speed in km/h, shortest distance in metres, highest
    // speed in km/h, and last the false that leaves the log unsorted. Empty braces take the
    // defaults.
    RepairOptions options;
    QStringList lines;
    std::vector<int> kept;  // positions in the working array after the checks
};

// GoogleTest finds this overload by argument lookup and prints the case name in a failure, not the
// bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class RepairChecks : public ::testing::TestWithParam<CheckCase> {};

// Lines, findings and the error count must agree in number, so a warning counts as an error here
// even when its record is kept.
TEST_P(RepairChecks, ReportsAndKeeps)
{
    const CheckCase& c = GetParam();
    const CheckRun run = Check(c.records, c.options);
    EXPECT_EQ(run.lines, c.lines);
    EXPECT_EQ(run.result.errorCount, static_cast<std::size_t>(run.lines.size()));
    EXPECT_EQ(run.findings.size(), static_cast<std::size_t>(run.lines.size()));
    std::vector<TripRecord> expected;
    // The expected records come from the working array, not from the case, so a record that the
    // checks corrected is compared in its corrected form.
    for (int i : c.kept)
        expected.push_back(run.working[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(RecordsEqual(expected, run.output));
}

const Time k0800 = kMorning;
// An hour after the first start leaves room for a 600 s trip to end before the next one begins,
// which the order check demands.
const Time k0900 = kMorning.Plus(3600);

// Speeds follow from metres and seconds: 5000 m in 60 s is 300 km/h, 1000 m in 100 s is 36, which
// passes a lowest speed of 36 and fails one of 37. In the last case the end at 5100 m follows a
// special at 5000 m, so its distance is 100 m and too short, while its time runs 1200 s from the
// start, giving 0,3 km/h. The lambda at the end turns the case names into test names, so they must
// be unique and hold letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RepairChecks,
    ::testing::Values(
        CheckCase{"CleanLogReportsNothingAndKeepsAll",
                  Join({Trip(k0800, 5000, 600),
                        {Point(kStart, kLat, kLon, 0, k0900), Point(kSpecial, kLat + 0.01f, kLon, 2000, k0900.Plus(300)),
                         Point(kEnd, kLat + 0.02f, kLon, 6000, k0900.Plus(720))}}),
                  {}, {}, {0, 1, 2, 3, 4}},
        CheckCase{"DistanceEqualToTheShortestAllowedFailsOneMetreMorePasses",
                  Join({Trip(k0800, 100, 20), Trip(k0900, 101, 20)}), {},
                  {"Allt för kort körsträcka, index 1"}, {2, 3}},
        CheckCase{"StartTripMeterNotZeroGivesTwoLinesAndSkipsTheTrip",
                  {Point(kStart, kLat, kLon, 0.5f, k0800), Point(kEnd, kLat, kLon, 5000, k0800.Plus(600))}, {},
                  {"Trippmätare (startpunkt) är inte noll, index: 0", "Ogiltig körsträcka, på startpunkt, index: 0",
                   "Hoppar över oväntad slutpunkt, index 1"},
                  {}},
        CheckCase{"NegativeZeroTripMeterCountsAsZero",
                  {Point(kStart, kLat, kLon, -0.0f, k0800), Point(kEnd, kLat, kLon, 5000, k0800.Plus(600))}, {}, {},
                  {0, 1}},
        CheckCase{"InvalidStartPositionAndDateAreReportedInOrder",
                  {Point(kStart, 0.5f, 0.5f, 0, {2024, 2, 30, 8, 0, 0}), Point(kEnd, kLat, kLon, 5000, k0800)}, {},
                  {"Ogiltiga koordinater, på startpunkt, index: 0", "Ogiltigt datum/tid, på startpunkt, index: 0",
                   "Hoppar över oväntad slutpunkt, index 1"},
                  {}},
        CheckCase{"StartBeforeThePreviousTripsEndIsRejected",
                  Join({Trip(k0800, 5000, 600), Trip(k0800.Plus(300), 5000, 600)}), {},
                  {"Tidstämpel på startpunkten ligger före föregående slutpunkt, index: 2",
                   "Ogiltigt datum/tid, på startpunkt, index: 2", "Hoppar över oväntad slutpunkt, index 3"},
                  {0, 1}},
        CheckCase{"TwoPassingEndPointsAreBothKeptTheSecondWithAWarning",
                  Join({Trip(k0800, 5000, 600), {Point(kEnd, kLat + 0.01f, kLon, 9000, k0800.Plus(1200))}}), {},
                  {"Varning: Slutpunkt efterföljs av ytterligare slutpunkt, index: 2"}, {0, 1, 2}},
        CheckCase{"AfterAFailedPointLaterPassingPointsAreKeptWithoutTheStart",
                  Join({Trip(k0800, 50, 10), {Point(kEnd, kLat + 0.01f, kLon, 5000, k0800.Plus(600))}}), {},
                  {"Allt för kort körsträcka, index 1",
                   "Varning: Slutpunkt efterföljs av ytterligare slutpunkt, index: 2"},
                  {2}},
        CheckCase{"EndAtTheStartTimeHasSpeedZero", Trip(k0800, 500, 0), {},
                  {"Otillåten medelhastighet (0,0), index: 1"}, {}},
        CheckCase{"EndAtTheStartTimePassesWithLowestSpeedZero", Trip(k0800, 500, 0), {0, 100, 200, false}, {},
                  {0, 1}},
        CheckCase{"TooFastIsReportedWithTheSpeed", Trip(k0800, 5000, 60), {},
                  {"Otillåten medelhastighet (300,0), index: 1"}, {}},
        CheckCase{"LowestSpeedIsIncluded", Trip(k0800, 1000, 100), {36, 100, 200, false}, {}, {0, 1}},
        CheckCase{"BelowTheLowestSpeed", Trip(k0800, 1000, 100), {37, 100, 200, false},
                  {"Otillåten medelhastighet (36,0), index: 1"}, {}},
        CheckCase{"EndBeforeItsStart", Trip(k0800, 5000, -600), {},
                  {"Slutpunktens tidpunkt ligger före Startpunkten, index 1",
                   // hyphen-minus, not the Swedish locale's U+2212
                   "Otillåten medelhastighet (-30,0), index: 1"},
                  {}},
        CheckCase{"InvalidFollowingPointsAreReportedAndPassedOver",
                  {Point(kStart, kLat, kLon, 0, k0800),
                   Point(kEnd, std::numeric_limits<float>::quiet_NaN(), kLon, 1000, k0800.Plus(100)),
                   Point(kEnd, kLat, kLon, -3.0f, k0800.Plus(200)), Point(kEnd, kLat, kLon, 1000, {2024, 13, 1, 8, 5, 0}),
                   Point(kEnd, kLat + 0.005f, kLon, 5000, k0800.Plus(600))},
                  {},
                  {"Ogiltiga koordinater, på slutpunkt, index: 1", "Ogiltig körsträcka, på slutpunkt, index: 2",
                   "Ogiltigt datum/tid, på slutpunkt, index: 3"},
                  {0, 4}},
        CheckCase{"StartWithoutAFollowingPoint",
                  {Point(kStart, kLat, kLon, 0, k0800), Point(kStart, kLat, kLon, 0, k0900),
                   Point(kEnd, kLat, kLon, 5000, k0900.Plus(600))},
                  {}, {"Varning: Ingen slutpunkt efterföljs startpunkt, index: 1"}, {1, 2}},
        CheckCase{"StartAtTheEndOfTheLog", {Point(kStart, kLat, kLon, 0, k0800)}, {},
                  {"Varning: Ingen slutpunkt efterföljs startpunkt, index: 1"}, {}},
        CheckCase{"PointAfterASpecialIsMeasuredFromItButTimedFromTheStart",
                  {Point(kStart, kLat, kLon, 0, k0800), Point(kSpecial, kLat + 0.04f, kLon, 5000, k0800.Plus(600)),
                   Point(kEnd, kLat + 0.04f, kLon, 5100, k0800.Plus(1200))},
                  {},
                  {"Allt för kort körsträcka, index 2", "Otillåten medelhastighet (0,3), index: 2"},
                  {0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RepairChecksFindings, NameTheRecordTheyConcernAndTheLimitASpeedBreaks)
{
    const Time noon = k0800.Plus(4 * 3600);
    // The parts run in time order at 8, 9, 11 and 12 o'clock, so no finding about order mixes in.
    // The first start is followed directly by another start, which leaves it without an end.
    const CheckRun run = Check(Join({{Point(kStart, kLat, kLon, 0, k0800)},  // 0: no point follows
                                     Trip(k0900, 1000, 3600),                // 1-2: 1 km/h
                                     Trip(k0800.Plus(3 * 3600), 5000, 60),   // 3-4: 300 km/h
                                     {Point(kSpecial, kLat, kLon, 900, noon),  // 5: made a start point
                                      Point(kEnd, kLat + 0.005f, kLon, 5000, noon.Plus(600))}}));
    std::vector<std::string> found;
    // Each finding becomes its name and record number, with a mark when it drops no record. The
    // numbers can differ from those in the lines: the lone start is record 0 but its line says 1,
    // and the special is record 5 but its line says 4.
    for (const CheckFindingAt& f : run.findings)
        found.push_back(std::string(CheckFindingName(f.finding)) + " @" + std::to_string(f.record) +
                        (FindingDropsRecords(f.finding) ? "" : " (notice)"));
    EXPECT_EQ(found, (std::vector<std::string>{"no end point @0", "speed too low @2", "speed too high @4",
                                               "special point made start @5 (notice)"}));
    // The lines name the indexes they always named.
    EXPECT_EQ(run.lines, (QStringList{"Varning: Ingen slutpunkt efterföljs startpunkt, index: 1",
                                      "Otillåten medelhastighet (1,0), index: 2",
                                      "Otillåten medelhastighet (300,0), index: 4",
                                      "Justerar ogiltig specialpunkt till startpunkt, index: 4"}));
}

TEST(RepairChecksDistance, StraightLineMayExceedTheTripMeterBy800MetresButNotMore)
{
    // 0.02° of latitude is about 2224 m, so a trip meter of straight - 800 reads about 1424 m.
    // Both figures show up in the line below as 2,22km and 1,42km.
    const float north = kLat + 0.02f;
    const float straight = GreatCircleDistance(kLat, kLon, north, kLon);
    ASSERT_GT(straight, 2000.0f);  // the subtractions below are exact at this size
    const auto trip = [&](Time t, float metres) {
        return std::vector<TripRecord>{Point(kStart, kLat, kLon, 0, t), Point(kEnd, north, kLon, metres, t.Plus(300))};
    };
    // The two trips differ by half a metre on the meter: a gap of exactly 800 m passes, one of
    // 800.5 m is reported at its end point, record 3.
    const CheckRun run = Check(Join({trip(k0800, straight - 800.0f), trip(k0900, straight - 800.5f)}));
    EXPECT_EQ(run.lines, QStringList{"Avståndet mellan start och slutpunkt (2,22km) är längre än körsträckan (1,42km), index 3"});
    EXPECT_TRUE(RecordsEqual(Pick(run.working, {0, 1}), run.output));

    // The same line in English, with the C locale's decimal point.
    const CheckRun english = Check(trip(k0800, straight - 800.5f), {}, QLocale::c(), Language::English);
    // The failing trip is alone in this log, so its end point has index 1 where the Swedish line
    // said 3.
    EXPECT_EQ(english.lines,
              QStringList{"straight distance between start and endpoint (2.22km) is longer than travel distance ( 1.42km), index1"});
}

TEST(RepairChecksSpecialAfterEnd, BecomesAStartPointWithTheEndsIndex)
{
    // The flags 0xAC carry the special code C in the low nibble and A in the high one, so the test
    // can tell a replaced nibble from a replaced byte.
    std::vector<TripRecord> records = Join({Trip(k0800, 5000, 600),
                                            {Point(0xAC, kLat, kLon, 7000, k0900),
                                             Point(kEnd, kLat + 0.005f, kLon, 3000, k0900.Plus(600))}});
    const CheckRun run = Check(records);
    // The line names the end point before the special, index 1, while the record that changes is
    // number 2.
    EXPECT_EQ(run.lines, QStringList{"Justerar ogiltig specialpunkt till startpunkt, index: 1"});
    const TripRecord& changed = run.working[2];
    EXPECT_EQ(changed.pointFlags, 0xA5);  // start code 5, high nibble kept
    // A start point must read zero, so the 7000 m are cleared along with the code. The following
    // end at 3000 m then counts as a 3000 m trip in 600 s, 18 km/h, and passes.
    EXPECT_EQ(changed.tripMeter(), 0.0f);
    EXPECT_TRUE(RecordsEqual(Pick(run.working, {0, 1, 2, 3}), run.output));
}

TEST(RepairChecksDates, DatesAWeekCounterRolloverAheadAreCorrectedReportedAndKept)
{
    const Time start{2024, 3, 5, 8, 0, 0};
    const Time end = start.Plus(600);
    // 1024 weeks are 7168 days, or 619,315,200 seconds, which still fits the int that Plus takes.
    const Time startAhead = start.Plus(kRolloverDays * 86400);
    const Time endAhead = end.Plus(kRolloverDays * 86400);
    ASSERT_EQ(startAhead.year, 2043);

    const CheckRun run = Check({Point(kStart, kLat, kLon, 0, startAhead), Point(kEnd, kLat, kLon, 5000, endAhead)});
    // A corrected date gives a line for each point but costs no record; both are kept below.
    EXPECT_EQ(run.lines, (QStringList{"Justerat startdatum från 2043-10-20 till 2024-03-05",
                                      "Justerat slutdatum från 2043-10-20 till 2024-03-05"}));
    // The comparison is with records built from the true dates, not with the working array, so it
    // proves that the corrected time was stored in the record byte for byte.
    EXPECT_TRUE(RecordsEqual({Point(kStart, kLat, kLon, 0, start), Point(kEnd, kLat, kLon, 5000, end)}, run.output));
}

TEST(RepairChecksDates, AFutureDateThatCannotBeCorrectedIsInvalid)
{
    // 1024 weeks back from 2026 lands before 2008.
    const CheckRun run = Check(Trip({2026, 1, 1, 8, 0, 0}, 5000, 600));
    // Going back 7168 days from 2026-01-01 gives 2006-05-18, so no correction is reported and the
    // start fails. Its end point is then skipped as unexpected without a date line of its own.
    EXPECT_EQ(run.lines, (QStringList{"Ogiltigt datum/tid, på startpunkt, index: 0",
                                      "Hoppar över oväntad slutpunkt, index 1"}));
    EXPECT_TRUE(run.output.empty());
}

TEST(RepairChecksWholeMemory, SortsByTimeAndErasedSlotsFollowTheLastEndPoint)
{
    const std::vector<TripRecord> records =
        Join({Trip(k0900, 5000, 600), {Erased(), Erased(), Erased()}, Trip(k0800, 4000, 600)});
    RepairOptions options;
    // This sorts the array by time before the checks. Erased slots, filled with 0xFF, end up last,
    // at 4 to 6 behind the two trips.
    options.wholeMemory = true;
    const CheckRun run = Check(records, options);
    // The first erased slot comes right after an end point, so it is turned into a start and then
    // fails on position and date. With no valid start open, the next two slots are passed over as
    // unexpected end points.
    EXPECT_EQ(run.lines, (QStringList{"Justerar ogiltig specialpunkt till startpunkt, index: 3",
                                      "Ogiltiga koordinater, på startpunkt, index: 4",
                                      "Ogiltigt datum/tid, på startpunkt, index: 4",
                                      "Hoppar över oväntad slutpunkt, index 5", "Hoppar över oväntad slutpunkt, index 6"}));
    EXPECT_TRUE(RecordsEqual(Join({Trip(k0800, 4000, 600), Trip(k0900, 5000, 600)}), run.output));
    // Low nibble F became the start code 5 and the high nibble stayed, so 0xFF reads 0xF5 although
    // the record was not kept.
    EXPECT_EQ(run.working[4].pointFlags, 0xF5);
    EXPECT_EQ(run.working[4].tripMeter(), 0.0f);
}

TEST(RepairChecksWholeMemory, WithoutTheOptionTheOrderIsKept)
{
    const CheckRun run = Check(Join({Trip(k0900, 5000, 600), Trip(k0800, 4000, 600)}));
    // The second trip starts at 08:00, before the first one ends at 09:10. In the order stored
    // that rejects it; the sorting run above keeps the same two trips.
    EXPECT_EQ(run.lines, (QStringList{"Tidstämpel på startpunkten ligger före föregående slutpunkt, index: 2",
                                      "Ogiltigt datum/tid, på startpunkt, index: 2",
                                      "Hoppar över oväntad slutpunkt, index 3"}));
}

}  // namespace
}  // namespace lumvik::ops_test
