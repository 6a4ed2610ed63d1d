// Service dumps read back: good dumps of each geometry built with the dump
// writer's layout from a virtual unit's state, and files that are no dump.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

#include "sim/unit_state.h"
#include "tests/support/dump_bytes.h"
#include "upload/memory_dump.h"
#include "upload/service_dump.h"

namespace lumvik {
namespace {

namespace fs = std::filesystem;

using test::DumpBytes;

// Builds simulated units, turns them into file bytes with DumpBytes and checks what
// ReadServiceDump makes of them against the unit itself. The unit is therefore the expected value
// for flash and EEPROM, while sizes and name fields are literal. A wrong file size makes the read
// fail, but damaged or random content of a right size still reads and shows only in flags such as
// indexValid and eepromChecksAgree. ReadServiceDumpFile runs over the same bytes on disk, and
// ParseDumpFileName is also tested alone.
sim::UnitState Unit(uint8_t identByte4)
{
    return test::NoisyLogUnit(identByte4, identByte4 + 5u);
}

// Well-formed name shared by the tests, so that a refusal in them comes from the bytes and not
// from the name.
const std::string kName = "0004A3B2C1D0E5F6_1.5c3_3A7F.LumvikEEFlash";

struct GoodCase {
    uint8_t identByte4;
    uint16_t pageSize;
    uint32_t pageCount;
    uint16_t eepromSize;
    // In each row this is 8192 pages plus 256 bytes, for example 528 * 8192 + 256 = 4325632. The
    // 4096-byte row has only 4096 pages of flash, yet its file still spans 8192: 4096 * 8192 + 256
    // = 33554688.
    uint64_t fileSize;
};

class GoodDump : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodDump, GivesBackTheUnitsMemoryAndGeometry)
{
    const GoodCase c = GetParam();
    const sim::UnitState unit = Unit(c.identByte4);
    const std::vector<uint8_t> bytes = DumpBytes(unit);
    ASSERT_EQ(bytes.size(), c.fileSize);
    EXPECT_EQ(ServiceDumpSize(c.pageSize), c.fileSize);

    ServiceDump dump;
    std::string error;
    // The folder in front of the name must not disturb the name fields checked at the end.
    ASSERT_TRUE(ReadServiceDump(bytes, "some/folder/" + kName, dump, error)) << error;
    EXPECT_EQ(dump.geometry.flashPageSize, c.pageSize);
    EXPECT_EQ(dump.geometry.flashPageCount, c.pageCount);
    EXPECT_EQ(dump.geometry.flashSize, unit.flash.size());
    EXPECT_EQ(dump.geometry.eepromSize, c.eepromSize);
    EXPECT_TRUE(dump.flash == unit.flash);
    // Compares only as many bytes as the unit's EEPROM holds; anything dump.eeprom.bytes has
    // beyond that is not looked at.
    EXPECT_TRUE(std::equal(unit.eeprom.begin(), unit.eeprom.end(), dump.eeprom.bytes.begin()));
    EXPECT_TRUE(dump.eepromChecksAgree);
    EXPECT_EQ(dump.eeprom.storedRecordCount(), 1234);

    ASSERT_TRUE(dump.indexValid) << dump.indexError;
    ASSERT_TRUE(dump.HasTripLog());
    EXPECT_EQ(dump.index.tripLogArea().start, 0x1000u);
    // The end address is inclusive, hence the -1: 0x1000 + 57000 - 1 = 61095 is the last byte of
    // the area.
    EXPECT_EQ(dump.index.tripLogArea().end, 0x1000u + 3000 * 19 - 1);

    ASSERT_TRUE(dump.name.has_value());
    EXPECT_EQ(dump.name->deviceId, 0x0004A3B2C1D0E5F6u);
    EXPECT_EQ(dump.name->firmwareMajor, 1);
    EXPECT_EQ(dump.name->firmwareMinor, 5);
    EXPECT_EQ(dump.name->releaseKind, 'c');
    EXPECT_EQ(dump.name->releaseNumber, 3);
}

INSTANTIATE_TEST_SUITE_P(Geometries, GoodDump,
                         ::testing::Values(GoodCase{0x00, 528, 8192, 128, 4325632},
                                           GoodCase{0x01, 1056, 8192, 128, 8651008},
                                           GoodCase{0x02, 4096, 4096, 256, 33554688}),
                         [](const auto& info) { return "PageSize" + std::to_string(info.param.pageSize); });

TEST(ServiceDump, DamagedContentIsReportedNotRefused)
{
    // The damage is done to the unit before DumpBytes runs, so the file keeps its right size and
    // only its content is wrong.
    sim::UnitState unit = Unit(0x00);
    unit.eeprom[10] ^= 0x55;  // check byte A no longer agrees
    unit.flash[0] = 0x07;     // no index format
    std::vector<uint8_t> bytes = DumpBytes(unit);

    ServiceDump dump;
    std::string error;
    // The empty name does not fail the read either; it just leaves dump.name without a value.
    ASSERT_TRUE(ReadServiceDump(bytes, "", dump, error)) << error;
    EXPECT_FALSE(dump.eepromChecksAgree);
    EXPECT_FALSE(dump.indexValid);
    EXPECT_FALSE(dump.indexError.empty());
    EXPECT_FALSE(dump.HasTripLog());
    EXPECT_FALSE(dump.name.has_value());
}

TEST(ServiceDump, FilesOfOtherSizesAreRefusedNamingTheSize)
{
    const uint64_t good = ServiceDumpSize(528);
    // None of these equals an accepted size. good - 256 is 4325376, exactly the 528 * 8192 flash
    // bytes without the 256 that follow them, and the last one is a whole 4096-byte page too long.
    for (uint64_t size : {uint64_t{0}, uint64_t{1}, uint64_t{256}, good - 1, good + 1, good - 256,
                          ServiceDumpSize(4096) + 4096}) {
        std::vector<uint8_t> bytes(size, 0xFF);
        ServiceDump dump;
        std::string error;
        EXPECT_FALSE(ReadServiceDump(bytes, kName, dump, error)) << size;
        EXPECT_NE(error.find("not a service dump: " + std::to_string(size) + " bytes"), std::string::npos) << error;
        // The message must also give an accepted size, here the one for 528-byte pages.
        EXPECT_NE(error.find("4325632"), std::string::npos) << error;
    }
}

TEST(ServiceDump, RandomBytesOfADumpsSizeReadWithoutTrust)
{
    // The fixed seed gives the same bytes on every run, so the two EXPECT_FALSE checks cannot fail
    // by a chance match.
    std::mt19937 noise(99);
    std::vector<uint8_t> bytes(ServiceDumpSize(1056));
    for (auto& b : bytes)
        b = static_cast<uint8_t>(noise());
    ServiceDump dump;
    std::string error;
    ASSERT_TRUE(ReadServiceDump(bytes, kName, dump, error)) << error;
    EXPECT_FALSE(dump.indexValid);
    EXPECT_FALSE(dump.eepromChecksAgree);
}

TEST(ServiceDump, FileNames)
{
    struct Case {
        std::string name;
        bool parses;
    } cases[] = {
        {kName, true},
        {"dir/0004A3B2C1D0E5F6_12.10a0_0000.LumvikEEFlash", true},
        {"0004A3B2C1D0E5F6_1.5c3_3A7F.bin", false},
        {"0004A3B2C1D0E5F_1.5c3_3A7F.LumvikEEFlash", false},   // 15 digits
        {"0004A3B2C1D0E5FG_1.5c3_3A7F.LumvikEEFlash", false},  // not hex
        {"0004A3B2C1D0E5F6_15c3_3A7F.LumvikEEFlash", false},   // no dot
        {"0004A3B2C1D0E5F6_1.5_3A7F.LumvikEEFlash", false},    // no kind
        {"0004A3B2C1D0E5F6_1.5c_3A7F.LumvikEEFlash", false},   // no number
        {"0004A3B2C1D0E5F6_1.5c300_3A7F.LumvikEEFlash", false},  // number past a byte
        {"0004A3B2C1D0E5F6_1.5c3_3A7.LumvikEEFlash", false},
        {".LumvikEEFlash", false},
        {"", false},
    };
    // EXPECT rather than ASSERT, so one wrong name does not hide the results for the names after
    // it.
    for (const Case& c : cases)
        EXPECT_EQ(ParseDumpFileName(c.name).has_value(), c.parses) << c.name;
    const auto info = ParseDumpFileName("dir/0004A3B2C1D0E5F6_12.10a0_0000.LumvikEEFlash");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->firmwareMajor, 12);
    EXPECT_EQ(info->firmwareMinor, 10);
    EXPECT_EQ(info->releaseKind, 'a');
}

TEST(ServiceDump, FromAFile)
{
    // The process id keeps test processes running at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("service_dump_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const sim::UnitState unit = Unit(0x00);
    const std::vector<uint8_t> bytes = DumpBytes(unit);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read back.
    std::ofstream(dir / kName, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
    std::ofstream(dir / "short.LumvikEEFlash", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 4096);

    ServiceDump dump;
    std::string error;
    EXPECT_TRUE(ReadServiceDumpFile(dir / kName, dump, error)) << error;
    EXPECT_TRUE(dump.flash == unit.flash);
    EXPECT_EQ(dump.name->deviceId, 0x0004A3B2C1D0E5F6u);

    EXPECT_FALSE(ReadServiceDumpFile(dir / "short.LumvikEEFlash", dump, error));
    EXPECT_NE(error.find("not a service dump: 4096 bytes"), std::string::npos) << error;
    EXPECT_FALSE(ReadServiceDumpFile(dir / "missing", dump, error));
    EXPECT_NE(error.find("no such file"), std::string::npos) << error;
    EXPECT_FALSE(ReadServiceDumpFile(dir, dump, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    // Reached even when a check above fails, because they are all EXPECTs, which do not leave the
    // test.
    fs::remove_all(dir);
}

}  // namespace
}  // namespace lumvik
