// The prologue every operation runs first, against virtual units.

#include <gtest/gtest.h>

#include "core/prologue.h"
#include "tests/ops/ops_support.h"

namespace lumvik::ops_test {
namespace {

// What a previous operation left behind must be gone.
void Dirty(RecordingUi& ui)
{
    ui.lines = {"from the previous operation"};
    ui.progressPosition = 77;
}

TEST(Prologue, LumvikWithTripLogWritesOneLineAndStaysConnected)
{
    InProcessRig rig(sim::MakeLumvik(1, 12, 0x00, true));
    Dirty(rig.ui);
    EXPECT_TRUE(ConnectAndCheckDevice(rig.Context(), true).completed());
    EXPECT_EQ(rig.ui.lines, QStringList{kConnected});
    EXPECT_EQ(rig.ui.progressPosition, 0);
    EXPECT_TRUE(rig.device->isConnected());
    rig.device->Disconnect();
}

TEST(Prologue, LumvikWithoutTripLogServesOnlyTheDump)
{
    InProcessRig rig(sim::MakeLumvik(1, 12, 0x00, false));
    EXPECT_TRUE(ConnectAndCheckDevice(rig.Context(), false).completed());
    EXPECT_EQ(rig.ui.lines, QStringList{kConnected});
    rig.device->Disconnect();

    EXPECT_FALSE(ConnectAndCheckDevice(rig.Context(), true).completed());
    EXPECT_EQ(rig.ui.lines, (QStringList{kConnected, "Din enhet saknar körjournal"}));
    EXPECT_FALSE(rig.device->isConnected());
}

TEST(Prologue, NavimotraIsRefusedForEveryOperation)
{
    InProcessRig rig(sim::MakeNavimotra(2, 5, sim::UsbIdentity::Own, true));
    const QStringList expected{"Navimotra, Firmware 2.5, ansluten...",
                               "Det här programmet stödjer inte Navimotra, vänligen använd Navimotra Updater istället"};
    EXPECT_FALSE(ConnectAndCheckDevice(rig.Context(), false).completed());
    EXPECT_EQ(rig.ui.lines, expected);
    EXPECT_FALSE(rig.device->isConnected());
    // A trip-log operation stops after the prologue without a line of its own.
    EXPECT_EQ(RunErase(rig.Context(), {}), Ending::Stopped);
    EXPECT_EQ(rig.ui.lines, expected);
}

TEST(Prologue, NoUnitLeavesOnlyTheNotFoundLine)
{
    InProcessRig rig(sim::MakeLumvik());
    rig.unit->Unplug();  // the port can no longer be opened
    Dirty(rig.ui);
    EXPECT_FALSE(ConnectAndCheckDevice(rig.Context(), true).completed());
    EXPECT_EQ(rig.ui.lines, QStringList{"Hittar ingen Navimotra eller Lumvik"});
    EXPECT_EQ(rig.ui.progressPosition, 0);
    EXPECT_FALSE(rig.device->isConnected());
}

TEST(Prologue, TheContextsStopTokenReachesTheDevice)
{
    InProcessRig rig(sim::MakeLumvik());
    std::stop_source stop;
    stop.request_stop();
    OperationContext ctx = rig.Context();
    ctx.stop = stop.get_token();
    EXPECT_FALSE(ConnectAndCheckDevice(ctx, true).completed());
    EXPECT_EQ(rig.ui.lines, QStringList{"Hittar ingen Navimotra eller Lumvik"});
    EXPECT_EQ(rig.device->lastError().status, Status::Cancelled);
    EXPECT_TRUE(rig.unit->Log().empty());
    EXPECT_FALSE(rig.device->isConnected());
}

}  // namespace
}  // namespace lumvik::ops_test
