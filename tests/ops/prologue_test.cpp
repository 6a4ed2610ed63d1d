// The prologue every operation runs first, against virtual units.

#include <gtest/gtest.h>

#include "core/prologue.h"
#include "link/posix_serial_port.h"
#include "tests/ops/ops_support.h"

namespace lumvik::ops_test {
namespace {

// What a previous operation left behind must be gone.
void Dirty(RecordingUi& ui)
{
    // Both values differ from what the tests later expect, so a run that failed to reset the lines
    // or the progress position would show up in the comparison with the exact list and with 0.
    ui.lines = {"from the previous operation"};
    ui.progressPosition = 77;
}

TEST(Prologue, LumvikWithTripLogWritesOneLineAndStaysConnected)
{
    InProcessRig rig(sim::MakeLumvik(1, 12, 0x00, true));
    Dirty(rig.ui);
    EXPECT_TRUE(ConnectAndCheckDevice(rig.Context(), UnitKind::WithTripLog).completed());
    EXPECT_EQ(rig.ui.lines, QStringList{kConnected});
    EXPECT_EQ(rig.ui.progressPosition, 0);
    EXPECT_TRUE(rig.device->isConnected());
    // A prologue that completes leaves the connection open for the operation that follows, so the
    // test closes it itself.
    rig.device->Disconnect();
}

TEST(Prologue, LumvikWithoutTripLogServesOnlyTheDump)
{
    InProcessRig rig(sim::MakeLumvik(1, 12, 0x00, false));
    EXPECT_TRUE(ConnectAndCheckDevice(rig.Context(), UnitKind::Any).completed());
    EXPECT_EQ(rig.ui.lines, QStringList{kConnected});
    // Closing here lets the second prologue connect afresh.
    rig.device->Disconnect();

    EXPECT_FALSE(ConnectAndCheckDevice(rig.Context(), UnitKind::WithTripLog).completed());
    // The connected line appears once, although two prologues ran on this rig: the second run
    // dropped the first one's line, then added its refusal and closed the connection.
    EXPECT_EQ(rig.ui.lines, (QStringList{kConnected, "Din enhet saknar körjournal"}));
    EXPECT_FALSE(rig.device->isConnected());
}

TEST(Prologue, NavimotraIsRefusedForEveryOperation)
{
    InProcessRig rig(sim::MakeNavimotra(2, 5, sim::UsbIdentity::Own, true));
    const QStringList expected{"Navimotra, Firmware 2.5, ansluten...",
                               "Det här programmet stödjer inte Navimotra, vänligen använd Navimotra Updater istället"};
    // UnitKind::Any still refuses this unit, so the refusal does not depend on whether a trip log
    // is asked for.
    EXPECT_FALSE(ConnectAndCheckDevice(rig.Context(), UnitKind::Any).completed());
    EXPECT_EQ(rig.ui.lines, expected);
    EXPECT_FALSE(rig.device->isConnected());
    // A trip-log operation stops after the prologue without a line of its own.
    EXPECT_EQ(RunErase(rig.Context(), {}), Ending::Stopped);
    // RunErase runs the prologue again on the same user interface. The list is still two lines
    // long, so the old ones were replaced and the erase added nothing.
    EXPECT_EQ(rig.ui.lines, expected);
}

TEST(Prologue, NoUnitLeavesOnlyTheNotFoundLine)
{
    InProcessRig rig(sim::MakeLumvik());
    rig.unit->Unplug();  // the port can no longer be opened
    Dirty(rig.ui);
    EXPECT_FALSE(ConnectAndCheckDevice(rig.Context(), UnitKind::WithTripLog).completed());
    EXPECT_EQ(rig.ui.lines, QStringList{"Hittar ingen Navimotra eller Lumvik"});
    EXPECT_EQ(rig.ui.progressPosition, 0);
    EXPECT_FALSE(rig.device->isConnected());
}

TEST(Prologue, TheContextsStopTokenReachesTheDevice)
{
    InProcessRig rig(sim::MakeLumvik());
    std::stop_source stop;
    // The stop is requested before the call, so the prologue meets it before a command goes out;
    // the empty unit log below confirms that.
    stop.request_stop();
    OperationContext ctx = rig.Context();
    ctx.stop = stop.get_token();
    EXPECT_EQ(ConnectAndCheckDevice(ctx, UnitKind::WithTripLog).reason, Reason::Interrupted);
    // The line is the same as for a missing unit. The reason in the outcome is what tells an
    // interruption apart.
    EXPECT_EQ(rig.ui.lines, QStringList{"Hittar ingen Navimotra eller Lumvik"});
    EXPECT_TRUE(rig.unit->Log().empty());
    EXPECT_FALSE(rig.device->isConnected());
}

// The front ends tell these causes apart from the outcome alone.
TEST(Prologue, TheOutcomeSaysWhatStoodBetweenTheToolAndAUnit)
{
    InProcessRig rig(sim::MakeLumvik());
    auto port = std::make_unique<PosixSerialPort>();
    port->SetFixedPort("/dev/lumvik-no-such-port", false);
    LumvikDevice missing(std::move(port));
    const OperationContext ctx{missing, rig.ui, rig.catalogue, QLocale::c(), FixedClock(kRigNow)};
    const Outcome noPort = ConnectAndCheckDevice(ctx, UnitKind::Any);
    EXPECT_EQ(noPort.reason, Reason::PortNotOpenable);
    EXPECT_EQ(noPort.detail, "/dev/lumvik-no-such-port");
    EXPECT_EQ(noPort.portFault, PortFault::Missing);
    // With no open port nothing could be asked, so silence is not claimed here; that flag belongs
    // to the next case, where the port opens and the unit stays mute.
    EXPECT_FALSE(noPort.nothingAnswered);

    // The port opens, and nothing on it answers either dialect.
    rig.unit->SetFaults(sim::Faults{true, {}, {}});
    const Outcome silent = ConnectAndCheckDevice(rig.Context(), UnitKind::Any);
    EXPECT_EQ(silent.reason, Reason::NoUnit);
    EXPECT_EQ(silent.portFault, PortFault::None);
    EXPECT_TRUE(silent.nothingAnswered);

    // A unit that answers is no such case.
    rig.unit->SetFaults(sim::Faults{});
    // The same rig is used again with its faults cleared, which shows that the earlier silence
    // leaves no trace in a later outcome.
    const Outcome found = ConnectAndCheckDevice(rig.Context(), UnitKind::Any);
    EXPECT_TRUE(found.completed());
    EXPECT_FALSE(found.nothingAnswered);
    rig.device->Disconnect();
}

}  // namespace
}  // namespace lumvik::ops_test
