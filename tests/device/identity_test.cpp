/*
 * Checks how identification bytes turn into a firmware version, a flash and EEPROM geometry and
 * capability flags, for both unit families. The parsing functions are called directly with
 * hand-made records, so no link is needed until the last test, which builds a device that has
 * never connected. The release rule works on an EEPROM image instead and may change one byte of
 * it.
 */
#include <gtest/gtest.h>

#include "device/identity.h"
#include "device/lumvik_device.h"
#include "tests/support/fake_link.h"

namespace lumvik {
namespace {

TEST(Identity, GeometryFollowsTheFlashBitsOfByteFour)
{
    // The flash size is page size times page count, for example 528 * 8192 = 4325376. When both
    // flash bits are set the larger chip is chosen, and it also brings the 256-byte EEPROM.
    struct Case {
        uint8_t byte4;
        uint16_t page;
        uint32_t pages;
        uint32_t size;
        uint16_t eeprom;
    } cases[] = {
        {0x00, 528, 8192, 4325376, 128},    // 32 Mbit
        {0x01, 1056, 8192, 8650752, 128},   // 64 Mbit
        {0x02, 4096, 4096, 16777216, 256},  // 128 Mbit
        {0x03, 4096, 4096, 16777216, 256},  // 128 Mbit wins
        {0x0C, 528, 8192, 4325376, 128},    // model bits only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte4));
        LumvikIdentity id = ParseLumvikIdent({1, 5, 0, 0, c.byte4, 0});
        EXPECT_EQ(id.geometry.flashPageSize, c.page);
        EXPECT_EQ(id.geometry.flashPageCount, c.pages);
        EXPECT_EQ(id.geometry.flashSize, c.size);
        EXPECT_EQ(id.geometry.eepromSize, c.eeprom);
    }
}

TEST(Identity, CapabilityBits)
{
    LumvikIdentity id = ParseLumvikIdent({0, 9, 0x00, 0x40, 0x0C, 0x0C});
    EXPECT_EQ(id.firmwareMajor, 0);
    EXPECT_EQ(id.firmwareMinor, 9);
    EXPECT_TRUE(id.gprs && id.obd2 && id.rfid && id.paymentStation && id.hasTripLog);

    // The complement of the first record: every bit those five flags depend on is clear and other
    // bits are set, so a mask that is too wide would switch a flag on.
    LumvikIdentity plain = ParseLumvikIdent({1, 12, 0xFF, 0xBF, 0xF0, 0xF3});
    EXPECT_FALSE(plain.gprs || plain.obd2 || plain.rfid || plain.paymentStation || plain.hasTripLog);
}

TEST(Identity, UnknownReleaseKindFromFirmware11OnBecomesReleaseZero)
{
    // The version is compared as a whole, so 2.0 counts as later than 1.1 although its minor
    // number is lower. A number that is already 0 reports no change, even with an unknown kind.
    struct Case {
        uint8_t major, minor, kind, number;
        uint8_t numberAfter;
    } cases[] = {
        {0, 9, 'x', 3, 3},  // before 1.1 the release bytes are not looked at
        {1, 0, 'x', 7, 7},
        {1, 1, 'c', 2, 2},
        {1, 1, 'b', 3, 3},
        {1, 1, 'a', 9, 9},
        {1, 1, 'x', 7, 0},
        {1, 1, 0xFF, 0, 0},
        {2, 0, 'd', 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.major) << "." << int(c.minor) << " " << c.kind);
        EepromImage image;
        image.bytes.fill(0x5A);
        image.setFirmwareReleaseKind(c.kind);
        image.setFirmwareReleaseNumber(c.number);
        const EepromImage before = image;
        EXPECT_EQ(NormaliseFirmwareRelease(image, c.major, c.minor), c.number != c.numberAfter);
        EXPECT_EQ(image.firmwareReleaseNumber(), c.numberAfter);
        // Only the release number may change; the kind stays as read.
        image.setFirmwareReleaseNumber(c.number);
        EXPECT_EQ(image.bytes, before.bytes);
    }
}

TEST(Identity, Navimotra)
{
    std::array<uint8_t, 18> rec{};
    // This record holds the minor version first and the major second, the reverse of the Lumvik
    // identification.
    rec[0] = 7;
    rec[1] = 2;
    rec[2] = 0x40;
    NavimotraIdentity id = ParseNavimotraIdent(rec);
    EXPECT_EQ(id.firmwareMajor, 2);
    EXPECT_EQ(id.firmwareMinor, 7);
    EXPECT_TRUE(id.hasTripLog);

    // Neither the major nor the minor number decides alone: 2.5 and 3.0 have 128 bytes, while 2.7
    // and 1.5 have none.
    EXPECT_EQ(NavimotraEepromSize(2, 5), 128);
    EXPECT_EQ(NavimotraEepromSize(2, 7), 0);
    EXPECT_EQ(NavimotraEepromSize(3, 0), 128);
    EXPECT_EQ(NavimotraEepromSize(1, 5), 0);

    // Without the FTDI port the chip code is ignored, so even the unlisted code 9 gives the fixed
    // size.
    EXPECT_EQ(NavimotraGeometry(false, 9).flashSize, 540672u);
    EXPECT_EQ(NavimotraGeometry(true, 1).flashSize, 33536u);
    EXPECT_EQ(NavimotraGeometry(true, 2).flashSize, 65536u);
    EXPECT_EQ(NavimotraGeometry(true, 3).flashSize, 0u);  // an unknown chip
}

TEST(Identity, NewDeviceObjectIsDisconnectedAndSendsNothingOnDisconnect)
{
    auto l = std::make_unique<test::FakeLink>();
    auto* link = l.get();
    {
        // The device owns the link, so the check of its writes has to stay inside this block,
        // before both are destroyed.
        LumvikDevice dev(std::move(l));
        EXPECT_FALSE(dev.isConnected());
        EXPECT_EQ(dev.identity().family, UnitFamily::None);
        EXPECT_FALSE(dev.identity().hasTripLog);
        EXPECT_TRUE(dev.failureDetail().empty());
        EXPECT_EQ(dev.Disconnect(), Status::Ok);
        EXPECT_TRUE(link->writes.empty());
    }
}

}  // namespace
}  // namespace lumvik
