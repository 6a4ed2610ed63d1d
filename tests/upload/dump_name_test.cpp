// The dump's file name and size.

#include <gtest/gtest.h>

#include <set>

#include "tests/support/device_test_access.h"
#include "tests/upload/upload_support.h"
#include "upload/memory_dump.h"

namespace lumvik::upload_test {
namespace {

// Checks how a dump's file name is put together and how large its buffer is. The name is built
// first from loose values, then its random part is tested alone, then both come from a device
// object, a catalogue and a given second. No unit is connected; the device's state is put in
// through test access. The last test covers the buffer, flash first and the EEPROM image behind
// it.
TEST(DumpFileName, PiecesInOrder)
{
    const QString suffix = QStringLiteral(".LumvikEEFlash");
    struct Case {
        uint64_t id;
        uint8_t major, minor, kind, number;
        uint16_t random;
        const char* expected;
    };
    // The id is padded to 16 upper-case hex digits and the random part to 4, so 0x00A0 gives 00A0.
    // Version and release number stay plain decimal: 10, 12 and 255 give 10.12b255.
    const Case cases[] = {
        {0x0004A3B2C1D0E5F6ull, 1, 5, 'c', 3, 0x3A7F, "0004A3B2C1D0E5F6_1.5c3_3A7F.LumvikEEFlash"},
        {0, 0, 0, 'a', 0, 0, "0000000000000000_0.0a0_0000.LumvikEEFlash"},
        {0xFFFFFFFFFFFFFFFFull, 10, 12, 'b', 255, 0x00A0, "FFFFFFFFFFFFFFFF_10.12b255_00A0.LumvikEEFlash"},
        {0x00000000ABCDEF01ull, 2, 7, 'c', 10, 0xFFFF, "00000000ABCDEF01_2.7c10_FFFF.LumvikEEFlash"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DumpFileName(c.id, c.major, c.minor, c.kind, c.number, c.random, suffix),
                  QString::fromLatin1(c.expected));
}

TEST(DumpFileName, RandomPartFollowsTheSecond)
{
    // The generator is the standard's Mersenne twister, so the number of a
    // second is the same on every machine and in every run.
    const std::pair<int64_t, uint16_t> known[] = {
        {0, 0x8C7F}, {1, 0x6AC1}, {1717243200, 0xF6FB}, {1717243201, 0xDF59}, {4102444800, 0x06A5}};
    for (const auto& [seconds, expected] : known)
        EXPECT_EQ(DumpNameRandomPart(seconds), expected) << seconds;
    // From second to second it moves about the whole range.
    std::set<uint16_t> seen;
    uint16_t high = 0;
    // 200 seconds in a row must give at least 191 different values, which leaves room for a few
    // chance repeats.
    for (int64_t t = 1717243200; t < 1717243200 + 200; ++t) {
        seen.insert(DumpNameRandomPart(t));
        high = std::max(high, DumpNameRandomPart(t));
    }
    EXPECT_GT(seen.size(), 190u);
    EXPECT_GT(high, 0x8000);
}

TEST(DumpFileName, FromTheDeviceAndTheCatalogue)
{
    LumvikDevice dev(std::make_unique<PosixSerialPort>());
    // Lowest byte first: F6 at index 0 becomes the last two digits of 0004A3B2C1D0E5F6.
    const uint8_t id[8] = {0xF6, 0xE5, 0xD0, 0xC1, 0xB2, 0xA3, 0x04, 0x00};
    std::array<uint8_t, 256> block{};
    std::copy(std::begin(id), std::end(id), block.begin());
    block[8] = 0x77;  // past the id: not part of the name
    DeviceTestAccess::SetDeviceIdBlock(dev, block);
    DeviceIdentity identity;
    identity.firmwareMajor = 1;
    identity.firmwareMinor = 5;
    DeviceTestAccess::SetIdentity(dev, identity);
    // Major and minor come from the identity, but release kind and number from the EEPROM image,
    // so both have to be filled.
    dev.mutableEeprom().setFirmwareReleaseKind('c');
    dev.mutableEeprom().setFirmwareReleaseNumber(3);

    // The suffix has no English text: the same name in both languages.
    for (Language language : {Language::Swedish, Language::English}) {
        const Catalogue catalogue(language);
        EXPECT_EQ(DumpFileName(dev, catalogue, 1717243200), "0004A3B2C1D0E5F6_1.5c3_F6FB.LumvikEEFlash");
        EXPECT_EQ(DumpFileName(dev, catalogue, 1717243201), "0004A3B2C1D0E5F6_1.5c3_DF59.LumvikEEFlash");
    }
}

TEST(DumpLayout, FlashPartIsCountedInPagesOf8192)
{
    EXPECT_EQ(DumpFlashBytes(528), 4325376u);
    EXPECT_EQ(DumpFlashBytes(1056), 8650752u);
    EXPECT_EQ(DumpFlashBytes(4096), 33554432u);

    MemoryDump dump(DumpFlashBytes(528));
    // 528 x 8192 = 4325376 bytes of flash, and 256 of EEPROM.
    ASSERT_EQ(dump.bytes.size(), 4325632u);
    EepromImage image;
    for (int i = 0; i < EepromImage::kSize; ++i)
        image.bytes[i] = static_cast<uint8_t>(i ^ 0x5A);
    // A marker in the last flash byte: an image written one byte too early would replace it with
    // 0x5A, the image's first byte.
    dump.Flash()[dump.flashBytes - 1] = 0xEE;
    dump.SetEeprom(image);
    EXPECT_EQ(dump.bytes[dump.flashBytes - 1], 0xEE);
    EXPECT_TRUE(std::equal(image.bytes.begin(), image.bytes.end(), dump.bytes.begin() + dump.flashBytes));
}

}  // namespace
}  // namespace lumvik::upload_test
