#pragma once
// The memory and identity of a virtual unit, as plain data, and helpers that
// build consistent states (valid EEPROM check bytes, a flash index with a
// trip-log area) for tests, benchmarks and the lumvik-sim program.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumvik::sim {

enum class Family : uint8_t { Lumvik, Navimotra };

// The USB identity the unit's serial port sits behind: the unit's own
// interface (vendor 04D8, product FF16) or an FTDI converter (0403:6001).
enum class UsbIdentity : uint8_t { Own, Ftdi };

// Bits of the Lumvik identification answer.
inline constexpr uint8_t kIdent3Gprs = 0x40;      // byte 3
inline constexpr uint8_t kIdent4Flash64 = 0x01;   // byte 4: 1056-byte pages
inline constexpr uint8_t kIdent4Flash128 = 0x02;  // byte 4: 4096 x 4096, 256-byte EEPROM (wins)
inline constexpr uint8_t kIdent5TripLog = 0x04;   // byte 5
// Bit of the Navimotra identification record, byte 2.
inline constexpr uint8_t kNavimotraTripLog = 0x40;

// Speed codes of the Navimotra's hex `C` command.
inline constexpr uint8_t kSpeedCode250000 = 0x01;
inline constexpr uint8_t kSpeedCode9600 = 0x33;
inline constexpr uint8_t kSpeedCode4800 = 0x67;
// The speed a code selects, or 0 for a code the unit does not know.
uint32_t BaudForSpeedCode(uint8_t code);

struct Geometry {
    uint32_t pageSize = 0;
    uint32_t pageCount = 0;
    uint32_t eepromSize = 0;
    uint32_t FlashSize() const { return pageSize * pageCount; }
};

// The geometry a Lumvik announces through byte 4 of its identification answer.
Geometry LumvikGeometry(uint8_t identByte4);
// A Navimotra's memory: the first USB identity has 264 x 2048 pages; behind the
// FTDI converter the chip code (flash byte 5) picks 32 x 1048 (code 1) or
// 32 x 2048 (code 2). Other codes give an empty geometry.
Geometry NavimotraGeometry(UsbIdentity usb, uint8_t chipCode);

inline constexpr uint32_t kIdBlockSize = 256;
inline constexpr uint32_t kNavimotraEepromSize = 128;
inline constexpr uint32_t kNavimotraChipCodeOffset = 5;

struct UnitState {
    Family family = Family::Lumvik;
    UsbIdentity usb = UsbIdentity::Own;

    // Lumvik: the 6-byte answer to `a`.
    std::array<uint8_t, 6> ident{};
    // Navimotra: the 18-byte record answered to `B`.
    std::array<uint8_t, 18> navimotraIdent{};

    std::vector<uint8_t> flash;    // erased bytes are 0xFF
    std::vector<uint8_t> eeprom;   // 128 or 256 bytes
    std::array<uint8_t, kIdBlockSize> idBlock{};  // answered to `i`

    // Navimotra: the value answered to the presence probe `A` (0x00; the
    // first USB identity may also answer 0x04).
    uint8_t presenceAnswer = 0x00;
    // The unit's own line speed. It changes only through the hex `C` command
    // and returns to powerOnBaud when the unit is unplugged and plugged in.
    uint32_t unitBaud = 9600;
    uint32_t powerOnBaud = 9600;
    // When set, the unit hears nothing that arrives at a line speed other than
    // its own (a Navimotra behind the FTDI converter that sits at 4800 bit/s).
    bool answersOnlyAtUnitBaud = false;
    // Navimotra: the flash address pointer set by `E` and advanced by `F`.
    uint32_t navimotraFlashPointer = 0;
};

// ---- check bytes -------------------------------------------------------

// 0xAA combined by exclusive-or with eeprom[first..last] (inclusive).
uint8_t EepromBlockCheck(std::span<const uint8_t> eeprom, uint32_t first, uint32_t last);
// Recomputes every check byte the image has: A (0-30 -> 31), B (32-94 -> 95,
// or 32-62 for firmware older than 0.7), C (96-126 -> 127) and, on 256-byte
// images, D (128-158 -> 159), E (160-222 -> 223), F (224-254 -> 255).
void FixEepromCheckBytes(std::vector<uint8_t>& eeprom, bool fwOlderThan07);
// True when the blocks a verifying reader tests agree: A, B over 32-94, C, and
// E on 256-byte images.
bool EepromChecksAgree(std::span<const uint8_t> eeprom);
bool FirmwareOlderThan07(uint8_t major, uint8_t minor);

// EEPROM fields used by the trip log.
inline constexpr uint32_t kEepromStoredRecordCount = 26;  // 16-bit LE
inline constexpr uint32_t kEepromReleaseKind = 84;
inline constexpr uint32_t kEepromReleaseNumber = 85;

// ---- flash index -------------------------------------------------------

struct FlashIndexEntry {
    uint8_t type = 0;
    uint32_t start = 0;
    uint32_t end = 0;    // inclusive
    uint32_t count = 0;
};
inline constexpr uint8_t kTripLogAreaType = 1;
inline constexpr uint32_t kTripRecordSize = 19;

// Writes the index at flash address 0: format byte 1, the entry count, then
// 10 bytes per entry (type, start, end, count; 24-bit little-endian fields).
// The flash must be large enough to hold it.
void WriteFlashIndex(std::vector<uint8_t>& flash, std::span<const FlashIndexEntry> entries);
// An index with one trip-log area of `recordCount` records from `start`
// (end = start + 19 * recordCount - 1).
FlashIndexEntry TripLogEntry(uint32_t start, uint32_t recordCount);
void AddTripLogArea(UnitState& state, uint32_t start = 0x1000, uint32_t recordCount = 20000);

// Sets the EEPROM's stored-record count and fixes the check bytes for the
// unit's firmware.
void SetStoredRecordCount(UnitState& state, uint16_t count);
// Rewrites the check bytes of state.eeprom for the unit's own firmware.
void FixEepromCheckBytes(UnitState& state);

// ---- whole units -------------------------------------------------------

// A Lumvik with the given firmware and identity byte 4 (geometry and model
// bits). eepromSize 0 takes the size the geometry implies. The EEPROM holds
// release kind 'c' number 0 and valid check bytes; the flash is erased; the
// identity block holds a readable serial text.
UnitState MakeLumvik(uint8_t fwMajor = 1, uint8_t fwMinor = 5, uint8_t identByte4 = 0x00,
                     bool hasTripLog = true, uint32_t eepromSize = 0);

// A Navimotra. Behind the FTDI converter its memory is that of `chipCode`
// (written to flash byte 5); through the first identity it is 540672 bytes.
// onlyAt4800: the unit starts at 4800 bit/s and hears nothing at other speeds.
UnitState MakeNavimotra(uint8_t fwMajor = 2, uint8_t fwMinor = 5, UsbIdentity usb = UsbIdentity::Ftdi,
                        bool hasTripLog = true, uint8_t chipCode = 2, bool onlyAt4800 = false);

// Sample states by name, for the lumvik-sim program: lumvik-32mbit,
// lumvik-64mbit, lumvik-128mbit (firmware 1.5, trip-log area at 0x1000),
// navimotra-usb, navimotra-ftdi, navimotra-ftdi4800.
std::optional<UnitState> MakeSample(std::string_view kind);
std::vector<std::string> SampleKinds();

// One line describing the unit, e.g. "Lumvik 1.5, flash 4325376 bytes, EEPROM 128 bytes".
std::string Describe(const UnitState& state);

}  // namespace lumvik::sim
