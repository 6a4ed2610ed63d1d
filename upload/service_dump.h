#pragma once
// A service dump read back from its file: the memory dump's layout (see
// memory_dump.h) taken apart into the unit's geometry, flash, EEPROM and flash
// index, with the identity and firmware its file name carries. A file that is
// not a dump is refused with a text that says what is wrong.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/eeprom_image.h"
#include "device/flash_index.h"
#include "device/identity.h"
#include "upload/dump_name.h"

namespace lumvik {

// An open dump file whose flash is read when asked for.
class DumpFlashFile;

// Whether ReadServiceDumpFile reads the whole flash into memory, or only
// the flash index and leaves the rest in the file until it is asked for
// (a program that reads the trip log once needs no second copy of it).
enum class DumpFlashReading { Whole, OnDemand };

struct ServiceDump {
    Geometry geometry;           // from the file size
    // geometry.flashSize bytes from address 0; with flashFile only the
    // flash index's bytes at the start.
    std::vector<uint8_t> flash;
    std::shared_ptr<const DumpFlashFile> flashFile;
    EepromImage eeprom;          // a 128-byte EEPROM has zeros past 128
    bool eepromChecksAgree = false;
    std::optional<DumpNameInfo> name;
    bool indexValid = false;
    FlashIndex index;
    std::string indexError;  // when !indexValid

    bool HasTripLog() const { return indexValid && index.tripLogArea().present; }
    // The firmware the file name says; a dump whose name does not say is
    // taken for 1.5.
    uint8_t firmwareMajor() const { return name ? name->firmwareMajor : 1; }
    uint8_t firmwareMinor() const { return name ? name->firmwareMinor : 5; }
};

// The file size a dump of a unit with this page size has, or 0 for a page
// size that no unit has.
uint64_t ServiceDumpSize(uint16_t flashPageSize);
// The sizes a dump may have, smallest first: "4325376, 8650752, 33554688".
std::string ServiceDumpSizeList();

// Takes a dump's bytes apart. `fileName` may be empty. On failure returns
// false with the reason in `error`.
bool ReadServiceDump(std::span<const uint8_t> bytes, std::string_view fileName, ServiceDump& dump,
                     std::string& error);
// The same from a file; the size is checked before anything is read.
bool ReadServiceDumpFile(const std::filesystem::path& path, ServiceDump& dump, std::string& error,
                         DumpFlashReading reading = DumpFlashReading::Whole);

// Copies `count` bytes of the dump's flash from `address` to `destination`;
// past the flash's end erased bytes (0xFF). False when the file could not be
// read.
bool ReadDumpFlash(const ServiceDump& dump, uint32_t address, uint32_t count, uint8_t* destination);

}  // namespace lumvik
