// What the tool survives: every operation against every fault the virtual
// unit can inject, at every phase where the fault means something. Each row
// names the operation, the phase and the fault, the last line the report must
// end with, and what the unit's memory must look like afterwards. After every
// row the same device object runs the operation again against a healthy unit
// and must reach its normal end. The unplug rows run against a unit behind a
// pseudo-terminal, all other rows against a unit in this process.
#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "tests/ops/ops_support.h"
#include "tests/support/sim_device.h"
#include "upload/memory_dump.h"

namespace lumvik::ops_test {
namespace {

using sim::FaultRule;
using sim::Faults;

enum class Op { Repair, RepairWholeMemory, Erase, FullErase, Restore, Dump };

const char* Name(Op op)
{
    switch (op) {
    case Op::Repair: return "repair";
    case Op::RepairWholeMemory: return "repair-whole-memory";
    case Op::Erase: return "erase";
    case Op::FullErase: return "full-erase";
    case Op::Restore: return "restore";
    case Op::Dump: return "dump";
    }
    return "";
}

// What the unit's memory must look like after the row.
enum class Memory {
    Unchanged,        // flash and EEPROM as before
    EepromUnchanged,  // the flash may be partly rewritten
    FlashUnchanged,   // the EEPROM may have been written
    CountZeroed,      // the EEPROM says the log is empty; the area may be partly overwritten
    Any,              // the operation ended normally or the row says nothing more
};

// Where an unplug happens: `offset` answer bytes into the answer to the
// `occurrence`-th command `letter` (1-based) of a healthy run.
struct UnplugPoint {
    char letter;
    int occurrence;
    uint32_t offset;
};

struct Row {
    const char* phase;
    Faults faults;
    std::optional<UnplugPoint> unplug;
    QString lastLine;
    Memory memory;
    bool completes = false;
};

const QString kNoUnit = "Hittar ingen Navimotra eller Lumvik";
const QString kEepromWrong = "Kontrollbytena i enhetens EEPROM stämmer inte; enheten läses inte.";
const QString kEepromUnreadable = "Kan ej läsa från Lumvik's seriella eeprom";
const QString kIndexUnreadable = "Kan ej läsa från flashminnet.";
const QString kLogUnreadable = "Kan ej läsa körjournaldata.";
const QString kFlashNotProgrammed = "Kan ej programmera Flashminnet.";
const QString kEepromNotProgrammed = "Kan ej programmera eeprom.";
const QString kAreaNotCleared = "Kunde ej nollställa flashminnet i körjournalen";
const QString kDumpFlashUnreadable = "Kan ej läsa flashminnet.";
const QString kIdUnreadable = "Kan ej hämta enhetens ID";
const QString kDone = "Klart!";
const QString kErasing = "Raderar...";
const QString kFtpClosed = "FTP sessionen avslutad";

QString NormalEnd(Op op)
{
    switch (op) {
    case Op::Erase: return kErasing;
    case Op::Dump: return kFtpClosed;
    default: return kDone;
    }
}

Faults Rule(FaultRule r) { return Faults{false, {r}, {}}; }
Faults Silent() { return Faults{true, {}, {}}; }

// The rows every operation shares: its prologue.
std::vector<Row> PrologueRows(Op op)
{
    return {
        {"unit silent", Silent(), {}, kNoUnit, Memory::Unchanged},
        {"identification unanswered", Rule(FaultRule::NoAnswer('a')), {}, kNoUnit, Memory::Unchanged},
        {"identification short", Rule(FaultRule::Short('a', 1)), {}, kNoUnit, Memory::Unchanged},
        {"identification wrong acknowledgement", Rule(FaultRule::WrongAck('a', 0x9A)), {}, kNoUnit, Memory::Unchanged},
        // A refusal whose status is readable still identifies the unit.
        {"identification refused with status", Rule(FaultRule::Nak('a', 0x80)), {}, NormalEnd(op), Memory::Any, true},
        {"identification refused, status unanswered",
         Faults{false, {FaultRule::Nak('a', 0x80), FaultRule::StatusUnanswered()}, {}}, {}, kNoUnit, Memory::Unchanged},
        {"connect EEPROM read corrupted", Rule(FaultRule::Corrupt('g', 5, 0x01, 1)), {}, kEepromWrong, Memory::Unchanged},
        {"unplug during identification", {}, UnplugPoint{'a', 1, 3}, kNoUnit, Memory::Unchanged},
        {"unplug during the connect EEPROM read", {}, UnplugPoint{'g', 1, 60}, kNoUnit, Memory::Unchanged},
    };
}

// The EEPROM read every operation makes after the prologue.
std::vector<Row> EepromReadRows()
{
    return {
        {"EEPROM read unanswered", Rule(FaultRule::NoAnswer('g', 2)), {}, kEepromUnreadable, Memory::Unchanged},
        {"EEPROM read refused", Rule(FaultRule::Nak('g', 0x10, 2)), {}, kEepromUnreadable, Memory::Unchanged},
        {"EEPROM read wrong acknowledgement", Rule(FaultRule::WrongAck('g', 0x00, 2)), {}, kEepromUnreadable,
         Memory::Unchanged},
        {"EEPROM read short", Rule(FaultRule::Short('g', 2, 2)), {}, kEepromUnreadable, Memory::Unchanged},
    };
}

// Refusals of a program command, one row per status flag: framing and
// overrun on the unit's GPS port are forgiven.
std::vector<Row> ProgramFlagRows(Op op, const QString& failure, Memory memory)
{
    std::vector<Row> rows;
    static const char* names[8] = {"program refused 0x01", "program refused 0x02", "program refused 0x04",
                                   "program refused 0x08", "program refused 0x10", "program refused 0x20",
                                   "program refused 0x40", "program refused 0x80"};
    for (int bit = 0; bit < 8; ++bit) {
        const uint8_t flag = static_cast<uint8_t>(1u << bit);
        const bool forgiven = flag == 0x04 || flag == 0x08;
        rows.push_back({names[bit], Rule(FaultRule::Nak('d', flag, 1)), {}, forgiven ? NormalEnd(op) : failure,
                        forgiven ? Memory::Any : memory, forgiven});
    }
    return rows;
}

std::vector<Row> RowsFor(Op op)
{
    std::vector<Row> rows = PrologueRows(op);
    auto add = [&rows](std::vector<Row> more) { rows.insert(rows.end(), more.begin(), more.end()); };
    switch (op) {
    case Op::Repair:
    case Op::RepairWholeMemory:
        add(EepromReadRows());
        add({
            {"index read refused", Rule(FaultRule::Nak('e', 0x20, 1)), {}, kIndexUnreadable, Memory::Unchanged},
            {"index corrupted", Rule(FaultRule::Corrupt('e', 0, 0x02, 1)), {}, kIndexUnreadable, Memory::Unchanged},
            {"trip log read short", Rule(FaultRule::Short('e', 1, 2)), {}, kLogUnreadable, Memory::Unchanged},
            {"trip log read unanswered", Rule(FaultRule::NoAnswer('e', 2)), {}, kLogUnreadable, Memory::Unchanged},
            {"program wrong acknowledgement", Rule(FaultRule::WrongAck('d', 0x9A, 1)), {}, kFlashNotProgrammed,
             Memory::EepromUnchanged},
            {"program does not stick", Rule(FaultRule::WriteNotStored('d')), {}, kFlashNotProgrammed,
             Memory::EepromUnchanged},
            {"verification read unanswered", Rule(FaultRule::NoAnswer('e', 3)), {}, kFlashNotProgrammed,
             Memory::EepromUnchanged},
            {"EEPROM write refused", Rule(FaultRule::Nak('f', 0x10, 1)), {}, kEepromNotProgrammed, Memory::Any},
            {"EEPROM write unanswered", Rule(FaultRule::NoAnswer('f', 1)), {}, kEepromNotProgrammed, Memory::Any},
            {"EEPROM write never stored", Rule(FaultRule::WriteNotStored('f')), {}, kEepromNotProgrammed, Memory::Any},
            {"unplug during the EEPROM read", {}, UnplugPoint{'g', 2, 40}, kEepromUnreadable, Memory::Unchanged},
            {"unplug during the trip log read", {}, UnplugPoint{'e', 2, 50}, kLogUnreadable, Memory::Unchanged},
            {"unplug during programming", {}, UnplugPoint{'d', 1, 0}, kFlashNotProgrammed, Memory::EepromUnchanged},
            {"unplug during verification", {}, UnplugPoint{'e', 3, 50}, kFlashNotProgrammed, Memory::EepromUnchanged},
            {"unplug during the EEPROM write", {}, UnplugPoint{'f', 1, 0}, kEepromNotProgrammed, Memory::Any},
        });
        add(ProgramFlagRows(op, kFlashNotProgrammed, Memory::EepromUnchanged));
        break;
    case Op::Erase:
        add(EepromReadRows());
        add({
            {"EEPROM write refused", Rule(FaultRule::Nak('f', 0x10, 1)), {}, kEepromNotProgrammed, Memory::FlashUnchanged},
            {"EEPROM write wrong acknowledgement", Rule(FaultRule::WrongAck('f', 0x9A, 1)), {}, kEepromNotProgrammed,
             Memory::FlashUnchanged},
            {"EEPROM write never stored", Rule(FaultRule::WriteNotStored('f')), {}, kEepromNotProgrammed,
             Memory::Unchanged},
            {"unplug during the EEPROM read", {}, UnplugPoint{'g', 2, 40}, kEepromUnreadable, Memory::Unchanged},
            {"unplug during the EEPROM write", {}, UnplugPoint{'f', 1, 0}, kEepromNotProgrammed, Memory::FlashUnchanged},
        });
        break;
    case Op::FullErase:
        add(EepromReadRows());
        add({
            {"EEPROM write refused", Rule(FaultRule::Nak('f', 0x10, 1)), {}, kEepromNotProgrammed, Memory::FlashUnchanged},
            {"index read refused", Rule(FaultRule::Nak('e', 0x20, 1)), {}, kIndexUnreadable, Memory::CountZeroed},
            {"program wrong acknowledgement", Rule(FaultRule::WrongAck('d', 0x9A, 1)), {}, kAreaNotCleared,
             Memory::CountZeroed},
            {"program does not stick", Rule(FaultRule::WriteNotStored('d', 1)), {}, kAreaNotCleared, Memory::CountZeroed},
            {"verification read short", Rule(FaultRule::Short('e', 1, 2)), {}, kAreaNotCleared, Memory::CountZeroed},
            {"unplug during the index read", {}, UnplugPoint{'e', 1, 50}, kIndexUnreadable, Memory::CountZeroed},
            {"unplug during programming", {}, UnplugPoint{'d', 2, 0}, kAreaNotCleared, Memory::CountZeroed},
            {"unplug during verification", {}, UnplugPoint{'e', 2, 100}, kAreaNotCleared, Memory::CountZeroed},
        });
        add(ProgramFlagRows(op, kAreaNotCleared, Memory::CountZeroed));
        break;
    case Op::Restore:
        add(EepromReadRows());
        add({
            {"index read refused", Rule(FaultRule::Nak('e', 0x20, 1)), {}, kIndexUnreadable, Memory::Unchanged},
            {"trip log read wrong acknowledgement", Rule(FaultRule::WrongAck('e', 0x9A, 2)), {}, kLogUnreadable,
             Memory::Unchanged},
            {"EEPROM write refused", Rule(FaultRule::Nak('f', 0x10, 1)), {}, kEepromNotProgrammed, Memory::FlashUnchanged},
            {"EEPROM write never stored", Rule(FaultRule::WriteNotStored('f')), {}, kEepromNotProgrammed,
             Memory::Unchanged},
            {"program does not stick", Rule(FaultRule::WriteNotStored('d')), {}, kFlashNotProgrammed, Memory::Any},
            {"verification read unanswered", Rule(FaultRule::NoAnswer('e', 3)), {}, kFlashNotProgrammed, Memory::Any},
            {"unplug during the trip log read", {}, UnplugPoint{'e', 2, 2000}, kLogUnreadable, Memory::Unchanged},
            {"unplug during the EEPROM write", {}, UnplugPoint{'f', 1, 0}, kEepromNotProgrammed, Memory::FlashUnchanged},
            {"unplug during programming", {}, UnplugPoint{'d', 1, 0}, kFlashNotProgrammed, Memory::Any},
            {"unplug during verification", {}, UnplugPoint{'e', 3, 10}, kFlashNotProgrammed, Memory::Any},
        });
        add(ProgramFlagRows(op, kFlashNotProgrammed, Memory::Any));
        break;
    case Op::Dump:
        add(EepromReadRows());
        add({
            {"ID read refused", Rule(FaultRule::Nak('i', 0x01)), {}, kIdUnreadable, Memory::Unchanged},
            {"ID read short", Rule(FaultRule::Short('i', 3)), {}, kIdUnreadable, Memory::Unchanged},
            {"flash read refused", Rule(FaultRule::Nak('e', 0x01, 7)), {}, kDumpFlashUnreadable, Memory::Unchanged},
            {"flash read corrupted (dumped as read)", Rule(FaultRule::Corrupt('e', 10, 0xFF, 3)), {}, kFtpClosed,
             Memory::Unchanged, true},
            {"unplug during the ID read", {}, UnplugPoint{'i', 1, 100}, kIdUnreadable, Memory::Unchanged},
            {"unplug during the flash read", {}, UnplugPoint{'e', 300, 1000}, kDumpFlashUnreadable, Memory::Unchanged},
        });
        break;
    }
    return rows;
}

// An FTP server in memory: the dump's upload always succeeds.
class MemoryFtp : public FtpClient {
public:
    bool Connect(const FtpLogin&, std::string&) override { return connected_ = true; }
    bool Connected() const override { return connected_; }
    bool Store(const std::string&, std::span<const uint8_t>, ProgressSink*, std::string&) override { return true; }
    bool Disconnect(std::string&) override
    {
        connected_ = false;
        return true;
    }

private:
    bool connected_ = false;
};

// A unit with a log that needs repair and an earlier log behind it.
sim::UnitState MatrixUnit()
{
    const Time t0{2024, 3, 5, 8, 0, 0};
    std::vector<TripRecord> area;
    for (int trip = 0; trip < 4; ++trip) {
        const Time t = t0.Plus(trip * 3600);
        area.push_back(Point(kStart, 59.0f, 18.0f, 0, t));
        area.push_back(Point(kEnd, 59.005f, 18.0f, trip == 1 ? 50.0f : 5000.0f, t.Plus(600)));
    }
    const TripRecord current = AsCurrentPoint(area.back());
    area.pop_back();
    const Time earlier{2024, 2, 1, 7, 0, 0};
    area.push_back(Point(kStart, 58.0f, 17.0f, 0, earlier));
    area.push_back(Point(kSpecial, 58.0f, 17.0f, 5, earlier.Plus(300)));
    area.push_back(Point(kEnd, 58.01f, 17.0f, 2000, earlier.Plus(600)));
    LogLayout layout;
    layout.areaCount = 200;  // one read chunk: the rows can name reads by their number
    return UnitWithLog(area, 7, current, layout);
}

std::size_t AnswerBytes(const sim::ReceivedCommand& c, std::size_t eepromSize)
{
    switch (c.letter) {
    case 'a': return 7;
    case 'c': return 2;
    case 'd':
    case 'f': return 1;
    case 'e': return c.length + 1;
    case 'g': return eepromSize + 1;
    case 'i': return 257;
    default: return 0;
    }
}

// Line time since an arbitrary start, in seconds: the in-process line's
// clock, or the wall clock for a unit behind a pseudo-terminal.
double LineSeconds(const test::InProcessDevice& rig) { return static_cast<double>(rig.link->NowMs()) / 1000.0; }
double LineSeconds(const test::SimDevice&)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One device object and one unit for all the rows of an operation.
template <class Line>
class Matrix {
public:
    explicit Matrix(Op operation) : op(operation), rig(MatrixUnit()), initial(MatrixUnit()) {}

    Outcome Run()
    {
        ui = RecordingUi{};
        ui.answers = {true, true};
        const OperationContext ctx{*rig.device, ui, catalogue, QLocale::c(), FixedClock(kRigNow)};
        switch (op) {
        case Op::Repair: return RunRepair(ctx, RepairOptions{});
        case Op::RepairWholeMemory: {
            RepairOptions o;
            o.wholeMemory = true;
            return RunRepair(ctx, o);
        }
        case Op::Erase: return RunErase(ctx, EraseOptions{false});
        case Op::FullErase: return RunErase(ctx, EraseOptions{true});
        case Op::Restore: return RunRestore(ctx);
        case Op::Dump: {
            ServiceSettings settings{ScrambleBytes("127.0.0.1", 7), ScrambleBytes("service", 9),
                                     ScrambleBytes("not-used", 11)};
            MemoryFtp ftp;
            DumpEnvironment env;
            env.ftp = &ftp;
            return RunMemoryDump(ctx, settings, env);
        }
        }
        return Outcome::Because(Reason::NoUnit);
    }

    void ResetUnit()
    {
        rig.unit->SetFaults(Faults{});
        rig.unit->WithUnit([this](sim::VirtualUnit& u) { u.State() = initial; });
        rig.unit->ClearLog();
    }

    // Runs the operation's rows with an unplug point, or those without.
    void CheckRows(bool unplugRows)
    {
        // A healthy run first: it must end normally, and its commands place the unplug points.
        ResetUnit();
        ASSERT_EQ(Run(), Ending::Completed) << ui.lines.join("\n").toStdString();
        ASSERT_EQ(ui.lines.back(), NormalEnd(op));
        const std::vector<sim::ReceivedCommand> healthy = rig.unit->Log();
        const std::size_t eepromSize = initial.eeprom.size();
        auto unplugAfter = [&](const UnplugPoint& p) -> uint64_t {
            uint64_t before = 0;
            int seen = 0;
            for (const auto& c : healthy) {
                if (c.ignored != sim::Ignored::No)
                    continue;
                if (c.letter == p.letter && ++seen == p.occurrence)
                    return before + p.offset;
                before += AnswerBytes(c, eepromSize);
            }
            ADD_FAILURE() << "the healthy run has no command " << p.letter << " #" << p.occurrence;
            return before;
        };

        for (const Row& row : RowsFor(op)) {
            if (row.unplug.has_value() != unplugRows)
                continue;
            SCOPED_TRACE(std::string(Name(op)) + ": " + row.phase);
            ResetUnit();
            Faults faults = row.faults;
            if (row.unplug)
                faults.unplugAfterBytes = unplugAfter(*row.unplug);
            rig.unit->SetFaults(faults);

            const double started = LineSeconds(rig);
            const Outcome result = Run();
            const double seconds = LineSeconds(rig) - started;

            EXPECT_EQ(result == Ending::Completed, row.completes);
            ASSERT_FALSE(ui.lines.isEmpty());
            EXPECT_EQ(ui.lines.back(), row.lastLine) << ui.lines.join(" | ").toStdString();
            EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(" | ").toStdString();
            EXPECT_FALSE(rig.device->isConnected());
            EXPECT_FALSE(rig.link->IsOpen());
            // No hang: every wait is bounded by the link's time-outs (a few seconds at most here).
            EXPECT_LT(seconds, 30.0);

            const sim::UnitState after = rig.unit->StateCopy();
            switch (row.memory) {
            case Memory::Unchanged:
                EXPECT_TRUE(after.flash == initial.flash) << "flash changed";
                EXPECT_TRUE(after.eeprom == initial.eeprom) << "EEPROM changed";
                break;
            case Memory::EepromUnchanged: EXPECT_TRUE(after.eeprom == initial.eeprom) << "EEPROM changed"; break;
            case Memory::FlashUnchanged: EXPECT_TRUE(after.flash == initial.flash) << "flash changed"; break;
            case Memory::CountZeroed: EXPECT_EQ(StoredCount(after), 0); break;
            case Memory::Any: break;
            }

            // The same device object serves a healthy unit right after.
            if (!rig.unit->IsPlugged())
                rig.Replug();
            ResetUnit();
            EXPECT_EQ(Run(), Ending::Completed) << ui.lines.join(" | ").toStdString();
            EXPECT_EQ(ui.lines.back(), NormalEnd(op));
        }
    }

private:
    const Op op;
    test::DeviceRig<Line> rig;
    const sim::UnitState initial;
    Catalogue catalogue{Language::Swedish};
    RecordingUi ui;
};

class FaultMatrix : public ::testing::TestWithParam<Op> {};

// The faults in what the unit answers, with the unit in process: the line's
// clock stands in for the waits.
TEST_P(FaultMatrix, AnswerFaultsEndAsListedAndTheNextRunSucceeds)
{
    EnvGuard utc("TZ", "UTC");
    Matrix<test::InProcessLine>(GetParam()).CheckRows(false);
}

// The unit pulled mid-answer, on a pseudo-terminal: the serial port sees the
// line hang up, and the replugged unit sits on a new one.
TEST_P(FaultMatrix, UnplugsEndAsListedAndAReplugServes)
{
    EnvGuard utc("TZ", "UTC");
    Matrix<test::PtyLine>(GetParam()).CheckRows(true);
}

INSTANTIATE_TEST_SUITE_P(Operations, FaultMatrix,
                         ::testing::Values(Op::Repair, Op::RepairWholeMemory, Op::Erase, Op::FullErase, Op::Restore,
                                           Op::Dump),
                         [](const ::testing::TestParamInfo<Op>& info) {
                             std::string n = Name(info.param);
                             for (char& ch : n)
                                 if (ch == '-')
                                     ch = '_';
                             return n;
                         });

}  // namespace
}  // namespace lumvik::ops_test
