// Whole restores against a virtual unit.

#include <gtest/gtest.h>

#include "sim/sample_triplog.h"
#include "tests/ops/ops_support.h"

namespace lumvik::ops_test {
namespace {

// Runs restores, and once an erase followed by a restore, on a simulated unit and checks the
// report, the questions and the memory left behind. A test builds a unit state, queues the answers
// in the rig's user interface before the run, and compares the state read afterwards with the one
// it started from. The stored count decides where the search begins and what becomes of the
// current point: with a log present the last kept record replaces it, without one it stays and the
// kept records go to flash. The time zone is set first because reported spans are in local time.
const QLocale kSwedish(QLocale::Swedish, QLocale::Sweden);
const Time kMarch{2024, 3, 5, 8, 0, 0};
// Earlier than kMarch, so the leftovers are older than the log in front of them. They are still
// found, since the scan compares times from its own start slot on and not with the record before
// it.
const Time kFebruary{2024, 2, 1, 7, 0, 0};
const QString kExistingQuestion =
    QStringLiteral("Det finns befintlig körjournaldata, denna kommer att raderas om du fortsätter, vill du fortsätta?");

// The current log: a trip of three records, and a current point.
std::vector<TripRecord> CurrentLog()
{
    // The stored records run from 08:00 to 08:10 UTC. The reported span of the existing log ends
    // later, at 09:10, because it reaches to the current point, 4200 seconds after the start.
    return {Point(kStart, 59.0f, 18.0f, 0, kMarch), Point(kSpecial, 59.0f, 18.0f, 2000, kMarch.Plus(300)),
            Point(kEnd, 59.0f, 18.0f, 3000, kMarch.Plus(600))};
}
const TripRecord kCurrent = AsCurrentPoint(Point(kEnd, 59.1f, 18.1f, 4000, kMarch.Plus(4200)));

// An earlier log's records in the order of the five-slot example: an end
// point, a start point, a special point, an end point, a start point.
std::vector<TripRecord> EarlierRecords()
{
    return {Point(kEnd, 58.0f, 17.0f, 7, kFebruary), Point(kStart, 58.0f, 17.0f, 0, kFebruary.Plus(600)),
            Point(kSpecial, 58.1f, 17.0f, 5.0f, kFebruary.Plus(1200)),
            Point(kEnd, 58.2f, 17.0f, 10.0f, kFebruary.Plus(1800)),
            Point(kStart, 58.2f, 17.0f, 0, kFebruary.Plus(2400))};
}

std::vector<TripRecord> Concat(std::vector<TripRecord> a, const std::vector<TripRecord>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Restore, BringsBackTheEarlierTripsAfterTheCurrentLog)
{
    EnvGuard stockholm("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    // Slots 0 to 2 hold the log, 3 to 7 the leftovers, and the erased slot 8 ends the scan at five
    // found. Trimming drops the end point in slot 3 and the start point with trip meter 0 in slot
    // 7. Of the three left, two go to flash and the last becomes the current point.
    const std::vector<TripRecord> area = Concat(Concat(CurrentLog(), EarlierRecords()), {Erased()});
    LogLayout layout;
    layout.fwMajor = 0;
    layout.fwMinor = 8;
    const sim::UnitState before = UnitWithLog(area, 3, kCurrent, layout);
    InProcessRig rig(before, kSwedish);
    // The first yes accepts the loss of the existing log, the second the restore itself.
    rig.ui.answers = {true, true};
    EXPECT_EQ(RunRestore(rig.Context()), Ending::Completed);

    // The record total includes the current point: three stored records and one current point make
    // 4. Stockholm is one hour ahead of UTC in February and March, so 07:00 UTC is shown as 08:00.
    EXPECT_EQ(rig.ui.lines,
              (QStringList{"Lumvik, Firmware 0.8, ansluten...", "Antal poster med körjournaldata: 4",
                           "Start adress för Loggerdata: 001000h",
                           "Reserverat utrymme för körjournal (antal poster): 2000",
                           "Befintlig körjournal har tidsspan: 2024-03-05 09:00:00 --> 2024-03-05 10:10:00",
                           "Hittat 5st loggposter, med start från index 3",
                           "Tidsspan: 2024-02-01 08:00:00 --> 2024-02-01 08:40:00", "Återställer data...",
                           "Klart!"}));
    ASSERT_EQ(rig.ui.questions.size(), 2u);
    EXPECT_EQ(rig.ui.questions[0].text, kExistingQuestion);
    EXPECT_EQ(rig.ui.questions[1].text, "Vill du återställa denna data på 5 loggposter?");
    for (const Question& q : rig.ui.questions) {
        EXPECT_EQ(q.kind, QuestionKind::Warning);
        EXPECT_FALSE(q.defaultYes);
    }
    EXPECT_FALSE(rig.device->isConnected());

    // Start and special point in slots 0 and 1, the end point as the current
    // point; the slots after the restored records keep their contents.
    const sim::UnitState after = rig.State();
    const std::vector<TripRecord> earlier = EarlierRecords();
    EXPECT_EQ(StoredCount(after), 2);
    EXPECT_TRUE(RecordsEqual({earlier[1], earlier[2]}, FlashRecords(after, 0, 2)));
    EXPECT_TRUE(SameBytes(CurrentPoint(after), AsCurrentPoint(earlier[3])));
    EXPECT_TRUE(RecordsEqual(FlashRecords(before, 2, 7), FlashRecords(after, 2, 7)));
    // The check bytes must agree after the write, as a unit where they do not is refused by later
    // operations.
    EXPECT_TRUE(sim::EepromChecksAgree(after.eeprom));
}

TEST(Restore, WithoutALogEveryKeptRecordGoesToTheFlashAndTheCurrentPointStays)
{
    EnvGuard utc("TZ", "UTC");
    // A stored count of 0 makes the scan begin at slot 0, leaves the current point as the single
    // counted record, and removes the line with the existing log's span from the report.
    const sim::UnitState before = UnitWithLog(Concat(EarlierRecords(), {Erased()}), 0, kCurrent);
    InProcessRig rig(before, kSwedish);
    rig.ui.answers = {true};
    EXPECT_EQ(RunRestore(rig.Context()), Ending::Completed);

    EXPECT_EQ(rig.ui.lines,
              (QStringList{kConnected, "Antal poster med körjournaldata: 1", "Start adress för Loggerdata: 001000h",
                           "Reserverat utrymme för körjournal (antal poster): 2000",
                           "Hittat 5st loggposter, med start från index 0",
                           "Tidsspan: 2024-02-01 07:00:00 --> 2024-02-01 07:40:00", "Återställer data...",
                           "Klart!"}));
    ASSERT_EQ(rig.ui.questions.size(), 1u);  // no log to lose, so no first question
    EXPECT_EQ(rig.ui.questions[0].text, "Vill du återställa denna data på 5 loggposter?");

    // The leading end point goes; the trailing start point stays, since the
    // current point as read ends its trip.
    const sim::UnitState after = rig.State();
    const std::vector<TripRecord> earlier = EarlierRecords();
    EXPECT_EQ(StoredCount(after), 4);
    EXPECT_TRUE(RecordsEqual({earlier[1], earlier[2], earlier[3], earlier[4]}, FlashRecords(after, 0, 4)));
    EXPECT_TRUE(SameBytes(CurrentPoint(after), kCurrent));
}

// True when two records differ at most in a date that `rolled` has 1024
// weeks later than `corrected`.
::testing::AssertionResult SameButForRollover(const TripRecord& rolled, const TripRecord& corrected)
{
    const auto* a = reinterpret_cast<const uint8_t*>(&rolled);
    const auto* b = reinterpret_cast<const uint8_t*>(&corrected);
    if (std::memcmp(a, b, TripRecord::kSize) == 0)
        return ::testing::AssertionSuccess();
    if (std::memcmp(a, b, 12) != 0 || std::memcmp(a + 15, b + 15, 4) != 0)
        return ::testing::AssertionFailure() << Describe(rolled) << " vs " << Describe(corrected);
    // Reached when the records differ in bytes 12 to 14 alone. The difference is signed, so the
    // first argument must be the later one; swapped arguments would give a negative number of days
    // and fail.
    const double days = RecordTimeToUtc(a + 12) - RecordTimeToUtc(b + 12);
    if (days != kRolloverDays)
        return ::testing::AssertionFailure() << "dates " << days << " days apart";
    return ::testing::AssertionSuccess();
}

TEST(Restore, EraseThenRestoreGivesTheWholeJournalBack)
{
    EnvGuard utc("TZ", "UTC");
    const sim::UnitState before = sim::MakeDamagedTripLogSample();
    const uint16_t stored = StoredCount(before);
    InProcessRig rig(before, kSwedish);
    // The erase empties the log, so the restore after it has no existing log to ask about and puts
    // one question, leaving the other answer for the erase.
    rig.ui.answers = {true, true};
    ASSERT_EQ(RunErase(rig.Context(), {}), Ending::Completed);
    ASSERT_EQ(RunRestore(rig.Context()), Ending::Completed);
    // The report holds the lines of both operations, so the line is looked up by its beginning and
    // not by position. With no match, value(0) gives an empty string and the comparison fails
    // without reading out of range.
    EXPECT_EQ(rig.ui.lines.filter("Hittat ").value(0), QString("Hittat %1st loggposter, med start från index 0").arg(stored));

    // Every record and the current point as before the erase; only dates a
    // rollover ahead come back corrected.
    const sim::UnitState after = rig.State();
    // An equal count also shows that trimming dropped nothing. It stops the test on a mismatch
    // because the slot-by-slot comparison below relies on this count.
    ASSERT_EQ(StoredCount(after), stored);
    EXPECT_TRUE(SameBytes(CurrentPoint(after), CurrentPoint(before)));
    const std::vector<TripRecord> was = FlashRecords(before, 0, stored);
    const std::vector<TripRecord> now = FlashRecords(after, 0, stored);
    for (std::size_t i = 0; i < stored; ++i)
        EXPECT_TRUE(SameButForRollover(was[i], now[i])) << "slot " << i;
    // The sample has such dates: the comparison above met them.
    EXPECT_NE(std::memcmp(was.data(), now.data(), stored * TripRecord::kSize), 0);
    EXPECT_TRUE(RecordsEqual(FlashRecords(before, stored, 100), FlashRecords(after, stored, 100)));
}

TEST(Restore, SaysItRestoresRightAfterTheAnswerAlsoWhenNothingIsLeft)
{
    EnvGuard utc("TZ", "UTC");
    // Found records without a start point: trimming leaves none.
    const std::vector<TripRecord> found{Point(kEnd, 58.0f, 17.0f, 7, kFebruary),
                                        Point(kSpecial, 58.0f, 17.0f, 3.0f, kFebruary.Plus(600)), Erased()};
    const sim::UnitState before = UnitWithLog(Concat(CurrentLog(), found), 3, kCurrent);
    InProcessRig rig(before, kSwedish);
    rig.ui.answers = {true, true};
    EXPECT_EQ(RunRestore(rig.Context()), Outcome::Because(Reason::NoData));
    // The first five lines, from the connection to the existing log's span, are skipped. The rest
    // shows that the restore is announced before trimming finds nothing to keep, and that no
    // closing success line follows.
    EXPECT_EQ(rig.ui.lines.mid(5), (QStringList{"Hittat 2st loggposter, med start från index 3",
                                                "Tidsspan: 2024-02-01 07:00:00 --> 2024-02-01 07:10:00",
                                                "Återställer data...", "Ingen korrekt data finns att återställa"}));
    EXPECT_TRUE(SameMemory(before, rig.State()));
}

TEST(Restore, OneRecordLeftBecomesTheCurrentPointAndNothingIsProgrammed)
{
    EnvGuard utc("TZ", "UTC");
    // Trimming drops the end point. The lone start point stays because its trip meter is 3 and not
    // 0, and as the last kept record it becomes the current point, which leaves no records to
    // store.
    const std::vector<TripRecord> leftovers{Point(kEnd, 58.0f, 17.0f, 7, kFebruary),
                                            Point(kStart, 58.0f, 17.0f, 3.0f, kFebruary.Plus(600)), Erased()};
    LogLayout layout;
    layout.fwMajor = 1;
    layout.fwMinor = 0;
    const sim::UnitState before = UnitWithLog(Concat(CurrentLog(), leftovers), 3, kCurrent, layout);
    InProcessRig rig(before, kSwedish);
    rig.ui.answers = {true, true};
    EXPECT_EQ(RunRestore(rig.Context()), Ending::Completed);
    EXPECT_EQ(rig.ui.lines.mid(4), (QStringList{"Befintlig körjournal har tidsspan: 2024-03-05 08:00:00 --> 2024-03-05 09:10:00",
                                                "Hittat 2st loggposter, med start från index 3",
                                                "Tidsspan: 2024-02-01 07:00:00 --> 2024-02-01 07:10:00",
                                                "Återställer data...", "Klart!"}));

    const sim::UnitState after = rig.State();
    EXPECT_EQ(StoredCount(after), 0);
    EXPECT_TRUE(SameBytes(CurrentPoint(after), AsCurrentPoint(leftovers[1])));
    EXPECT_EQ(after.flash, before.flash);
    // Equal flash contents would not reveal a program command that wrote the same bytes again, so
    // the commands heard by the unit are checked for the program letter too.
    EXPECT_EQ(HeardLetters(*rig.unit).find('d'), std::string::npos);
}

TEST(Restore, AnErasedSlotAfterTheLogFindsNothing)
{
    EnvGuard utc("TZ", "UTC");
    // The valid start point in slot 4 lies behind the erased slot 3, where the scan begins and at
    // once ends, so it is not reached.
    const sim::UnitState before = UnitWithLog(Concat(CurrentLog(), {Erased(), EarlierRecords()[1]}), 3, kCurrent);
    InProcessRig rig(before, kSwedish);
    rig.ui.answers = {true, true};
    EXPECT_EQ(RunRestore(rig.Context()), Outcome::Because(Reason::NoData));
    EXPECT_EQ(rig.ui.lines.mid(4), (QStringList{"Befintlig körjournal har tidsspan: 2024-03-05 08:00:00 --> 2024-03-05 09:10:00",
                                                "Hittade inga poster att återställa"}));
    // The warning about the existing log comes before the search result, so it is asked even
    // though nothing is found; the second answer stays unused.
    EXPECT_EQ(rig.ui.questions.size(), 1u);
    EXPECT_EQ(rig.State().eeprom, before.eeprom);
    EXPECT_EQ(rig.State().flash, before.flash);
}

}  // namespace
}  // namespace lumvik::ops_test
