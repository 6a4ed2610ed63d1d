// The state-building helpers and the state files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "sim/state_files.h"
#include "sim/unit_state.h"

namespace lumvik::sim {
namespace {

// In these cases only the two low bits of ident byte 4 change the sizes: 0x0C gives the same
// memories as 0x00, and 0x03 the same as 0x02. A fresh unit must also have erased flash and an
// EEPROM that already passes its checks.
TEST(StateHelpers, LumvikGeometryFollowsIdentByte4)
{
    struct Case {
        uint8_t byte4;
        std::size_t flash;
        std::size_t eeprom;
    };
    const Case cases[] = {
        {0x00, 4325376, 128},
        {0x01, 8650752, 128},
        {0x02, 16777216, 256},
        {0x03, 16777216, 256},  // the 128-Mbit bit wins
        {0x0C, 4325376, 128},   // model bits only
    };
    for (const Case& c : cases) {
        const UnitState s = MakeLumvik(1, 5, c.byte4);
        EXPECT_EQ(s.ident[4], c.byte4);
        EXPECT_EQ(s.flash.size(), c.flash) << int(c.byte4);
        EXPECT_EQ(s.eeprom.size(), c.eeprom) << int(c.byte4);
        EXPECT_TRUE(std::all_of(s.flash.begin(), s.flash.end(), [](uint8_t b) { return b == 0xFF; }));
        EXPECT_TRUE(EepromChecksAgree(s.eeprom));
    }
    EXPECT_EQ(MakeLumvik(0, 9, 0, false).ident[5] & kIdent5TripLog, 0);
    EXPECT_EQ(MakeLumvik(0, 9, 0, true).ident[5] & kIdent5TripLog, kIdent5TripLog);
}

TEST(StateHelpers, CheckBytesCoverTheirBlocks)
{
    // All-zero blocks give 0xAA; one set byte shows which block covers it.
    struct Case {
        std::size_t size;
        bool old;
        std::size_t set;
        std::size_t check;
        uint8_t expected;
    };
    // A check byte sits at the end of its block: the one at 31 covers up to byte 30, and a lone
    // 0x01 there turns it from 0xAA to 0xAB. Byte 70 is the telling case: old firmware ends that
    // block at 62, so the check at 95 stays 0xAA.
    const Case cases[] = {
        {128, false, 0, 31, 0xAB},   {128, false, 30, 31, 0xAB},  {128, false, 40, 95, 0xAB},
        {128, false, 70, 95, 0xAB},  {128, true, 40, 95, 0xAB},   {128, true, 70, 95, 0xAA},
        {128, false, 96, 127, 0xAB}, {256, false, 130, 159, 0xAB}, {256, false, 200, 223, 0xAB},
        {256, false, 254, 255, 0xAB},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> e(c.size, 0);
        e[c.set] = 0x01;
        FixEepromCheckBytes(e, c.old);
        EXPECT_EQ(e[c.check], c.expected) << "byte " << c.set << (c.old ? " old firmware" : "");
    }
    std::vector<uint8_t> small(128, 0);
    FixEepromCheckBytes(small, false);
    EXPECT_EQ(small.size(), 128u);
}

TEST(StateHelpers, ChecksAgreeTestsTheBlocksAReaderTests)
{
    // The check bytes are computed after the fill because the pattern also writes over their
    // places. With zeros in 63 to 94 the old and new firmware's checks would come out equal, and
    // the last step would show nothing.
    std::vector<uint8_t> e(256);
    for (std::size_t i = 0; i < e.size(); ++i)
        e[i] = static_cast<uint8_t>(i * 13);
    FixEepromCheckBytes(e, false);
    ASSERT_TRUE(EepromChecksAgree(e));
    for (std::size_t i : {140u, 230u}) {  // blocks D and F are not tested
        auto spoilt = e;
        spoilt[i] ^= 1;
        EXPECT_TRUE(EepromChecksAgree(spoilt)) << i;
    }
    // Byte 31 is itself a check byte: damage there is noticed just like damage to the data it
    // covers.
    for (std::size_t i : {5u, 31u, 90u, 100u, 180u}) {
        auto spoilt = e;
        spoilt[i] ^= 1;
        EXPECT_FALSE(EepromChecksAgree(spoilt)) << i;
    }
    // Firmware before 0.7 leaves 63-94 out of block B, which a reader notices.
    FixEepromCheckBytes(e, true);
    EXPECT_FALSE(EepromChecksAgree(e));
}

TEST(StateHelpers, FlashIndexLayout)
{
    UnitState s = MakeLumvik();
    AddTripLogArea(s, 0x1000, 16);
    // Byte 1 is the number of entries. Each entry then takes ten bytes: type, start, end and
    // record count, the last three as 24-bit little-endian numbers. The end is inclusive: 16
    // records of 19 bytes are 0x130 bytes, so the area runs from 0x1000 to 0x112F.
    const std::vector<uint8_t> expected{1, 1, 1, 0x00, 0x10, 0x00, 0x2F, 0x11, 0x00, 16, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(s.flash.begin(), s.flash.begin() + 12), expected);
    EXPECT_EQ(s.flash[12], 0xFF);

    const FlashIndexEntry entries[] = {{1, 0x1000, 0x1FFF, 3}, {7, 0x2000, 0x123456, 0xABCDEF}};
    WriteFlashIndex(s.flash, entries);
    // The new index replaces the old one, so the count goes from 1 to 2 and the second entry
    // starts at 2 + 10 = 12.
    EXPECT_EQ(s.flash[1], 2);
    EXPECT_EQ(std::vector<uint8_t>(s.flash.begin() + 12, s.flash.begin() + 22),
              (std::vector<uint8_t>{7, 0x00, 0x20, 0x00, 0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB}));
}

TEST(StateHelpers, StoredRecordCountKeepsTheImageValid)
{
    for (uint8_t fwMinor : {6, 9}) {
        UnitState s = MakeLumvik(0, fwMinor);
        // This write makes the check at 95 stale. SetStoredRecordCount renews the checks by the
        // unit's own firmware rule: minor 9 covers byte 70 and agrees again, while minor 6 leaves
        // it out and a reader still finds a mismatch.
        s.eeprom[70] = 0x5A;  // inside block B only for newer firmware
        SetStoredRecordCount(s, 0x1234);
        EXPECT_EQ(s.eeprom[26], 0x34);
        EXPECT_EQ(s.eeprom[27], 0x12);
        EXPECT_EQ(EepromChecksAgree(s.eeprom), fwMinor >= 7) << int(fwMinor);
    }
}

TEST(StateHelpers, SamplesAreConsistent)
{
    for (const std::string& kind : SampleKinds()) {
        const auto s = MakeSample(kind);
        ASSERT_TRUE(s) << kind;
        if (s->family == Family::Lumvik) {
            EXPECT_EQ(s->flash.size(), LumvikGeometry(s->ident[4]).FlashSize()) << kind;
            EXPECT_TRUE(EepromChecksAgree(s->eeprom)) << kind;
            EXPECT_EQ(s->flash[0], 1) << kind;
            EXPECT_EQ(s->flash[2], kTripLogAreaType) << kind;
            EXPECT_EQ(s->flash[4], 0x10) << kind;  // area at 0x1000
        } else {
            EXPECT_EQ(s->eeprom.size(), 128u);
            // An FTDI unit's flash size follows from the chip code in flash byte 5, so a sample's
            // image length and that byte must change together.
            if (s->usb == UsbIdentity::Ftdi)
                EXPECT_EQ(s->flash.size(), NavimotraGeometry(s->usb, s->flash[5]).FlashSize()) << kind;
            else
                EXPECT_EQ(s->flash.size(), 540672u) << kind;
        }
    }
    EXPECT_TRUE(MakeSample("navimotra-ftdi4800")->answersOnlyAtUnitBaud);
    EXPECT_EQ(MakeSample("navimotra-ftdi4800")->unitBaud, 4800u);
    EXPECT_FALSE(MakeSample("lumvik-256mbit"));
}

class StateFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so it needs this writable array and not a
        // string literal.
        char tmpl[] = "/tmp/lumvik-sim-state-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(StateFiles, SaveAndLoadGiveTheSameUnit)
{
    for (const char* kind : {"lumvik-128mbit", "navimotra-ftdi4800"}) {
        UnitState s = *MakeSample(kind);
        s.flash[0x1234] = 0x42;
        s.eeprom[3] = 0x99;
        s.idBlock[255] = 0x77;
        s.presenceAnswer = 0x04;
        std::string error;
        // Both kinds go into the same folder, so the second save must fully replace the first:
        // ident.bin grows from 6 to 18 bytes.
        ASSERT_TRUE(SaveUnitState(dir, s, &error)) << error;
        EXPECT_EQ(std::filesystem::file_size(dir / "ident.bin"), s.family == Family::Lumvik ? 6u : 18u);
        const auto loaded = LoadUnitState(dir, &error);
        ASSERT_TRUE(loaded) << error;
        EXPECT_EQ(loaded->family, s.family);
        EXPECT_EQ(loaded->usb, s.usb);
        EXPECT_EQ(loaded->ident, s.ident);
        EXPECT_EQ(loaded->navimotraIdent, s.navimotraIdent);
        EXPECT_EQ(loaded->flash, s.flash);
        EXPECT_EQ(loaded->eeprom, s.eeprom);
        EXPECT_EQ(loaded->idBlock, s.idBlock);
        EXPECT_EQ(loaded->presenceAnswer, 0x04);
        EXPECT_EQ(loaded->answersOnlyAtUnitBaud, s.answersOnlyAtUnitBaud);
        // The speed in use is not carried over: a loaded unit starts at its power-on speed.
        EXPECT_EQ(loaded->unitBaud, s.powerOnBaud);
    }
}

TEST_F(StateFiles, DamagedFilesAreRefusedWithAReason)
{
    ASSERT_TRUE(SaveUnitState(dir, MakeLumvik()));
    std::string error;
    {
        // The temporary stream closes at the end of the statement, so the three bytes are in the
        // file before the load reads it.
        std::ofstream(dir / "ident.bin", std::ios::binary) << "abc";
        EXPECT_FALSE(LoadUnitState(dir, &error));
        EXPECT_NE(error.find("ident.bin"), std::string::npos) << error;
    }
    // A good set is saved again first, so the next refusal can only come from the added line: 300
    // does not fit in a byte.
    ASSERT_TRUE(SaveUnitState(dir, MakeLumvik()));
    {
        std::ofstream(dir / "unit.txt", std::ios::app) << "presence=300\n";
        EXPECT_FALSE(LoadUnitState(dir, &error));
        EXPECT_NE(error.find("presence=300"), std::string::npos) << error;
    }
    std::filesystem::remove(dir / "flash.bin");
    EXPECT_FALSE(LoadUnitState(dir, &error));
}

}  // namespace
}  // namespace lumvik::sim
