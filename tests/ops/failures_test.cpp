// Every way the three operations can end early: the lines they leave and
// what they leave in the unit.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "journal/export.h"

#include "tests/ops/ops_support.h"

namespace lumvik::ops_test {
namespace {

using sim::FaultRule;

// The operations get this locale through the rig. The expected lines below are Swedish literals,
// so a change of wording in the program has to be repeated in them.
const QLocale kSwedish(QLocale::Swedish, QLocale::Sweden);
const Time kMarch{2024, 3, 5, 8, 0, 0};
const Time kFebruary{2024, 2, 1, 7, 0, 0};

// The log: four trips, of which the second is too short, the fourth ending
// in the current point (slots 0-6, count 7). After it, an earlier log's
// start, special and end point, then erased flash.
std::vector<TripRecord> LogRecords()
{
    // Records come in pairs, so trip n has its start at index 2n and its end at 2n + 1. Trip 1
    // ends after 20 seconds with value 100 where the others have 600 seconds and 5000, which makes
    // index 3 the one repair reports as too short.
    std::vector<TripRecord> out;
    for (int trip = 0; trip < 4; ++trip) {
        const Time t = kMarch.Plus(trip * 3600);
        out.push_back(Point(kStart, 59.0f, 18.0f, 0, t));
        out.push_back(Point(kEnd, 59.005f, 18.0f, trip == 1 ? 100.0f : 5000.0f, t.Plus(trip == 1 ? 20 : 600)));
    }
    return out;
}
// These lie a month before the log and span ten minutes. kFound spells out their number, position
// and times, and RestoredEeprom picks the last of them, so all three must change together.
std::vector<TripRecord> EarlierRecords()
{
    return {Point(kStart, 58.0f, 17.0f, 0, kFebruary), Point(kSpecial, 58.0f, 17.0f, 5, kFebruary.Plus(300)),
            Point(kEnd, 58.0f, 17.0f, 10, kFebruary.Plus(600))};
}
// Index 7 is the end point of the fourth trip. This is initialized at namespace scope, in order of
// definition, so it has to stay below kMarch, which LogRecords() reads.
const TripRecord kCurrent = AsCurrentPoint(LogRecords()[7]);

// Builds the unit most cases start from. The count is passed separately from the records, so a
// case can store a count of 0 while slots 0-6 still hold the log.
sim::UnitState Standard(LogLayout layout = {}, std::vector<TripRecord> earlier = EarlierRecords(),
                        uint16_t count = 7)
{
    std::vector<TripRecord> area = LogRecords();
    area.pop_back();  // the current point lives in the EEPROM
    // With seven log records left, the earlier ones begin at slot 7, directly after the counted
    // part. That is the index the restore lines name.
    area.insert(area.end(), earlier.begin(), earlier.end());
    return UnitWithLog(area, count, kCurrent, layout);
}

// Version 0.7 is just below the 0.8 that repair and restore ask for. The log itself is the
// standard one, so the version alone decides the ending.
sim::UnitState OldFirmware()
{
    LogLayout layout;
    layout.fwMajor = 0;
    layout.fwMinor = 7;
    return Standard(layout);
}

// Overwrites only the first byte of the index and leaves the records alone. With the value 2,
// repair ends with the same line as when the index can't be read.
sim::UnitState WithIndexByte0(uint8_t format)
{
    sim::UnitState s = Standard();
    s.flash[0] = format;
    return s;
}

// The index stays well formed but its one entry has type 2, where NarrowArea() uses 1 for the trip
// log. This separates "no such area" from a broken index, though both end with the same line.
sim::UnitState WithoutTripLogArea()
{
    sim::UnitState s = Standard();
    const sim::FlashIndexEntry other{2, 0x1000, 0x1FFF, 16};
    sim::WriteFlashIndex(s.flash, std::span(&other, 1));
    return s;
}

// Room for 5 records against a stored count of 7. Repair prints the area's size first and then
// refuses, before it reads or writes any record.
sim::UnitState AreaSmallerThanTheCount()
{
    LogLayout layout;
    layout.areaCount = 5;
    return Standard(layout, {});
}

// The index's own rule lets an area's count run past its end: 16 records
// from 001000h but the area ends at 001010h. Its records are read as usual;
// only a write may not reach past the end.
sim::UnitState NarrowArea()
{
    sim::UnitState s = Standard();
    const sim::FlashIndexEntry narrow{1, 0x1000, 0x1010, 16};
    sim::WriteFlashIndex(s.flash, std::span(&narrow, 1));
    return s;
}

// The three records are still found from index 7 with the usual ten-minute span, so both questions
// are asked. Only after the second yes does trimming leave nothing, and that must happen before
// the first write.
sim::UnitState NothingWholeToRestore()
{
    // An end point, a special point and a start point: the trimming drops all.
    return Standard({}, {Point(kSpecial, 58.0f, 17.0f, 5, kFebruary), Point(kEnd, 58.0f, 17.0f, 10, kFebruary.Plus(300)),
                         Point(kStart, 58.0f, 17.0f, 0, kFebruary.Plus(600))});
}

enum class Op { Repair, Erase, FullErase, Restore };

using UnitCheck = std::function<void(const sim::UnitState& before, const sim::UnitState& after)>;

// Compares both memories whole, not just the log, so a stray write anywhere in the EEPROM or the
// flash fails the case.
void Unchanged(const sim::UnitState& before, const sim::UnitState& after)
{
    EXPECT_EQ(after.eeprom, before.eeprom);
    EXPECT_EQ(after.flash, before.flash);
}
// For a full erase that stops between its two steps: the count is zeroed in the EEPROM first, and
// the flash is overwritten after that. The check bytes must match the new count, or the next read
// of the EEPROM would be refused.
void CountZeroFlashUntouched(const sim::UnitState& before, const sim::UnitState& after)
{
    EXPECT_EQ(StoredCount(after), 0);
    EXPECT_TRUE(sim::EepromChecksAgree(after.eeprom));
    EXPECT_EQ(after.flash, before.flash);
}
// For a full erase that fails while the flash is being programmed. How far the overwriting got is
// left open, so only the count is checked.
void CountZero(const sim::UnitState&, const sim::UnitState& after)
{
    EXPECT_EQ(StoredCount(after), 0);
}
// Repair writes the flash before the EEPROM, so a failing EEPROM write leaves the shortened log
// beside the old count and current point.
void RepairedFlashOldEeprom(const sim::UnitState& before, const sim::UnitState& after)
{
    EXPECT_EQ(after.eeprom, before.eeprom);
    const std::vector<TripRecord> log = LogRecords();
    // Trip 1 sat in slots 2 and 3. Without it, records 4, 5 and 6 move down to slots 2-4, giving
    // five in flash; the eighth record is the current point and isn't in flash.
    EXPECT_TRUE(RecordsEqual({log[0], log[1], log[4], log[5], log[6]}, FlashRecords(after, 0, 5)));
}
// Restore writes the EEPROM before the flash, the reverse of repair. Of the three records found,
// two are counted as stored and the third becomes the current point, so the count is 2.
void RestoredEeprom(const sim::UnitState&, const sim::UnitState& after)
{
    EXPECT_EQ(StoredCount(after), 2);
    EXPECT_TRUE(SameBytes(CurrentPoint(after), AsCurrentPoint(EarlierRecords()[2])));
    EXPECT_TRUE(sim::EepromChecksAgree(after.eeprom));
}

// One row of the tables below. The unit is a function rather than a value, so each test builds its
// own, and the check receives the state from before and after the operation.
struct FailureCase {
    const char* name;
    Op op;
    std::function<sim::UnitState()> unit;
    std::vector<FaultRule> faults;
    // Replies to the yes/no questions in the order they are asked. The list must be exactly as
    // long as the number of questions reached, since leftovers fail the test.
    std::deque<bool> answers;
    QStringList lines;  // after the connection line
    UnitCheck check;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages, instead of a dump of the struct's bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// The 8 is the stored count of 7 plus the current point in the EEPROM.
const QStringList kReport{"Antal poster med körjournaldata: 8", "Start adress för Loggerdata: 001000h",
                          "Reserverat utrymme för körjournal (antal poster): 2000"};
// Runs from the first start to the current point: 08:00 plus three hours for the fourth trip plus
// 600 seconds gives 11:10:00.
const QString kSpan = "Befintlig körjournal har tidsspan: 2024-03-05 08:00:00 --> 2024-03-05 11:10:00";
const QStringList kFound{"Hittat 3st loggposter, med start från index 7",
                         "Tidsspan: 2024-02-01 07:00:00 --> 2024-02-01 07:10:00"};
const QString kCancelled = "Operationen avbruten";
const QString kRestoring = "Återställer data...";
// What a full erase reports about the area. Unlike kReport it has no line for the number of
// records.
const QStringList kAreaLines{"Start adress för Loggerdata: 001000h",
                             "Reserverat utrymme för körjournal (antal poster): 2000"};
const QString kTooShort = "Allt för kort körsträcka, index 3";
// Same as kReport except for the 16 records that NarrowArea() gives its area.
const QStringList kNarrowReport{"Antal poster med körjournaldata: 8", "Start adress för Loggerdata: 001000h",
                                "Reserverat utrymme för körjournal (antal poster): 16"};
// Shared by all three operations. The address is the end that NarrowArea() writes into the index,
// so the two must agree.
const QString kPastAreaEnd =
    "Skrivningen skulle nå förbi körjournalens område i flashminnet (slut 001010h); flashminnet lämnas oförändrat.";

class Failures : public ::testing::TestWithParam<FailureCase> {};

// Runs one case from start to finish: build the unit, arm its faults and answers, run the
// operation, then compare the ending, the lines, the connection and the memory. The three tables
// below all feed this one body, so a new case needs only a new row.
TEST_P(Failures, EndWithTheListedLinesAndLeaveTheUnitAsListed)
{
    // The expected lines hold fixed clock times, so the time zone is pinned before anything runs.
    EnvGuard utc("TZ", "UTC");
    const FailureCase& c = GetParam();
    // Kept as the reference for the check; the rig works from this state and the outcome is read
    // back through rig.State().
    const sim::UnitState before = c.unit();
    InProcessRig rig(before, kSwedish);
    rig.unit->SetFaults(sim::Faults{false, c.faults, std::nullopt});
    rig.ui.answers = c.answers;

    Outcome result;
    switch (c.op) {
    case Op::Repair: result = RunRepair(rig.Context(), {}); break;
    case Op::Erase: result = RunErase(rig.Context(), {false}); break;
    case Op::FullErase: result = RunErase(rig.Context(), {true}); break;
    case Op::Restore: result = RunRestore(rig.Context()); break;
    }
    // Only says that the operation didn't complete. Which failure it was is settled by the exact
    // lines below.
    EXPECT_NE(result, Ending::Completed);
    // An ASSERT leaves the test at once, so without even a connection line the remaining checks
    // are skipped.
    ASSERT_FALSE(rig.ui.lines.isEmpty());
    EXPECT_EQ(rig.ui.lines.mid(1), c.lines);
    // Every early ending must also close the connection, whichever step it stopped at.
    EXPECT_FALSE(rig.device->isConnected());
    EXPECT_TRUE(rig.ui.answers.empty()) << "questions left unasked";
    c.check(before, rig.State());
}

// Rows follow the order in which repair works: version, EEPROM, index, count, log, flash, EEPROM.
// The two Nak rules for 'e' differ only in their last number: with 1 the index read fails, with 2
// the report is printed first and the log read fails. Everything up to the first flash write must
// leave the unit unchanged.
INSTANTIATE_TEST_SUITE_P(
    Repair, Failures,
    ::testing::Values(
        FailureCase{"FirmwareOlderThan08", Op::Repair, OldFirmware, {}, {},
                    {"Programmet kräver firmware 0.8 eller nyare, uppdatera firmware först"}, Unchanged},
        FailureCase{"EepromCheckBytesWrong", Op::Repair, [] { return Standard(); }, {FaultRule::Corrupt('g', 3, 0x01, 2)},
                    {}, {"Kan ej läsa från Lumvik's seriella eeprom"}, Unchanged},
        FailureCase{"IndexUnreadable", Op::Repair, [] { return Standard(); }, {FaultRule::Nak('e', 0x01, 1)}, {},
                    {"Kan ej läsa från flashminnet."}, Unchanged},
        FailureCase{"IndexInvalid", Op::Repair, [] { return WithIndexByte0(2); }, {}, {},
                    {"Kan ej läsa från flashminnet."}, Unchanged},
        FailureCase{"IndexWithoutTripLogArea", Op::Repair, WithoutTripLogArea, {}, {},
                    {"Kan ej läsa från flashminnet."}, Unchanged},
        FailureCase{"NoStoredRecords", Op::Repair, [] { return Standard({}, EarlierRecords(), 0); }, {}, {},
                    {"Finns ingen körjournaldata"}, Unchanged},
        FailureCase{"CountLargerThanTheArea", Op::Repair, AreaSmallerThanTheCount, {}, {},
                    {"Antal poster med körjournaldata: 8", "Start adress för Loggerdata: 001000h",
                     "Reserverat utrymme för körjournal (antal poster): 5",
                     "Antalet lagrade poster (7) ryms inte i det reserverade utrymmet (5 poster)."},
                    Unchanged},
        FailureCase{"WriteBackPastTheAreaEnd", Op::Repair, NarrowArea, {}, {},
                    kNarrowReport + QStringList{kTooShort, "Antal fel funna: 1", kPastAreaEnd}, Unchanged},
        FailureCase{"LogUnreadable", Op::Repair, [] { return Standard(); }, {FaultRule::Nak('e', 0x01, 2)}, {},
                    kReport + QStringList{"Kan ej läsa körjournaldata."}, Unchanged},
        FailureCase{"FlashVerificationFails", Op::Repair, [] { return Standard(); },
                    {FaultRule::WriteByteWrong('d', 20)}, {},
                    kReport + QStringList{kTooShort, "Antal fel funna: 1", "Återställer körjournal...",
                                          "Kan ej programmera Flashminnet."},
                    [](const sim::UnitState& before, const sim::UnitState& after) {
                        // The flash was already being programmed, so its content is left open. The
                        // EEPROM comes later in a repair and must not have been touched.
                        EXPECT_EQ(after.eeprom, before.eeprom);
                    }},
        FailureCase{"EepromWriteFails", Op::Repair, [] { return Standard(); },
                    {FaultRule::Nak('f', 0x01), FaultRule::WriteNotStored('f')}, {},
                    kReport + QStringList{kTooShort, "Antal fel funna: 1", "Återställer körjournal...",
                                          "Kan ej programmera eeprom."},
                    RepairedFlashOldEeprom}),
    [](const auto& info) { return std::string(info.param.name); });

// The question comes after the EEPROM is read, so an unreadable EEPROM needs no answer. A full
// erase looks at the index only once the count is zeroed, so index and area-end failures leave an
// empty log with the old records still in flash, not an unchanged unit.
INSTANTIATE_TEST_SUITE_P(
    Erase, Failures,
    ::testing::Values(
        FailureCase{"EepromUnreadable", Op::Erase, [] { return Standard(); }, {FaultRule::WrongAck('g', 0x9A, 2)}, {},
                    {"Kan ej läsa från Lumvik's seriella eeprom"}, Unchanged},
        FailureCase{"EepromWriteFails", Op::Erase, [] { return Standard(); },
                    {FaultRule::Nak('f', 0x01), FaultRule::WriteNotStored('f')}, {true},
                    {"Raderar...", "Kan ej programmera eeprom."}, Unchanged},
        FailureCase{"IndexUnreadable", Op::FullErase, [] { return Standard(); }, {FaultRule::Nak('e', 0x01, 1)}, {true},
                    {"Raderar...", "Kan ej läsa från flashminnet."}, CountZeroFlashUntouched},
        FailureCase{"IndexWithoutTripLogArea", Op::FullErase, WithoutTripLogArea, {}, {true},
                    {"Raderar...", "Kan ej läsa från flashminnet."}, CountZeroFlashUntouched},
        FailureCase{"OverwritePastTheAreaEnd", Op::FullErase, NarrowArea, {}, {true},
                    {"Raderar...", "Start adress för Loggerdata: 001000h",
                     "Reserverat utrymme för körjournal (antal poster): 16", kPastAreaEnd},
                    CountZeroFlashUntouched},
        FailureCase{"ProgrammingRefused", Op::FullErase, [] { return Standard(); }, {FaultRule::Nak('d', 0x02, 3)},
                    {true}, QStringList{"Raderar..."} + kAreaLines + QStringList{"Kunde ej nollställa flashminnet i körjournalen"},
                    CountZero},
        FailureCase{"VerificationFails", Op::FullErase, [] { return Standard(); },
                    {FaultRule::WriteByteWrong('d', 7, 0x01, 2)}, {true},
                    QStringList{"Raderar..."} + kAreaLines + QStringList{"Kunde ej nollställa flashminnet i körjournalen"},
                    CountZero}),
    [](const auto& info) { return std::string(info.param.name); });

// The first question comes before the index is read, the second after the found records are shown,
// and a no to either changes nothing. The area's end must be tested before the EEPROM is written:
// RestorePastTheAreaEnd expects an unchanged unit, while a failure during flash programming leaves
// the new count and current point behind.
INSTANTIATE_TEST_SUITE_P(
    Restore, Failures,
    ::testing::Values(
        FailureCase{"FirmwareOlderThan08", Op::Restore, OldFirmware, {}, {},
                    {"Programmet kräver firmware 0.8 eller nyare, uppdatera firmware först"}, Unchanged},
        FailureCase{"EepromCheckBytesWrong", Op::Restore, [] { return Standard(); },
                    {FaultRule::Corrupt('g', 40, 0x10, 2)}, {}, {"Kan ej läsa från Lumvik's seriella eeprom"}, Unchanged},
        FailureCase{"FirstQuestionNotYes", Op::Restore, [] { return Standard(); }, {}, {false}, {kCancelled}, Unchanged},
        FailureCase{"IndexUnreadable", Op::Restore, [] { return Standard(); }, {FaultRule::Nak('e', 0x01, 1)}, {true},
                    {"Kan ej läsa från flashminnet."}, Unchanged},
        FailureCase{"IndexWithoutTripLogArea", Op::Restore, WithoutTripLogArea, {}, {true},
                    {"Kan ej läsa från flashminnet."}, Unchanged},
        FailureCase{"AreaUnreadable", Op::Restore, [] { return Standard(); }, {FaultRule::Nak('e', 0x01, 2)}, {true},
                    kReport + QStringList{"Kan ej läsa körjournaldata."}, Unchanged},
        FailureCase{"NothingFound", Op::Restore, [] { return Standard({}, {}); }, {}, {true},
                    kReport + QStringList{kSpan, "Hittade inga poster att återställa"}, Unchanged},
        FailureCase{"SecondQuestionNotYes", Op::Restore, [] { return Standard(); }, {}, {true, false},
                    kReport + QStringList{kSpan} + kFound + QStringList{kCancelled}, Unchanged},
        FailureCase{"RestorePastTheAreaEnd", Op::Restore, NarrowArea, {}, {true, true},
                    kNarrowReport + QStringList{kSpan} + kFound + QStringList{kRestoring, kPastAreaEnd}, Unchanged},
        FailureCase{"NothingLeftAfterTrimming", Op::Restore, NothingWholeToRestore, {}, {true, true},
                    kReport + QStringList{kSpan, "Hittat 3st loggposter, med start från index 7",
                                          "Tidsspan: 2024-02-01 07:00:00 --> 2024-02-01 07:10:00", kRestoring,
                                          "Ingen korrekt data finns att återställa"},
                    Unchanged},
        FailureCase{"EepromWriteFails", Op::Restore, [] { return Standard(); },
                    {FaultRule::Nak('f', 0x01), FaultRule::WriteNotStored('f')}, {true, true},
                    kReport + QStringList{kSpan} + kFound + QStringList{kRestoring, "Kan ej programmera eeprom."},
                    Unchanged},
        FailureCase{"FlashVerificationFails", Op::Restore, [] { return Standard(); },
                    {FaultRule::WriteByteWrong('d', 3)}, {true, true},
                    kReport + QStringList{kSpan} + kFound + QStringList{kRestoring, "Kan ej programmera Flashminnet."},
                    RestoredEeprom}),
    [](const auto& info) { return std::string(info.param.name); });

// Reading runs past a narrow area's end as it always did: the journal of
// the four trips comes out whole, and nothing is written.
TEST(NarrowArea, ItsRecordsAreReadAsUsual)
{
    EnvGuard utc("TZ", "UTC");
    const sim::UnitState before = NarrowArea();
    InProcessRig rig(before, kSwedish);
    std::ostringstream csv;
    // Export has to finish normally on the same unit that makes repair, full erase and restore
    // stop at the area's end.
    EXPECT_EQ(RunExport(rig.Context(), {}, csv), Ending::Completed);
    const std::string text = csv.str();
    // One heading line plus one line per trip. The too-short trip counts as well, since export
    // doesn't drop it.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 4) << text;
    Unchanged(before, rig.State());
}

}  // namespace
}  // namespace lumvik::ops_test
