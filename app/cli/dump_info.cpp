/*
 * Prints a parsed service dump as text, going from the unit's identity and flash geometry through
 * the EEPROM values to the flash index and the trip log. RunDumpInfo reads the file and hands the
 * result to PrintDumpInfo, which only formats and does no reading of its own. The index part
 * depends on indexValid: without it the output ends early, but still with a trip log line.
 */
#include "app/cli/dump_info.h"

#include "device/hex_text.h"

namespace lumvik {

namespace {

std::string ReleaseKind(uint8_t kind)
{
    // Visible ASCII is shown as the character itself, so 0x52 gives "R". Space and anything
    // outside that range come out in hex, as 0x05 gives "0x05", to keep the line readable.
    if (kind >= 0x21 && kind < 0x7F)
        return std::string(1, static_cast<char>(kind));
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", kind);
    return text;
}

}  // namespace

void PrintDumpInfo(const ServiceDump& dump, std::FILE* out)
{
    if (dump.name) {
        std::fprintf(out, "unit ID: %s\n", UnitIdText(dump.name->deviceId).c_str());
        std::fprintf(out, "firmware: %u.%u\n", dump.name->firmwareMajor, dump.name->firmwareMinor);
    } else {
        std::fputs("unit ID: unknown (not in the file name)\n", out);
        std::fputs("firmware: unknown (not in the file name)\n", out);
    }
    const Geometry& g = dump.geometry;
    std::fprintf(out, "flash page size: %u bytes\n", g.flashPageSize);
    std::fprintf(out, "flash page count: %u\n", g.flashPageCount);
    std::fprintf(out, "flash size: %u bytes\n", g.flashSize);
    std::fprintf(out, "EEPROM size: %u bytes\n", g.eepromSize);

    const EepromImage& e = dump.eeprom;
    // A disagreement is only reported: the EEPROM values below are printed either way.
    std::fprintf(out, "EEPROM check bytes: %s\n", dump.eepromChecksAgree ? "agree" : "do not agree");
    std::fprintf(out, "firmware release: %s %u\n", ReleaseKind(e.firmwareReleaseKind()).c_str(),
                 e.firmwareReleaseNumber());
    std::fprintf(out, "stored record count: %u\n", e.storedRecordCount());
    std::fprintf(out, "current point latitude: %.6f\n", static_cast<double>(e.currentLatitude()));
    std::fprintf(out, "current point longitude: %.6f\n", static_cast<double>(e.currentLongitude()));
    std::fprintf(out, "current point trip meter: %.2f\n", static_cast<double>(e.currentTripMeter()));
    const auto t = e.currentTime();
    // The year is stored as an offset from 2000, so 24 prints as 2024.
    std::fprintf(out, "current point time: %04u-%02u-%02u %02u:%02u:%02u\n", 2000u + t[0], t[1], t[2], t[3], t[4],
                 t[5]);

    // Leaves before the entries are looked at, with the reason the index was rejected.
    if (!dump.indexValid) {
        std::fprintf(out, "flash index: not valid (%s)\n", dump.indexError.c_str());
        std::fputs("trip log: none\n", out);
        return;
    }
    std::fprintf(out, "flash index: %d entries\n", dump.index.indexEntryCount);
    for (int i = 0; i < dump.index.indexEntryCount; ++i) {
        const FlashIndexEntry& entry = dump.index.entries[i];
        std::fprintf(out, "flash index entry %d: type %u, start 0x%06X, end 0x%06X, count %u\n", i + 1, entry.type,
                     entry.start, entry.end, entry.count);
    }
    const FlashArea& log = dump.index.tripLogArea();
    if (!log.present) {
        std::fputs("trip log: none\n", out);
        return;
    }
    // The end address is inclusive, hence the + 1. From 0x001000 to 0x0010BD is 190 bytes, room
    // for 10 records of 19 bytes; a remainder too short for a record is dropped by the division.
    const uint32_t bytes = log.end - log.start + 1;
    std::fprintf(out, "trip log: %u bytes from 0x%06X, room for %u records\n", bytes, log.start, bytes / 19);
}

int RunDumpInfo(const std::string& path, std::FILE* out, std::FILE* err)
{
    ServiceDump dump;
    std::string error;
    if (!ReadServiceDumpFile(path, dump, error)) {
        std::fprintf(err, "lumvik-cli: %s\n", error.c_str());
        return 1;
    }
    PrintDumpInfo(dump, out);
    return 0;
}

}  // namespace lumvik
