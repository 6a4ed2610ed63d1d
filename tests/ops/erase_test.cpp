// Whole erases against a virtual unit.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/ops/ops_support.h"
#include "triplog/unit_read.h"

namespace lumvik::ops_test {
namespace {

// Runs RunErase against a simulated unit and judges it by what the unit holds and heard
// afterwards. Each test builds a UnitState, keeps it as the reference, hands it to an InProcessRig
// and queues the answers to the erase question before the run. The state read back from the rig is
// then compared with the reference, next to the lines and questions shown. The cases cover the
// normal erase, the full overwrite, an empty log, a refusal, and a journal callback that succeeds
// or fails.
const QString kEraseQuestion = QStringLiteral("Vill du verkligen radera körjournalen?");

// Even indices become start points with the trip meter at 0, odd ones end points at 5000 m, ten
// minutes apart. SomeRecords(40) therefore holds 20 trips, from 08:00 to the last end at 14:30.
std::vector<TripRecord> SomeRecords(int n)
{
    std::vector<TripRecord> out;
    const Time t{2024, 3, 5, 8, 0, 0};
    for (int i = 0; i < n; ++i)
        out.push_back(Point(i % 2 ? kEnd : kStart, 59.0f, 18.0f, i % 2 ? 5000.0f : 0.0f, t.Plus(i * 600)));
    return out;
}

const TripRecord kCurrent = AsCurrentPoint(Point(kEnd, 59.1f, 18.1f, 4321.0f, {2024, 3, 5, 9, 0, 0}));

TEST(Erase, NormalEraseClearsOnlyTheCount)
{
    const sim::UnitState before = UnitWithLog(SomeRecords(40), 40, kCurrent);
    InProcessRig rig(before);
    rig.ui.answers = {true};
    EXPECT_EQ(RunErase(rig.Context(), {}), Ending::Completed);

    EXPECT_EQ(rig.ui.lines, (QStringList{kConnected, "Raderar..."}));
    ASSERT_EQ(rig.ui.questions.size(), 1u);
    EXPECT_EQ(rig.ui.questions[0].text, kEraseQuestion);
    EXPECT_EQ(rig.ui.questions[0].kind, QuestionKind::Confirmation);
    EXPECT_TRUE(rig.ui.questions[0].defaultYes);
    EXPECT_FALSE(rig.device->isConnected());

    const sim::UnitState after = rig.State();
    EXPECT_EQ(StoredCount(after), 0);
    EXPECT_TRUE(SameBytes(CurrentPoint(after), kCurrent));
    EXPECT_TRUE(sim::EepromChecksAgree(after.eeprom));
    // Apart from the count and check bytes the EEPROM goes back unchanged.
    for (std::size_t i = 0; i < after.eeprom.size(); ++i) {
        // These three bytes may differ, so they are judged by meaning instead: StoredCount above
        // reads the count and EepromChecksAgree the checks. A change to another byte fails with
        // its index.
        if (i != 26 && i != 27 && i != 31) {
            EXPECT_EQ(after.eeprom[i], before.eeprom[i]) << "EEPROM byte " << i;
        }
    }
    // A normal erase leaves the records themselves in flash; just the count says that the log is
    // empty.
    EXPECT_EQ(after.flash, before.flash);
}

TEST(Erase, FullOverwriteProgramsTheWholeAreaWithErasedBytesAndVerifies)
{
    LogLayout layout;
    // The area is far larger than the 40 records in it, so an overwrite that stopped at the stored
    // count would fail. Its 5000 slots of 19 bytes give the 95000 bytes expected below.
    layout.areaCount = 5000;
    const sim::UnitState before = UnitWithLog(SomeRecords(40), 40, kCurrent, layout);
    InProcessRig rig(before);
    rig.ui.answers = {true};
    EXPECT_EQ(RunErase(rig.Context(), {true}), Ending::Completed);

    EXPECT_EQ(rig.ui.lines, (QStringList{kConnected, "Raderar...", "Start adress för Loggerdata: 001000h",
                                         "Reserverat utrymme för körjournal (antal poster): 5000", "Klart!"}));
    const sim::UnitState after = rig.State();
    EXPECT_EQ(StoredCount(after), 0);
    const auto area = after.flash.begin() + 0x1000;
    EXPECT_TRUE(std::all_of(area, area + 95000, [](uint8_t b) { return b == 0xFF; }));
    // Nothing outside the area changed: the index before it, the flash after it.
    EXPECT_TRUE(std::equal(before.flash.begin(), before.flash.begin() + 0x1000, after.flash.begin()));
    EXPECT_TRUE(std::equal(before.flash.begin() + 0x1000 + 95000, before.flash.end(), area + 95000));

    // The programmed bytes are read back for verification, the whole range.
    const auto log = rig.unit->Log();
    uint64_t programmed = 0;
    uint64_t readAfterProgramming = 0;
    // The command log is walked in order. Lengths of 'e' count only once the 'd' lengths have
    // reached 95000, so reads made before or during programming cannot pass for verification.
    for (const sim::ReceivedCommand& c : log) {
        if (c.letter == 'd')
            programmed += c.length;
        else if (c.letter == 'e' && programmed == 95000)
            readAfterProgramming += c.length;
    }
    EXPECT_EQ(programmed, 95000u);
    EXPECT_EQ(readAfterProgramming, 95000u);
    EXPECT_EQ(rig.ui.progressMaximum, 95000);
    EXPECT_EQ(rig.ui.progressPosition, 95000);
}

TEST(Erase, AnEmptyLogIsLeftAloneEvenForAFullOverwrite)
{
    const sim::UnitState before = UnitWithLog(SomeRecords(40), 0, kCurrent);
    InProcessRig rig(before);
    // A yes is queued although no question is expected: if RunErase did ask, it would go on to
    // erase and the comparisons below would fail.
    rig.ui.answers = {true};
    EXPECT_EQ(RunErase(rig.Context(), {true}), Outcome::Because(Reason::NoData));
    EXPECT_EQ(rig.ui.lines, (QStringList{kConnected, "Finns ingen körjournaldata"}));
    EXPECT_TRUE(rig.ui.questions.empty());
    EXPECT_EQ(rig.State().flash, before.flash);
    EXPECT_EQ(rig.State().eeprom, before.eeprom);
}

TEST(Erase, AnsweringNoChangesNothing)
{
    const sim::UnitState before = UnitWithLog(SomeRecords(40), 40, kCurrent);
    InProcessRig rig(before);
    rig.ui.answers = {false};
    EXPECT_EQ(RunErase(rig.Context(), {true}), Outcome::Because(Reason::UserDeclined));
    EXPECT_EQ(rig.ui.lines, QStringList{kConnected});
    EXPECT_EQ(rig.ui.questions.size(), 1u);
    EXPECT_FALSE(rig.device->isConnected());
    EXPECT_EQ(HeardLetters(*rig.unit).find_first_of("df"), std::string::npos);
    EXPECT_EQ(rig.State().eeprom, before.eeprom);
}

// The log is kept before an erase writes: both erases ask with the count of
// trips kept, and a log that cannot be kept is not erased.
TEST(Erase, KeepsTheLogFirstAndErasesNothingWhenItCannot)
{
    for (const bool full : {false, true}) {
        for (const bool keeps : {true, false}) {
            SCOPED_TRACE(std::string(full ? "full" : "normal") + (keeps ? ", kept" : ", not kept"));
            const sim::UnitState before = UnitWithLog(SomeRecords(40), 40, kCurrent);
            InProcessRig rig(before);
            rig.ui.answers = {true};
            std::size_t recordsSeen = 0;
            std::optional<uint64_t> unitSeen;
            EraseOptions options;
            options.fullOverwrite = full;
            options.keepJournal = [&](const UnitRead& read) {
                recordsSeen = read.records.size();
                unitSeen = read.unitId;
                // 24 matches neither the 40 stored records nor the 41 read, so finding it in the
                // question shows that the number came from this callback.
                return keeps ? KeptRead{true, 24, {}} : KeptRead{false, 0, "the disk is full"};
            };
            const Outcome outcome = RunErase(rig.Context(), options);
            EXPECT_EQ(recordsSeen, 41u);  // the stored records and the current point
            EXPECT_TRUE(unitSeen.has_value());
            if (keeps) {
                EXPECT_EQ(outcome, Ending::Completed);
                ASSERT_EQ(rig.ui.questions.size(), 1u);
                EXPECT_TRUE(rig.ui.questions[0].text.endsWith(" 24 resor finns kvar i arkivet på den här datorn."))
                    << rig.ui.questions[0].text.toStdString();
                EXPECT_EQ(StoredCount(rig.State()), 0);
            } else {
                EXPECT_EQ(outcome, Outcome::Because(Reason::WriteRefused));
                // No question at all, although a yes is queued: the failed callback ends the run
                // before the user is asked, and its error text reaches the last line shown.
                EXPECT_TRUE(rig.ui.questions.empty());
                EXPECT_TRUE(rig.ui.lines.back().contains("the disk is full"));
                EXPECT_EQ(HeardLetters(*rig.unit).find_first_of("df"), std::string::npos);
                EXPECT_EQ(rig.State().eeprom, before.eeprom);
                EXPECT_FALSE(rig.device->isConnected());
            }
        }
    }
}

}  // namespace
}  // namespace lumvik::ops_test
