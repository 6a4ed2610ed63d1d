// Whole repairs against a virtual unit: the report, what is written back and
// in which split, and what is left alone.

#include <gtest/gtest.h>

#include <sstream>

#include "sim/sample_triplog.h"
#include "tests/ops/ops_support.h"
#include "journal/export.h"
#include "triplog/repair.h"

namespace lumvik::ops_test {
namespace {

const QLocale kSwedish(QLocale::Swedish, QLocale::Sweden);
constexpr float kLat = 59.0f;
constexpr float kLon = 18.0f;
const Time kDay{2024, 3, 5, 0, 0, 0};

// The seconds are added to the full hour, so Hour(13, 1200) is 13:20.
Time Hour(int h, int seconds = 0) { return kDay.Plus(h * 3600 + seconds); }

// The last argument sets the straight-line distance: 0.005° is about 560 m, and the 0.02° used for
// the length checks about 2.2 km.
std::vector<TripRecord> Trip(int hour, float metres, int seconds, float north = 0.005f)
{
    return {Point(kStart, kLat, kLon, 0, Hour(hour)), Point(kEnd, kLat + north, kLon, metres, Hour(hour, seconds))};
}

// The order of the calls fixes the record numbers that the expected lines name. The part must not
// be the log itself, since inserting a vector's own range into it is undefined.
void Append(std::vector<TripRecord>& log, const std::vector<TripRecord>& part)
{
    log.insert(log.end(), part.begin(), part.end());
}

std::vector<TripRecord> Pick(const std::vector<TripRecord>& from, std::initializer_list<int> indices)
{
    std::vector<TripRecord> out;
    for (int i : indices)
        out.push_back(from[static_cast<std::size_t>(i)]);
    return out;
}

// The reported count includes the current point, so callers pass the stored records plus one. The
// start address is written out, which ties this to units whose area begins at 0x1000.
QStringList Preamble(int recordsPlusCurrent, int areaCount)
{
    return {kConnected, "Antal poster med körjournaldata: " + QString::number(recordsPlusCurrent),
            "Start adress för Loggerdata: 001000h",
            "Reserverat utrymme för körjournal (antal poster): " + QString::number(areaCount)};
}

TEST(Repair, WritesTheKeptRecordsBackInTheSplitTheyWereReadAndASecondRunFindsNothing)
{
    EnvGuard utc("TZ", "UTC");
    const float straight = GreatCircleDistance(kLat, kLon, kLat + 0.02f, kLon);
    // 15:00 on the test day moved 1024 weeks on, to 2043-10-20; the repair should bring it back to
    // 2024-03-05.
    const Time ahead = Hour(15).Plus(kRolloverDays * 86400);

    std::vector<TripRecord> log;
    Append(log, Trip(8, 5000, 600));                     // 0-1 clean
    Append(log, Trip(9, 100, 20));                       // 2-3 exactly the shortest distance
    Append(log, {Point(kStart, kLat, kLon, 0.5f, Hour(10)),  // 4-5 start trip meter not zero
                 Point(kEnd, kLat, kLon, 5000, Hour(10, 600))});
    Append(log, Trip(11, straight - 800.0f, 300, 0.02f));  // 6-7 straight line 800 m longer: passes
    Append(log, Trip(12, straight - 800.5f, 300, 0.02f));  // 8-9 800.5 m longer: fails
    Append(log, {Point(kStart, kLat, kLon, 0, Hour(13)),     // 10-13 a special after an end
                 Point(kEnd, kLat + 0.005f, kLon, 5000, Hour(13, 600)),
                 Point(kSpecial, kLat + 0.005f, kLon, 5000, Hour(13, 1200)),
                 Point(kEnd, kLat + 0.01f, kLon, 4000, Hour(13, 1800))});
    Append(log, {Point(kStart, kLat, kLon, 0, ahead),        // 14-15 dated 1024 weeks ahead
                 Point(kEnd, kLat + 0.005f, kLon, 5000, ahead.Plus(600))});
    Append(log, Trip(16, 5000, 600));  // 16, and 17 as the current point
    const TripRecord current = AsCurrentPoint(log.back());
    // The last record is kept in the log with its current-point flags, so the list built from it
    // below matches what a read of the unit gives.
    log.back() = current;
    // The final record lives in the EEPROM and not in the flash area: 17 stored records and the
    // current point make the 18 that the preamble reports.
    std::vector<TripRecord> flash(log.begin(), log.end() - 1);

    InProcessRig rig(UnitWithLog(flash, static_cast<uint16_t>(flash.size()), current), kSwedish);
    EXPECT_EQ(RunRepair(rig.Context(), {}), Ending::Completed);

    // The eight findings are one line for index 3, two for 4, and one each for 5, 9 and 11, plus
    // the two date corrections, which count as errors although nothing is dropped.
    QStringList expected = Preamble(18, 2000);
    expected << "Allt för kort körsträcka, index 3"
             << "Trippmätare (startpunkt) är inte noll, index: 4"
             << "Ogiltig körsträcka, på startpunkt, index: 4"
             << "Hoppar över oväntad slutpunkt, index 5"
             << "Avståndet mellan start och slutpunkt (2,22km) är längre än körsträckan (1,42km), index 9"
             << "Justerar ogiltig specialpunkt till startpunkt, index: 11"
             << "Justerat startdatum från 2043-10-20 till 2024-03-05"
             << "Justerat slutdatum från 2043-10-20 till 2024-03-05"
             << "Antal fel funna: 8"
             << "Återställer körjournal..."
             << "Klart!";
    EXPECT_EQ(rig.ui.lines, expected);
    EXPECT_FALSE(rig.device->isConnected());

    std::vector<TripRecord> kept = log;
    // The special at 12 had flags 0x0C; the start code 5 replaces the low nibble, and its trip
    // meter of 5000 m goes to zero with it.
    kept[12].pointFlags = 0x05;
    kept[12].setTripMeter(0.0f);
    kept[14] = Point(kStart, kLat, kLon, 0, Hour(15));
    kept[15] = Point(kEnd, kLat + 0.005f, kLon, 5000, Hour(15, 600));
    // Three failed trips, 2-3, 4-5 and 8-9, leave 12 of the 18 records.
    kept = Pick(kept, {0, 1, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17});

    const sim::UnitState after = rig.State();
    EXPECT_TRUE(sim::EepromChecksAgree(after.eeprom));
    // The last kept record goes back as the current point, which leaves 11 of the 12 for the
    // stored count.
    EXPECT_EQ(StoredCount(after), 11);
    EXPECT_TRUE(RecordsEqual(kept, StoredLog(after)));
    // Only the kept records are programmed; the slots after them keep theirs.
    EXPECT_TRUE(RecordsEqual(Pick(flash, {11, 12, 13, 14, 15, 16}), FlashRecords(after, 11, 6)));

    // Clearing the command log first makes the letters checked below come from the second run
    // alone.
    rig.unit->ClearLog();
    EXPECT_EQ(RunRepair(rig.Context(), {}), Ending::Completed);
    QStringList clean = Preamble(12, 2000);
    clean << "Inga fel funna!"
          << "Klart!";
    EXPECT_EQ(rig.ui.lines, clean);
    // A run that finds no errors must not send the commands d or f; the unchanged EEPROM below
    // backs this up.
    EXPECT_EQ(HeardLetters(*rig.unit).find_first_of("df"), std::string::npos) << HeardLetters(*rig.unit);
    EXPECT_EQ(rig.State().eeprom, after.eeprom);
}

TEST(Repair, WholeMemorySearchTakesRecordsBeyondTheCountAndSortsThem)
{
    EnvGuard utc("TZ", "UTC");
    std::vector<TripRecord> area;
    Append(area, Trip(9, 5000, 600));                                         // 0-1 stored
    area.push_back(Point(kEnd, kLat + 0.01f, kLon, 9000, Hour(9, 1200)));      // 2 stored, a second end
    area.push_back(Point(kStart, kLat, kLon, 0, Hour(10)));                    // 3 stored
    Append(area, Trip(8, 4000, 600));                                         // 4-5 left by an earlier log
    for (int i = 0; i < 6; ++i)
        area.push_back(Erased());                                             // 6-11
    const TripRecord current = AsCurrentPoint(Point(kEnd, kLat + 0.005f, kLon, 5000, Hour(10, 600)));

    LogLayout layout;
    // The area is exactly as long as the 12 records prepared for it, so the search reads no slot
    // that the test did not set.
    layout.areaCount = 12;
    // The stored count of 4 hides the eight o'clock trip in slots 4 and 5, which a plain repair
    // would not see.
    InProcessRig rig(UnitWithLog(area, 4, current, layout), kSwedish);
    RepairOptions options;
    options.wholeMemory = true;
    EXPECT_EQ(RunRepair(rig.Context(), options), Ending::Completed);

    // Sorted: 8 o'clock trip (0-1), 9 o'clock trip with two ends (2-4),
    // 10 o'clock start and the current point (5-6), the erased slots (7-12).
    QStringList expected = Preamble(5, 12);
    // The current point at index 6 is an end, so the erased slot at 7 is first taken for a special
    // to be turned into a start, then fails as one. With the five skipped slots that makes 1 + 1 +
    // 2 + 5 = 9.
    expected << "Varning: Slutpunkt efterföljs av ytterligare slutpunkt, index: 4"
             << "Justerar ogiltig specialpunkt till startpunkt, index: 6"
             << "Ogiltiga koordinater, på startpunkt, index: 7"
             << "Ogiltigt datum/tid, på startpunkt, index: 7";
    for (int i = 8; i <= 12; ++i)
        expected << "Hoppar över oväntad slutpunkt, index " + QString::number(i);
    expected << "Antal fel funna: 9"
             << "Återställer körjournal..."
             << "Klart!";
    EXPECT_EQ(rig.ui.lines, expected);

    const sim::UnitState after = rig.State();
    // Seven records pass, the last of them being the current point. The count therefore rises from
    // 4 to 6, taking in the trip that lay beyond it.
    EXPECT_EQ(StoredCount(after), 6);
    // The flash now holds the sorted order: the eight o'clock trip from slots 4 and 5 first, then
    // the records that used to come before it.
    EXPECT_TRUE(RecordsEqual(Pick(area, {4, 5, 0, 1, 2, 3}), FlashRecords(after, 0, 6)));
    EXPECT_TRUE(SameBytes(CurrentPoint(after), current));
    EXPECT_TRUE(sim::EepromChecksAgree(after.eeprom));
}

TEST(Repair, WhenNoRecordPassesTheUnitIsLeftAlone)
{
    EnvGuard utc("TZ", "UTC");
    // A start meter of 0.5 m rejects the start, and the current point then has no trip to end, so
    // nothing survives.
    const TripRecord start = Point(kStart, kLat, kLon, 0.5f, Hour(8));
    const TripRecord current = AsCurrentPoint(Point(kEnd, kLat, kLon, 5000, Hour(8, 600)));
    const sim::UnitState before = UnitWithLog({start}, 1, current);
    InProcessRig rig(before, kSwedish);
    // The errors are reported as usual, but the repair ends as stopped and not as completed,
    // because writing an empty result would wipe the log.
    EXPECT_EQ(RunRepair(rig.Context(), {}), Ending::Stopped);

    QStringList expected = Preamble(2, 2000);
    expected << "Trippmätare (startpunkt) är inte noll, index: 0"
             << "Ogiltig körsträcka, på startpunkt, index: 0"
             << "Hoppar över oväntad slutpunkt, index 1"
             << "Antal fel funna: 3"
             << "Inga poster klarade kontrollerna, enheten lämnas oförändrad";
    EXPECT_EQ(rig.ui.lines, expected);
    EXPECT_FALSE(rig.device->isConnected());
    EXPECT_EQ(HeardLetters(*rig.unit).find_first_of("df"), std::string::npos);
    EXPECT_EQ(rig.State().eeprom, before.eeprom);
}

TEST(Repair, MoreKeptRecordsThanTheCountCanDescribeAreNotWritten)
{
    EnvGuard utc("TZ", "UTC");
    // A full area of passing trips, 65,540 records, and a current point that
    // passes as a second end point (a warning, so there is something to write).
    constexpr uint32_t kSlots = 65540;
    std::vector<TripRecord> area;
    area.reserve(kSlots);
    const Time first{2016, 1, 1, 0, 0, 0};
    // Each pass adds two records and the slot count is even, so the loop ends at exactly 65,540
    // after 32,770 hourly trips.
    for (uint32_t trip = 0; area.size() < kSlots; ++trip) {
        const Time t = first.Plus(static_cast<int>(trip) * 3600);
        area.push_back(Point(kStart, kLat, kLon, 0, t));
        area.push_back(Point(kEnd, kLat + 0.005f, kLon, 5000, t.Plus(600)));
    }
    // The last trip has number 32,769. The current point comes 20 minutes after its start and so
    // 10 minutes after its end, which makes it a second end point.
    const Time lastStart = first.Plus(static_cast<int>(kSlots / 2 - 1) * 3600);
    const TripRecord current = AsCurrentPoint(Point(kEnd, kLat + 0.01f, kLon, 9000, lastStart.Plus(1200)));
    LogLayout layout;
    layout.areaCount = kSlots;
    // The stored count is 0, so the preamble reports one record; the search of the whole memory is
    // what brings in the others.
    const sim::UnitState before = UnitWithLog(area, 0, current, layout);
    InProcessRig rig(before, kSwedish);
    RepairOptions options;
    options.wholeMemory = true;
    EXPECT_EQ(RunRepair(rig.Context(), options), Ending::Stopped);

    QStringList expected = Preamble(1, static_cast<int>(kSlots));
    // Positions 0 to 65539 belong to the area, so the current point has index 65540 and 65,541
    // records are kept. The 65,540 to be stored exceed 65,535, the highest value of the 16-bit
    // count, and would wrap to 4.
    expected << "Varning: Slutpunkt efterföljs av ytterligare slutpunkt, index: 65540"
             << "Antal fel funna: 1"
             << "För många poster att spara (65541), enheten lämnas oförändrad";
    EXPECT_EQ(rig.ui.lines, expected);
    EXPECT_EQ(HeardLetters(*rig.unit).find_first_of("df"), std::string::npos);
    EXPECT_EQ(rig.State().eeprom, before.eeprom);
}

TEST(Repair, LimitsAskedAtTheChecksReplaceTheFixedOnesAndAreAskedOnceAfterTheRead)
{
    EnvGuard utc("TZ", "UTC");
    // 50 m in 20 s (9 km/h): too short for the fixed 100 m, fine for 10 m.
    std::vector<TripRecord> log = Trip(8, 50, 20);
    Append(log, Trip(9, 5000, 600));
    // The copy has to be taken before the pop below, which removes the record from the part that
    // goes into the flash.
    const TripRecord current = AsCurrentPoint(log.back());
    log.pop_back();
    InProcessRig rig(UnitWithLog(log, static_cast<uint16_t>(log.size()), current), kSwedish);

    int asked = 0;
    std::string heardWhenAsked;
    RepairOptions options;
    options.dryRun = true;
    // The callback holds references to the counter, the string and the rig, so these must outlive
    // every run that uses the options.
    options.limitsAtCheck = [&] {
        ++asked;
        // Keeps the letters heard up to this moment, so that the commands before and after the
        // question can be told apart.
        heardWhenAsked = HeardLetters(*rig.unit);
        return RepairLimits{5, 10, 200};
    };
    EXPECT_EQ(RunRepair(rig.Context(), options), Ending::Completed);
    // Two trips were checked, yet the limits were asked for once.
    EXPECT_EQ(asked, 1);
    // By then the records had been read, and nothing was read after.
    EXPECT_NE(heardWhenAsked.find('e'), std::string::npos) << heardWhenAsked;
    // The command log is not cleared in between, so the letters kept earlier are its beginning and
    // cutting off their length leaves what came after the question.
    EXPECT_EQ(HeardLetters(*rig.unit).substr(heardWhenAsked.size()).find('e'), std::string::npos)
        << HeardLetters(*rig.unit);
    QStringList expected = Preamble(4, 2000);
    expected << "Inga fel funna!"
             << "Klart!";
    EXPECT_EQ(rig.ui.lines, expected);

    // The export's check column asks the same way.
    const auto firstTripVerdict = [&](const RepairOptions& limits) {
        // The verdict is the last field of the first data row, after the header. getline removes
        // the line feed but not the carriage return, hence the "ok\r" expected below.
        std::ostringstream csv;
        EXPECT_EQ(RunExport(rig.Context(), {ExportFormat::Csv, limits, {}}, csv), Ending::Completed);
        std::istringstream rows(csv.str());
        std::string header, first;
        std::getline(rows, header);
        std::getline(rows, first);
        return first.substr(first.rfind(',') + 1);
    };
    EXPECT_EQ(firstTripVerdict(options), "ok\r");
    // The export asked once more, which brings the shared counter from 1 to 2.
    EXPECT_EQ(asked, 2);

    // Without them the fixed limits hold.
    options.limitsAtCheck = {};
    EXPECT_NE(firstTripVerdict(options), "ok\r");
    // The options still ask for a dry run, so this repair reports the 50 m trip against the fixed
    // limit of 100 m without writing.
    EXPECT_EQ(RunRepair(rig.Context(), options), Ending::Completed);
    EXPECT_TRUE(rig.ui.lines.contains("Allt för kort körsträcka, index 1")) << rig.ui.lines.join('\n').toStdString();
}

RepairOptions DryRun()
{
    RepairOptions options;
    options.dryRun = true;
    return options;
}

// The unit as it was: every byte of its memory.
void ExpectUnchanged(const sim::UnitState& before, const sim::UnitState& after)
{
    EXPECT_EQ(after.flash, before.flash);
    EXPECT_EQ(after.eeprom, before.eeprom);
    EXPECT_EQ(after.idBlock, before.idBlock);
}

TEST(RepairDryRun, ReportsTheRepairsLinesUpToTheWriteThenWhatItWouldWriteAndWritesNothing)
{
    EnvGuard utc("TZ", "UTC");
    const sim::UnitState sample = sim::MakeDamagedTripLogSample();
    // Both rigs start from the same sample, so the real run's report can serve as the expected
    // text for the dry one.
    InProcessRig real(sample, kSwedish);
    InProcessRig dry(sample, kSwedish);
    EXPECT_EQ(RunRepair(real.Context(), {}), Ending::Completed);
    EXPECT_EQ(RunRepair(dry.Context(), DryRun()), Ending::Completed);

    // The real repair wrote 50 stored records and the current point.
    EXPECT_EQ(StoredCount(real.State()), 50);
    const qsizetype write = real.ui.lines.indexOf("Återställer körjournal...");
    ASSERT_GT(write, 5) << real.ui.lines.join('\n').toStdString();
    QStringList expected = real.ui.lines.mid(0, write);
    // The 51 records are the 50 stored ones and the current point, matching the count that the
    // real repair left.
    expected << "Provkörning: 51 poster skulle behållas och skrivas, inget skrivs.";
    EXPECT_EQ(dry.ui.lines, expected);

    EXPECT_EQ(HeardLetters(*dry.unit).find_first_of("df"), std::string::npos) << HeardLetters(*dry.unit);
    ExpectUnchanged(sample, dry.State());
    EXPECT_FALSE(dry.device->isConnected());
}

TEST(RepairDryRun, WhereTheRepairWritesNothingItIsTheRepairItself)
{
    EnvGuard utc("TZ", "UTC");
    const TripRecord current = AsCurrentPoint(Point(kEnd, kLat + 0.005f, kLon, 5000, Hour(8, 600)));
    // These are the two ways a repair ends without writing: one log has no errors, the other has
    // no record that passes. The second differs just in the start meter of 0.5 m.
    const std::vector<sim::UnitState> units{
        UnitWithLog({Point(kStart, kLat, kLon, 0, Hour(8))}, 1, current),     // clean
        UnitWithLog({Point(kStart, kLat, kLon, 0.5f, Hour(8))}, 1, current),  // nothing passes
    };
    for (const sim::UnitState& unit : units) {
        InProcessRig real(unit, kSwedish);
        InProcessRig dry(unit, kSwedish);
        const Outcome realResult = RunRepair(real.Context(), {});
        // The outcome is compared with that of the real run and not with a fixed value, since the
        // clean log completes and the other one stops.
        EXPECT_EQ(RunRepair(dry.Context(), DryRun()), realResult);
        EXPECT_EQ(dry.ui.lines, real.ui.lines);
        ExpectUnchanged(unit, dry.State());
    }
}

}  // namespace
}  // namespace lumvik::ops_test
