// `lumvik-cli --from-dump FILE info`: a dump file built as the memory dump
// lays it out, printed line by line; files that are no dump refused.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/cli/dump_info.h"
#include "device/eeprom_image.h"

namespace lumvik {
namespace {

namespace fs = std::filesystem;

struct Printed {
    int status;
    std::string out, err;
};

// Runs the command against two memory streams and returns its exit status with both texts, so a
// test can compare whole outputs.
Printed Info(const fs::path& file)
{
    char* outText = nullptr;
    char* errText = nullptr;
    std::size_t outSize = 0, errSize = 0;
    std::FILE* out = open_memstream(&outText, &outSize);
    std::FILE* err = open_memstream(&errText, &errSize);
    Printed p;
    p.status = RunDumpInfo(file.string(), out, err);
    // Closing the streams settles the text pointers and sizes; they are read only after this, and
    // freed once copied into the result.
    std::fclose(out);
    std::fclose(err);
    p.out.assign(outText, outSize);
    p.err.assign(errText, errSize);
    std::free(outText);
    std::free(errText);
    return p;
}

class DumpInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process ID keeps test processes running side by side out of each other's folder.
        dir = fs::temp_directory_path() / ("dump_info_test_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A 528-byte-page unit: an index with the trip log at 0x1000 (100 records)
    // and a second area, an EEPROM with a current point and valid check bytes.
    std::vector<uint8_t> Dump(bool checksAgree)
    {
        // The flash part is 528 * 8192 = 4325376 bytes, filled with 0xFF as erased flash reads;
        // the extra 256 bytes at the end hold the EEPROM block.
        std::vector<uint8_t> bytes(528u * 8192 + 256, 0xFF);
        // After the two leading bytes, the second being the entry count, each entry takes 10
        // bytes: type, start and end as three bytes each, then the count, low byte first. So 0x00,
        // 0x10, 0x00 is 0x001000 and 0x6B, 0x17, 0x00 is 0x00176B.
        const uint8_t index[] = {1, 2,
                                 1, 0x00, 0x10, 0x00, 0x6B, 0x17, 0x00, 0x64, 0x00, 0x00,
                                 3, 0x00, 0x20, 0x00, 0xFF, 0x2F, 0x00, 0x02, 0x00, 0x00};
        std::copy(std::begin(index), std::end(index), bytes.begin());
        EepromImage e;
        // These fractions are exact in binary floating point, so the printed decimals can be
        // compared as text.
        e.setCurrentLatitude(59.25f);
        e.setCurrentLongitude(18.5f);
        e.setCurrentTripMeter(1234.5f);
        // Year first, counted from 2000: this prints as 2026-12-15 08:30:05.
        e.setCurrentTime({26, 12, 15, 8, 30, 5});
        e.setStoredRecordCount(42);
        e.setFirmwareReleaseKind('c');
        e.setFirmwareReleaseNumber(3);
        // Has to follow every setter, because a later change to the bytes would leave the check
        // bytes stale.
        ComputeEepromCheckBytes(e.bytes.data(), 128, false);
        if (!checksAgree)
            e.bytes[5] ^= 1;
        // The EEPROM fills the first half of the last 256 bytes, and zeros replace the 0xFF in the
        // second half.
        std::copy_n(e.bytes.begin(), 128, bytes.end() - 256);
        std::fill(bytes.end() - 128, bytes.end(), 0);
        return bytes;
    }

    fs::path Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before its path is returned.
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return dir / name;
    }

    fs::path dir;
};

TEST_F(DumpInfo, PrintsIdentityGeometryEepromAndIndex)
{
    const Printed p = Info(Write("0004A3B2C1D0E5F6_1.5c3_3A7F.LumvikEEFlash", Dump(true)));
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.err, "");
    // The whole text is compared, so line order and number formats are fixed too. The trip log
    // size counts both end addresses: 0x176B - 0x1000 + 1 = 1900 bytes, which at 19 bytes a record
    // gives room for 100.
    EXPECT_EQ(p.out,
              "unit ID: 0004A3B2C1D0E5F6\n"
              "firmware: 1.5\n"
              "flash page size: 528 bytes\n"
              "flash page count: 8192\n"
              "flash size: 4325376 bytes\n"
              "EEPROM size: 128 bytes\n"
              "EEPROM check bytes: agree\n"
              "firmware release: c 3\n"
              "stored record count: 42\n"
              "current point latitude: 59.250000\n"
              "current point longitude: 18.500000\n"
              "current point trip meter: 1234.50\n"
              "current point time: 2026-12-15 08:30:05\n"
              "flash index: 2 entries\n"
              "flash index entry 1: type 1, start 0x001000, end 0x00176B, count 100\n"
              "flash index entry 2: type 3, start 0x002000, end 0x002FFF, count 2\n"
              "trip log: 1900 bytes from 0x001000, room for 100 records\n");
}

TEST_F(DumpInfo, DamageIsShownAndTheNameMayBeAnyName)
{
    // Two independent faults in one dump: neither stops the report, so the status stays 0 and each
    // shows up in its own line. Without a valid index no trip log can be located.
    std::vector<uint8_t> bytes = Dump(false);
    bytes[0] = 2;  // no index format
    const Printed p = Info(Write("customer.bin", bytes));
    EXPECT_EQ(p.status, 0);
    EXPECT_NE(p.out.find("unit ID: unknown (not in the file name)\n"), std::string::npos) << p.out;
    EXPECT_NE(p.out.find("EEPROM check bytes: do not agree\n"), std::string::npos) << p.out;
    EXPECT_NE(p.out.find("flash index: not valid ("), std::string::npos) << p.out;
    EXPECT_NE(p.out.find("trip log: none\n"), std::string::npos) << p.out;
}

TEST_F(DumpInfo, FilesThatAreNoDumpAreRefused)
{
    std::vector<uint8_t> bytes = Dump(true);
    // The refusal comes before any line is printed, so standard output stays empty and the message
    // names the size found.
    bytes.resize(1000);
    const Printed p = Info(Write("short.LumvikEEFlash", bytes));
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.out, "");
    EXPECT_NE(p.err.find("lumvik-cli: not a service dump: 1000 bytes"), std::string::npos) << p.err;

    const Printed missing = Info(dir / "missing.LumvikEEFlash");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no such file"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace lumvik
