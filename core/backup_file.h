#pragma once
// A backup of a unit as it stood before a write: its ID block and identity,
// the whole EEPROM image as read, and every flash range the write was about
// to overwrite. Undo writes these bytes back.
//
// On disk (little-endian):
//   "LVKBKUP1"  magic
//   u8  format version (1)
//   u8  state: 0 = the write it guards has not been seen to end, 1 = complete
//   u16 reserved (0)
//   i64 creation time, seconds since 1970-01-01 UTC
//   u64 unit ID (the first 8 bytes of the ID block)
//   u8  operation name length, the name (ASCII)
//   u8  firmware major, u8 firmware minor
//   u16 flash page size, u32 flash page count, u32 flash size, u16 EEPROM size
//   256 bytes ID block
//   u16 EEPROM image length, the image
//   u32 range count, then per range: u32 address, u32 length, the bytes
//   u32 CRC-32 of everything before it, with the state byte taken as 0
// The state byte sits at a fixed offset so that completing a backup is one
// byte written in place.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lumvik {

struct BackupRange {
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
};

struct BackupIdentity {
    uint8_t firmwareMajor = 0;
    uint8_t firmwareMinor = 0;
    uint16_t flashPageSize = 0;
    uint32_t flashPageCount = 0;
    uint32_t flashSize = 0;
    uint16_t eepromSize = 0;
};

struct UnitBackup {
    std::string operation;  // the stored word of a UnitOperation (core/unit_operation.h), or whatever a file holds
    int64_t createdUtc = 0;
    bool complete = false;
    uint64_t unitId = 0;
    BackupIdentity identity;
    std::array<uint8_t, 256> idBlock{};
    std::vector<uint8_t> eeprom;
    std::vector<BackupRange> ranges;

    // Bytes of trip data held (the ranges), for listings.
    uint64_t RangeBytes() const;
};

constexpr std::size_t kBackupStateOffset = 9;
constexpr std::size_t kBackupMaxRangeBytes = 64u * 1024u * 1024u;

std::vector<uint8_t> SerializeBackup(const UnitBackup& backup);

// Reads a backup; on anything malformed returns nothing and says what is
// wrong in `error`. Never reads past `bytes`.
std::optional<UnitBackup> ParseBackup(std::span<const uint8_t> bytes, std::string& error);

// Reads only what precedes the EEPROM image (time, unit, operation, state,
// identity, ID block), for listings; nothing is verified beyond that.
// kBackupHeaderBytes from the start of a file are always enough.
std::optional<UnitBackup> ParseBackupHeader(std::span<const uint8_t> bytes, std::string& error);
constexpr std::size_t kBackupHeaderBytes = 8 + 4 + 8 + 8 + 1 + 255 + 14 + 256;

uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc = 0);

}  // namespace lumvik
