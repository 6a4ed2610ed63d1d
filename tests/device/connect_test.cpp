// Connecting to and disconnecting from virtual units of both families.
#include <gtest/gtest.h>

#include "sim/unit_state.h"
#include "tests/support/sim_device.h"

namespace lumvik {
namespace {

using sim::FaultRule;
using sim::Faults;
using test::SimDevice;

TEST(Connect, LumvikIdentifiesAndDisconnectsCleanly)
{
    // The third argument becomes the byte that carries the flash bits. Its bit 0x01 selects
    // 1056-byte pages, and 1056 * 8192 gives the 8650752 bytes expected below.
    auto state = sim::MakeLumvik(1, 12, 0x01 | 0x04);
    state.ident[3] = 0x40;  // GPRS
    SimDevice s(std::move(state));
    LumvikDevice& dev = *s.device;
    ASSERT_EQ(dev.Connect(), Status::Ok);
    const DeviceIdentity& id = dev.identity();
    EXPECT_TRUE(dev.isConnected());
    EXPECT_EQ(id.family, UnitFamily::Lumvik);
    EXPECT_TRUE(id.hasTripLog);
    EXPECT_EQ(id.firmwareMajor, 1);
    EXPECT_EQ(id.firmwareMinor, 12);
    EXPECT_EQ(id.geometry.flashPageSize, 1056);
    EXPECT_EQ(id.geometry.flashPageCount, 8192u);
    EXPECT_EQ(id.geometry.flashSize, 8650752u);
    EXPECT_EQ(id.geometry.eepromSize, 128);
    // The comparison runs over the unit's own length, 128 bytes here, because the device's image
    // array is larger than this EEPROM.
    const auto unitEeprom = s.unit->StateCopy().eeprom;
    EXPECT_TRUE(std::equal(unitEeprom.begin(), unitEeprom.end(), dev.eeprom().bytes.begin()));
    EXPECT_EQ(s.link->CurrentBaud(), 9600u);
    // One identification and one EEPROM read make up the whole connect sequence, so an extra retry
    // or probe would show up here.
    EXPECT_EQ(sim::LettersOf(s.unit->Log()), "ag");

    // Connected: nothing is sent, whatever the arguments.
    s.unit->ClearLog();
    // With both families switched off a fresh attempt could find nothing, so Ok can only come from
    // the check for an existing connection.
    EXPECT_EQ(dev.Connect({.tryLumvik = false, .tryNavimotra = false, .acceptStatusNak = false}), Status::Ok);
    EXPECT_TRUE(s.unit->Log().empty());

    EXPECT_EQ(dev.Disconnect(), Status::Ok);
    EXPECT_FALSE(dev.isConnected());
    EXPECT_FALSE(s.link->IsOpen());
    EXPECT_EQ(sim::LettersOf(s.unit->Log()), "b");
    // The identity stays readable after disconnecting.
    EXPECT_TRUE(dev.identity().isLumvik());

    // A second disconnect is a successful no-op. Callers may therefore disconnect without first
    // asking whether a connection exists.
    s.unit->ClearLog();
    EXPECT_EQ(dev.Disconnect(), Status::Ok);
    EXPECT_TRUE(s.unit->Log().empty());
}

TEST(Connect, InvalidReleaseKindBecomesReleaseZeroInTheImage)
{
    // Firmware 1.1 is the first version whose release bytes are judged, so it is the lowest one
    // that can show the rule.
    auto state = sim::MakeLumvik(1, 1, 0x00);
    state.eeprom[84] = 'x';
    state.eeprom[85] = 7;
    // Connect verifies the EEPROM. Bytes 84 and 85 lie inside a checked block, so without new
    // check bytes the connection would fail before the release kind was looked at.
    sim::FixEepromCheckBytes(state);
    SimDevice s(std::move(state));
    ASSERT_EQ(s.device->Connect(), Status::Ok);
    EXPECT_EQ(s.device->eeprom().firmwareReleaseNumber(), 0);
    EXPECT_EQ(s.device->eeprom().firmwareReleaseKind(), 'x');
    s.device->Disconnect();
}

TEST(Connect, RefusedIdentificationWithStatusOnlyWhenAccepted)
{
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        SimDevice s(sim::MakeLumvik(1, 5, 0x00));
        // The three members of Faults are the silent flag, the list of rules, and an optional
        // number of answer bytes after which the unit goes away.
        s.unit->SetFaults(Faults{false, {FaultRule::Nak('a', 0x80)}, {}});
        // Leaving out the other family means a refused identification ends the attempt, so the
        // result depends on acceptStatusNak alone.
        EXPECT_EQ(s.device->Connect({.tryNavimotra = false, .acceptStatusNak = accept}),
                  accept ? Status::Ok : Status::NoUnit);
        EXPECT_EQ(s.device->identity().isLumvik(), accept);
        EXPECT_EQ(s.link->IsOpen(), accept);
        s.device->Disconnect();
    }
}

TEST(Connect, FailuresLeaveTheLinkClosed)
{
    // Each case breaks a different step: no answer at all, an EEPROM that reads but does not
    // verify, a refused EEPROM read, and an identification cut to two bytes. The caller sees
    // NoUnit for all four.
    struct Case {
        const char* name;
        Faults faults;
        bool corruptEeprom;
    } cases[] = {
        {"silent unit", Faults{true, {}, {}}, false},
        {"EEPROM failing its check bytes", Faults{}, true},
        {"EEPROM read refused", Faults{false, {FaultRule::Nak('g', 0x10)}, {}}, false},
        {"short identification", Faults{false, {FaultRule::Short('a', 2)}, {}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Flipping one bit without recomputing the check bytes makes the verified read during
        // Connect fail.
        auto state = sim::MakeLumvik(1, 5, 0x00);
        if (c.corruptEeprom)
            state.eeprom[3] ^= 1;
        SimDevice s(std::move(state));
        s.unit->SetFaults(c.faults);
        EXPECT_EQ(s.device->Connect({.tryNavimotra = false}), Status::NoUnit);
        EXPECT_FALSE(s.device->identity().isLumvik());
        EXPECT_FALSE(s.device->isConnected());
        EXPECT_FALSE(s.link->IsOpen());
    }

    // A port that cannot be opened also ends in NoUnit. The reason stays available from the link
    // as its open error.
    SimDevice none(sim::MakeLumvik());
    none.link->SetFixedPort("/dev/no-such-port", false);
    EXPECT_EQ(none.device->Connect(), Status::NoUnit);
    EXPECT_EQ(none.link->OpenError(), Status::IoError);
}

TEST(Connect, NavimotraOnTheUnitsOwnIdentity)
{
    SimDevice s(sim::MakeNavimotra(2, 5, sim::UsbIdentity::Own, true));
    ASSERT_EQ(s.device->Connect(), Status::Ok);
    const DeviceIdentity& id = s.device->identity();
    EXPECT_EQ(id.family, UnitFamily::Navimotra);
    EXPECT_EQ(id.firmwareMajor, 2);
    EXPECT_EQ(id.firmwareMinor, 5);
    EXPECT_TRUE(id.hasTripLog);
    // Unlike the FTDI case further down, no chip code is read here, so the flash size does not
    // depend on the unit's memory.
    EXPECT_EQ(id.geometry.flashSize, 540672u);  // the unit's own fixed chip
    EXPECT_EQ(id.geometry.eepromSize, 128);
    // The raw identification went unanswered; the hex probe, identity and EEPROM followed.
    EXPECT_EQ(sim::LettersOf(s.unit->Log(), true), "ABJ");
    s.unit->ClearLog();
    EXPECT_EQ(s.device->Disconnect(), Status::Ok);
    EXPECT_EQ(sim::LettersOf(s.unit->Log()), "D");
}

TEST(Connect, NavimotraBehindFtdiAt4800IsFoundOnTheTwelfthProbe)
{
    SimDevice s(sim::MakeNavimotra(2, 7, sim::UsbIdentity::Ftdi, true, 2, true), true);
    ASSERT_EQ(s.device->Connect(), Status::Ok);
    EXPECT_TRUE(s.device->identity().isNavimotra());
    // The device remembers the speed at which the unit answered, while the link itself has since
    // moved up to 250000. The two values must not be confused.
    EXPECT_EQ(DeviceTestAccess::LinkBaud(*s.device), 4800u);
    EXPECT_EQ(s.link->CurrentBaud(), 250000u);
    EXPECT_EQ(s.device->identity().geometry.flashSize, 65536u);  // chip code 2 read from its memory
    EXPECT_EQ(s.device->identity().geometry.eepromSize, 0);      // firmware 2.7 has none to read
    auto log = s.unit->Log();
    // The FTDI port never gets the raw identification.
    for (const auto& c : log)
        EXPECT_NE(c.dialect, sim::Dialect::Raw);
    // The log also holds probes the unit left unanswered, so a total of 12 means that eleven
    // failed before the one that worked.
    int probes = 0;
    for (const auto& c : log)
        probes += c.letter == 'A';
    EXPECT_EQ(probes, 12);

    s.unit->ClearLog();
    EXPECT_EQ(s.device->Disconnect(), Status::Ok);
    log = s.unit->Log();
    ASSERT_FALSE(log.empty());
    // Behind the FTDI port the first frame of a disconnect is C with a parameter, whereas a unit
    // on its own USB identity gets D.
    EXPECT_EQ(log[0].letter, 'C');
    EXPECT_EQ(log[0].Params()[0], 0x67);
    EXPECT_EQ(s.link->IsOpen(), false);
}

TEST(Connect, UnplugDuringTransfersFailsBoundedAndAReplugWorks)
{
    auto state = sim::MakeLumvik(1, 5, 0x00);
    SimDevice s(std::move(state));
    ASSERT_EQ(s.device->Connect(), Status::Ok);
    std::vector<uint8_t> buf(20000, 0);

    // Mid-read: the unit goes away after 5000 more answer bytes.
    s.unit->SetFaults(Faults{false, {}, 5000});
    EXPECT_NE(s.device->ReadFlash(0, 20000, nullptr, buf.data()), Status::Ok);
    s.device->Disconnect();
    EXPECT_FALSE(s.link->IsOpen());

    s.Replug();
    // The limit on answer bytes has to be lifted before connecting again, or it could cut off the
    // new identification too.
    s.unit->SetFaults(Faults{});
    ASSERT_EQ(s.device->Connect(), Status::Ok);
    // Mid-programming: the unit goes away after a few acknowledgements.
    s.unit->SetFaults(Faults{false, {}, 3});
    DeviceTestAccess::SetError(*s.device, {});
    EXPECT_NE(DeviceTestAccess::Writer(*s.device).ProgramFlash(0x1000, 5000, buf.data(), nullptr), Status::Ok);
    s.device->Disconnect();

    s.Replug();
    s.unit->SetFaults(Faults{});
    ASSERT_EQ(s.device->Connect(), Status::Ok);
    // The same device object completes a full read after two lost units, so no stale state from
    // either failure remains in the way.
    EXPECT_EQ(s.device->ReadFlash(0, 20000, nullptr, buf.data()), Status::Ok);
    s.device->Disconnect();
}

}  // namespace
}  // namespace lumvik
