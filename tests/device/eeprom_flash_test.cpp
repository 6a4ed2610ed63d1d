// EEPROM image and flash access against the virtual unit on a pseudo-terminal.
#include <gtest/gtest.h>

#include <type_traits>

#include "device/unit_writer.h"
#include "sim/unit_state.h"
#include "tests/support/sim_device.h"

namespace lumvik {
namespace {

using sim::FaultRule;
using sim::Faults;
using test::SimDevice;

// The write commands are reachable only through a writer, and a writer only
// with a key that the write guard (and these tests) may make.
template <class T>
concept ProgramsFlash = requires(T& t, const uint8_t* p) { t.ProgramFlash(0u, 0u, p, nullptr); };
// The concept yields false, not a compile error, when the member is absent or inaccessible, which
// lets the assertions below state a negative.
template <class T>
concept WritesEeprom = requires(T& t) { t.WriteEeprom(); };
static_assert(ProgramsFlash<UnitWriter> && WritesEeprom<UnitWriter>);
// If a write command became public on the device, the build would stop here before a single test
// ran.
static_assert(!ProgramsFlash<LumvikDevice> && !WritesEeprom<LumvikDevice>);
// Without a default constructor for the key and without a writer built from a device alone, code
// cannot get round the guard by accident. The tests obtain their writer from DeviceTestAccess.
static_assert(!std::is_default_constructible_v<WriteKey>);
static_assert(!std::is_constructible_v<UnitWriter, LumvikDevice&>);

// The i >> 8 term breaks the 256-byte period that i * 7 has alone. With seed 3, byte 0 is 3 and
// byte 256 is 3 + 1792 + 1, which wraps to 4, so a chunk stored 256 bytes off does not compare
// equal.
std::vector<uint8_t> Pattern(std::size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return v;
}

TEST(Eeprom, ReadOfA128ByteEepromZeroesTheUpperHalfAndAsksWithSize0x80)
{
    SimDevice s(sim::MakeLumvik(1, 5, 0x00));
    // Attaching leaves the log empty, so the exact frame counts in these tests cover only the
    // calls the test makes itself.
    s.AttachLumvik();
    // A non-zero filling shows that the read itself cleared the upper half, not that it happened
    // to be zero before.
    s.device->mutableEeprom().bytes.fill(0x5A);
    ASSERT_EQ(s.device->ReadEeprom(EepromCheck::Verify), Status::Ok);
    auto eeprom = s.unit->StateCopy().eeprom;
    ASSERT_EQ(eeprom.size(), 128u);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(s.device->eeprom().bytes[i], eeprom[i]) << i;
    for (int i = 128; i < 256; ++i)
        ASSERT_EQ(s.device->eeprom().bytes[i], 0) << i;
    auto log = s.unit->Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].letter, 'g');
    // The second parameter is the size in a single byte: 128 goes out as 0x80, while 256 wraps to
    // 0x00.
    EXPECT_EQ(std::vector<uint8_t>(log[0].Params().begin(), log[0].Params().end()), (std::vector<uint8_t>{0x00, 0x80}));
}

TEST(Eeprom, VerifiedReadOfA256ByteEepromTestsOnlyItsCheckedBlocks)
{
    // Damage at 128, 158, 224 and 254 goes unnoticed because no check byte covers those places.
    // Offsets 160 and 222 mark the two ends of the upper stretch that is covered, and the rest
    // sample the lower 128 bytes.
    struct Case {
        int offset;
        bool passes;
    } cases[] = {{128, true}, {158, true}, {224, true}, {254, true}, {160, false}, {222, false},
                 {0, false}, {40, false}, {94, false}, {100, false}};
    // Flash bit 0x02 selects the model with the 256-byte EEPROM.
    SimDevice s(sim::MakeLumvik(1, 5, 0x02));
    s.AttachLumvik();
    ASSERT_EQ(s.device->identity().geometry.eepromSize, 256);
    const auto good = s.unit->StateCopy().eeprom;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // Every case starts again from the good copy, so exactly one bit is wrong at a time and
        // earlier damage cannot decide the result.
        s.unit->WithUnit([&](sim::VirtualUnit& u) {
            u.State().eeprom = good;
            u.State().eeprom[c.offset] ^= 0x10;
        });
        // The marker 0x33 tells an untouched image from one that was overwritten before the
        // verification failed.
        s.device->mutableEeprom().bytes.fill(0x33);
        EXPECT_EQ(s.device->ReadEeprom(EepromCheck::Verify), c.passes ? Status::Ok : Status::BadData);
        // A failed read leaves the image alone.
        EXPECT_EQ(s.device->eeprom().bytes[0], c.passes ? good[0] : 0x33);
        // Without verification every block passes.
        EXPECT_EQ(s.device->ReadEeprom(EepromCheck::AsStored), Status::Ok);
    }
    EXPECT_EQ(s.unit->Log()[0].Params()[1], 0x00);  // a 256-byte EEPROM is asked with size 0x00
}

TEST(Eeprom, ReadAcknowledgedWithOtherThanAckNeverReplacesTheImage)
{
    SimDevice s(sim::MakeLumvik(1, 5, 0x00));
    s.AttachLumvik();
    // The refusal carries status 0x00, which an identification may accept as success. For an
    // EEPROM read it must still count as a failure.
    for (const FaultRule& rule : {FaultRule::WrongAck('g', 0x9A), FaultRule::Nak('g', 0x00), FaultRule::Short('g', 1),
                                  FaultRule::NoAnswer('g')}) {
        s.unit->SetFaults(Faults{false, {rule}, {}});
        s.device->mutableEeprom().bytes.fill(0x77);
        // AsStored switches off the check-byte test, so the failure has to come from the answer
        // itself.
        EXPECT_NE(s.device->ReadEeprom(EepromCheck::AsStored), Status::Ok);
        EXPECT_EQ(s.device->eeprom().bytes[0], 0x77);
    }
}

TEST(Eeprom, WriteRecomputesCheckBytesWithBlockBByFirmware)
{
    // Firmware 0.6 ends block B at byte 62 and firmware 0.7 at byte 94. The check byte sits at 95
    // in both.
    struct Case {
        uint8_t minor;
        int blockBEnd;
    } cases[] = {{6, 62}, {7, 94}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minor);
        SimDevice s(sim::MakeLumvik(0, c.minor, 0x00));
        s.AttachLumvik();
        // The write sends the whole image, so the image is first filled from the unit to keep the
        // bytes the test does not change.
        ASSERT_EQ(s.device->ReadEeprom(EepromCheck::AsStored), Status::Ok);
        EepromImage& img = s.device->mutableEeprom();
        img.setStoredRecordCount(1234);
        // Byte 70 counts towards check byte 95 only with firmware 0.7. With 0.6 it changes while
        // the block B sum must ignore it, so a wrong block end gives a wrong byte.
        img.bytes[70] = 0x42;  // inside 63–94
        img.bytes[40] = 0x24;
        ASSERT_EQ(DeviceTestAccess::Writer(*s.device).WriteEeprom(), Status::Ok);
        auto written = s.unit->StateCopy().eeprom;
        ASSERT_EQ(written.size(), 128u);
        // The count is stored low byte first: 1234 is 0x04D2, so byte 26 holds 0xD2 and byte 27
        // holds 0x04.
        EXPECT_EQ(written[26] | (written[27] << 8), 1234);
        // The setters change only their own bytes. The three check bytes are brought up to date by
        // WriteEeprom, which is why they are compared in the unit and not in the image.
        EXPECT_EQ(written[31], EepromCheckByte(written.data(), 0, 30));
        EXPECT_EQ(written[95], EepromCheckByte(written.data(), 32, c.blockBEnd));
        EXPECT_EQ(written[127], EepromCheckByte(written.data(), 96, 126));
        auto log = s.unit->Log();
        // This has to be an assertion that stops the test, since size() - 2 would wrap round on a
        // shorter log.
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[log.size() - 2].letter, 'f');
        EXPECT_EQ(log[log.size() - 2].Params()[1], 0x80);
        EXPECT_EQ(log.back().letter, 'g');  // the read-back
    }
}

// A write the unit acknowledges is read back: one that did not stick is
// written once more, and a second failure fails the write, never success
// with the unit wrong.
TEST(Eeprom, WriteIsReadBackAndRepeatedOnceWhenItDidNotStick)
{
    // The trailing 1 limits a fault to the first write, so the repeat succeeds. Without it the
    // fault hits both writes and the call must report BadData after exactly two attempts.
    struct Case {
        const char* name;
        sim::FaultRule rule;
        bool succeeds;
        std::string frames;  // the f and g frames after the write started
    } cases[] = {
        {"stored", sim::FaultRule{}, true, "fg"},
        {"first write not stored", sim::FaultRule::WriteNotStored('f', 1), true, "fgfg"},
        {"never stored", sim::FaultRule::WriteNotStored('f'), false, "fgfg"},
        {"first write with a damaged byte", sim::FaultRule::WriteByteWrong('f', 20, 0x01, 1), true, "fgfg"},
        {"always a damaged byte", sim::FaultRule::WriteByteWrong('f', 20), false, "fgfg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimDevice s(sim::MakeLumvik(1, 12, 0x00));
        s.AttachLumvik();
        ASSERT_EQ(s.device->ReadEeprom(EepromCheck::Verify), Status::Ok);
        s.device->mutableEeprom().setStoredRecordCount(77);
        sim::Faults faults;
        // A default rule stands for no fault and is left out of the list.
        if (c.rule.kind != sim::FaultKind::None)
            faults.rules.push_back(c.rule);
        s.unit->SetFaults(faults);
        // The read above already logged a g, which would otherwise appear in front of the expected
        // frames.
        s.unit->ClearLog();
        EXPECT_EQ(DeviceTestAccess::Writer(*s.device).WriteEeprom(), c.succeeds ? Status::Ok : Status::BadData);
        EXPECT_EQ(sim::LettersOf(s.unit->Log()), c.frames);
        const auto stored = s.unit->StateCopy().eeprom;
        // After a failed write the content of the unit is not specified, so only the successful
        // cases look at it.
        if (c.succeeds) {
            EXPECT_EQ(stored[26], 77);
            EXPECT_TRUE(VerifyEepromCheckBytes(stored.data(), static_cast<int>(stored.size())));
        }
    }
}

TEST(Eeprom, NavimotraReadWithSizeZeroSendsNothing)
{
    SimDevice s(sim::MakeNavimotra(2, 7, sim::UsbIdentity::Own));
    s.link->FindAndOpen(9600);
    DeviceIdentity id;
    // The geometry keeps its default size of 0, the same as a connected unit with firmware 2.7
    // has. The read reports failure without asking the unit for zero bytes.
    id.family = UnitFamily::Navimotra;  // with an EEPROM size of 0
    DeviceTestAccess::Attach(*s.device, id);
    EXPECT_FALSE(DeviceTestAccess::ReadNavimotraEeprom(*s.device));
    EXPECT_TRUE(s.unit->Log().empty());
}

TEST(Flash, ReadsInChunksOf4096AndCountZeroSendsNothing)
{
    SimDevice s(sim::MakeLumvik(1, 5, 0x00));
    auto content = Pattern(20000, 3);
    // The content starts at the unaligned address 100, because read chunks are counted from the
    // requested start and not from a page or a multiple of 4096.
    s.unit->WithUnit([&](sim::VirtualUnit& u) { std::copy(content.begin(), content.end(), u.State().flash.begin() + 100); });
    s.AttachLumvik();

    std::vector<uint8_t> out(10000);
    ASSERT_EQ(s.device->ReadFlash(100, 0, nullptr, out.data()), Status::Ok);
    EXPECT_TRUE(s.unit->Log().empty());

    ASSERT_EQ(s.device->ReadFlash(100, 10000, nullptr, out.data()), Status::Ok);
    // 10000 bytes split into 4096 + 4096 + 1808.
    EXPECT_EQ(sim::LengthsOf(s.unit->Log(), 'e'), (std::vector<uint32_t>{4096, 4096, 1808}));
    EXPECT_TRUE(std::equal(out.begin(), out.end(), content.begin()));
}

TEST(Flash, ProgramsToThePageEndFirstThenWholePages)
{
    // With 528-byte pages, address 1000 lies in the page that ends at 1056, so the first chunk is
    // 56 bytes, followed by 528 and the remaining 416. Address 1056 is already a page start and
    // needs no short first chunk.
    struct Case {
        uint32_t address, count;
        std::vector<uint32_t> chunks;
    } cases[] = {
        {1000, 1000, {56, 528, 416}},
        {500, 100, {100}},  // shorter than a page: one chunk across the page end
        {1056, 1056, {528, 528}},
    };
    SimDevice s(sim::MakeLumvik(1, 5, 0x00));
    s.AttachLumvik();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        s.unit->ClearLog();
        // The seed changes with the address. The first and last case overlap in flash, so data
        // left by an earlier case cannot pass for a new write.
        auto data = Pattern(c.count, static_cast<uint8_t>(c.address));
        ASSERT_EQ(DeviceTestAccess::Writer(*s.device).ProgramFlash(c.address, c.count, data.data(), nullptr), Status::Ok);
        EXPECT_EQ(sim::LengthsOf(s.unit->Log(), 'd'), c.chunks);
        auto flash = s.unit->StateCopy().flash;
        EXPECT_TRUE(std::equal(data.begin(), data.end(), flash.begin() + c.address));
    }
}

struct Progress : ProgressSink {
    // Starting at -1 separates a value that was never reported from a reported 0.
    int64_t maximum = -1, position = -1;
    int updates = 0;
    void SetProgressMaximum(int64_t m) override { maximum = m; }
    void SetProgressPosition(int64_t p) override
    {
        position = p;
        ++updates;
    }
};

TEST(Flash, ProgrammingFailuresAndForgivenFlags)
{
    SimDevice s(sim::MakeLumvik(1, 5, 0x00));
    s.AttachLumvik();
    auto data = Pattern(1000, 9);

    // Framing and overrun alone say nothing about the flash: go on.
    s.unit->SetFaults(Faults{false, {FaultRule::Nak('d', 0x0C, 2)}, {}});
    Progress progress;
    EXPECT_EQ(DeviceTestAccess::Writer(*s.device).ProgramFlash(1000, 1000, data.data(), &progress), Status::Ok)
        << s.device->failureDetail();
    EXPECT_EQ(progress.maximum, 1000);
    // Progress counts bytes and reaches the maximum although one chunk was refused and forgiven.
    EXPECT_EQ(progress.position, 1000);

    // The first case adds 0x04 to 0x01 to show that a forgivable flag does not excuse a real one.
    // The address is 1000 + 56 + 528 = 1584, or 630h, the end of the second chunk.
    struct Case {
        uint8_t flags;
        std::string text;
    } cases[] = {
        {0x01 | 0x04, "Programmeringsfel: Inget svar från flashminnet på adress 000630h."},
        {0x02, "Programmeringsfel: Verifieringsfel på adress 000630h."},
        {0x10, "Ingen kontakt med seriellt eeprom "},
    };
    for (const Case& c : cases) {
        s.unit->SetFaults(Faults{false, {FaultRule::Nak('d', c.flags, 2)}, {}});
        s.unit->ClearLog();
        EXPECT_EQ(DeviceTestAccess::Writer(*s.device).ProgramFlash(1000, 1000, data.data(), nullptr), Status::Nak);
        EXPECT_EQ(s.device->failureDetail(), c.text);  // the address just past the refused chunk
        EXPECT_EQ(sim::LengthsOf(s.unit->Log(), 'd').size(), 2u);  // nothing after the refusal
    }
}

TEST(Flash, VerificationNamesTheFirstDifferentAddress)
{
    SimDevice s(sim::MakeLumvik(1, 5, 0x00));
    s.AttachLumvik();
    auto data = Pattern(600, 1);
    // The rule has no count, so it damages byte 4 of both chunks, at 1004h and 1084h. The message
    // must name the lower one.
    s.unit->SetFaults(Faults{false, {FaultRule::WriteByteWrong('d', 4, 0x01)}, {}});
    EXPECT_EQ(DeviceTestAccess::Writer(*s.device).ProgramFlash(4096, 600, data.data(), nullptr), Status::BadData);
    EXPECT_EQ(s.device->failureDetail(), "Verifieringsfel på address 001004h.");

    // A read-back that fails fails the programming with the read's status.
    s.unit->SetFaults(Faults{false, {FaultRule::NoAnswer('e')}, {}});
    s.unit->ClearLog();
    // Verification runs once after all chunks are written, not chunk by chunk, so its Timeout
    // appears only after both d frames.
    EXPECT_EQ(DeviceTestAccess::Writer(*s.device).ProgramFlash(4096, 600, data.data(), nullptr), Status::Timeout);
    EXPECT_EQ(sim::LettersOf(s.unit->Log()), "dde");  // two page chunks, then the read-back
}

TEST(Flash, AddressesAbove16MiBGoOutAsTheirLow24Bits)
{
    SimDevice s(sim::MakeLumvik(1, 5, 0x02));
    s.AttachLumvik();
    std::vector<uint8_t> out(16);
    // The command carries three address bytes, so 0x1000010 loses its top byte and reads from
    // 0x10. ReadFlash reports Ok and does not refuse the address.
    ASSERT_EQ(s.device->ReadFlash(0x1000010, 16, nullptr, out.data()), Status::Ok);
    auto log = s.unit->Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].address, 0x000010u);
}

TEST(FlashIndex, ReadThroughTheDeviceFillsTheTripLogArea)
{
    auto state = sim::MakeLumvik(1, 5, 0x00);
    sim::AddTripLogArea(state, 0x1000, 5000);
    SimDevice s(std::move(state));
    s.AttachLumvik();
    ASSERT_EQ(s.device->ReadFlashIndex(), Status::Ok);
    EXPECT_TRUE(s.device->tripLogArea().present);
    EXPECT_EQ(s.device->tripLogArea().start, 0x1000u);
    EXPECT_EQ(s.device->tripLogArea().count, 5000u);
    // The index is fetched whole in one read: 2 header bytes and room for 16 entries of 10 bytes,
    // 162 in total.
    EXPECT_EQ(sim::LengthsOf(s.unit->Log(), 'e'), (std::vector<uint32_t>{162}));

    // Byte 1 of the flash is the entry count, and 17 is one more than the index can hold.
    s.unit->WithUnit([](sim::VirtualUnit& u) { u.State().flash[1] = 17; });
    EXPECT_EQ(s.device->ReadFlashIndex(), Status::BadData);
    EXPECT_EQ(s.device->failureDetail(), "Ogiltigt innehåll i flashminnet");

    DeviceIdentity none = s.device->identity();
    // Only the family is cleared and the geometry stays, so it is the family that stops the read
    // before anything is sent.
    none.family = UnitFamily::None;
    DeviceTestAccess::SetIdentity(*s.device, none);
    s.unit->ClearLog();
    EXPECT_EQ(s.device->ReadFlashIndex(), Status::NoUnit);
    EXPECT_TRUE(s.unit->Log().empty());
}

}  // namespace
}  // namespace lumvik
