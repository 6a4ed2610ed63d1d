#include <gtest/gtest.h>

#include "device/identity.h"
#include "device/lumvik_device.h"
#include "tests/support/fake_link.h"

namespace lumvik {
namespace {

TEST(Identity, GeometryFollowsTheFlashBitsOfByteFour)
{
    struct Case {
        uint8_t byte4;
        uint16_t page;
        uint32_t pages;
        uint32_t size;
        uint16_t eeprom;
        const char* text;
    } cases[] = {
        {0x00, 528, 8192, 4325376, 128, "32Mbit"},
        {0x01, 1056, 8192, 8650752, 128, "64Mbit"},
        {0x02, 4096, 4096, 16777216, 256, "128Mbit"},
        {0x03, 4096, 4096, 16777216, 256, "128Mbit"},  // 128 Mbit wins
        {0x0C, 528, 8192, 4325376, 128, "32Mbit"},     // model bits only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte4));
        LumvikIdentity id = ParseLumvikIdent({1, 5, 0, 0, c.byte4, 0});
        EXPECT_EQ(id.geometry.flashPageSize, c.page);
        EXPECT_EQ(id.geometry.flashPageCount, c.pages);
        EXPECT_EQ(id.geometry.flashSize, c.size);
        EXPECT_EQ(id.geometry.eepromSize, c.eeprom);
        EXPECT_EQ(id.geometry.memoryText, c.text);
    }
}

TEST(Identity, CapabilityBits)
{
    LumvikIdentity id = ParseLumvikIdent({0, 9, 0x00, 0x40, 0x0C, 0x0C});
    EXPECT_EQ(id.firmwareMajor, 0);
    EXPECT_EQ(id.firmwareMinor, 9);
    EXPECT_TRUE(id.gprs && id.obd2 && id.rfid && id.paymentStation && id.hasTripLog);
    uint8_t number = 0;
    EXPECT_EQ(LumvikModelText(id), "Lumvik GPRS");
    EXPECT_EQ(LumvikVersionText(id, 'c', number), "0.9 Betalstation OBD2 RFID");

    LumvikIdentity plain = ParseLumvikIdent({1, 12, 0xFF, 0xBF, 0xF0, 0xF3});
    EXPECT_FALSE(plain.gprs || plain.obd2 || plain.rfid || plain.paymentStation || plain.hasTripLog);
}

TEST(Identity, VersionTextReleaseSuffix)
{
    struct Case {
        uint8_t major, minor, kind, number;
        const char* text;
        uint8_t numberAfter;
    } cases[] = {
        {0, 9, 'b', 3, "0.9", 3},
        {1, 0, 'x', 7, "1.0", 7},
        {1, 1, 'c', 0, "1.1", 0},
        {1, 1, 'c', 2, "1.1 release 2", 2},
        {1, 1, 'b', 3, "1.1 beta 3", 3},
        {1, 1, 'a', 0, "1.1 alpha 0", 0},
        {1, 1, 'x', 7, "1.1 alpha 0", 0},
        {2, 0, 'b', 1, "2.0 beta 1", 1},
    };
    for (const Case& c : cases) {
        LumvikIdentity id = ParseLumvikIdent({c.major, c.minor, 0, 0, 0, 4});
        uint8_t number = c.number;
        EXPECT_EQ(LumvikVersionText(id, c.kind, number), c.text);
        EXPECT_EQ(number, c.numberAfter) << c.text;
    }
}

TEST(Identity, Navimotra)
{
    std::array<uint8_t, 18> rec{};
    rec[0] = 7;
    rec[1] = 2;
    rec[2] = 0x40;
    NavimotraIdentity id = ParseNavimotraIdent(rec);
    EXPECT_EQ(id.firmwareMajor, 2);
    EXPECT_EQ(id.firmwareMinor, 7);
    EXPECT_TRUE(id.hasTripLog);
    EXPECT_EQ(NavimotraVersionText(id), "2.7L");

    EXPECT_EQ(NavimotraEepromSize(2, 5), 128);
    EXPECT_EQ(NavimotraEepromSize(2, 7), 0);
    EXPECT_EQ(NavimotraEepromSize(3, 0), 128);
    EXPECT_EQ(NavimotraEepromSize(1, 5), 0);

    EXPECT_EQ(NavimotraGeometry(false, 9).flashSize, 540672u);
    EXPECT_EQ(NavimotraGeometry(true, 1).flashSize, 33536u);
    EXPECT_EQ(NavimotraGeometry(true, 2).memoryText, "24FC512");
    EXPECT_EQ(NavimotraGeometry(true, 3).memoryText, "Unknown");
}

TEST(Identity, NewDeviceObjectIsDisconnectedAndSendsNothingOnDisconnect)
{
    auto l = std::make_unique<test::FakeLink>();
    auto* link = l.get();
    {
        LumvikDevice dev(std::move(l));
        EXPECT_FALSE(dev.connected || dev.isLumvik || dev.isNavimotra || dev.hasTripLog);
        EXPECT_EQ(dev.errorCode, 0);
        EXPECT_TRUE(dev.Disconnect());
        EXPECT_TRUE(link->writes.empty());
    }
}

}  // namespace
}  // namespace lumvik
