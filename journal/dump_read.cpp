/*
 * Turns a service dump into the same unit read a connection gives, stopping at the first check
 * that fails. The overload taking bytes parses the dump and hands it to the other, which checks
 * it, copies the records out of its flash and adds the EEPROM's current point. `read` is filled
 * only after the last check, so a refused dump leaves the caller's value as it was.
 */
#include "journal/dump_read.h"

#include "device/identity.h"

namespace lumvik {

DumpReadFault ReadUnitFromDump(const ServiceDump& dump, TripLogExtent extent, UnitRead& read)
{
    if (!dump.HasTripLog())
        return DumpReadFault::NoTripLog;
    if (FirmwareOlderThan(dump.firmwareMajor(), dump.firmwareMinor(), 0, 8))
        return DumpReadFault::FirmwareTooOld;
    if (!dump.eepromChecksAgree)
        return DumpReadFault::EepromChecksDisagree;

    const FlashArea area = dump.index.tripLogArea();
    const bool wholeArea = extent == TripLogExtent::WholeArea;
    const std::size_t n = wholeArea ? area.count : dump.eeprom.storedRecordCount();
    if (!wholeArea && n == 0)
        return DumpReadFault::NoRecords;
    if (n > area.count)
        return DumpReadFault::CountBeyondArea;
    // Worked out in 64 bits so that a large count cannot wrap round and pass the comparison with
    // the flash size.
    const uint64_t bytes = static_cast<uint64_t>(n) * TripRecord::kSize;
    if (uint64_t{area.start} + bytes > dump.geometry.flashSize)
        return DumpReadFault::FlashUnreadable;

    std::vector<TripRecord> records(n);
    if (!ReadDumpFlash(dump, area.start, static_cast<uint32_t>(bytes), reinterpret_cast<uint8_t*>(records.data())))
        return DumpReadFault::FlashUnreadable;
    // The current point goes last: n stored records give n + 1 in the read.
    const std::array<uint8_t, TripRecord::kSize> current = dump.eeprom.CurrentPointRecord();
    records.push_back(TripRecord::FromBytes(current.data()));

    // A reused `read` must not keep the ID of an earlier dump.
    read.unitId.reset();
    if (dump.name)
        read.unitId = dump.name->deviceId;
    read.firmwareMajor = dump.firmwareMajor();
    read.firmwareMinor = dump.firmwareMinor();
    read.area = area;
    read.records = std::move(records);
    return DumpReadFault::None;
}

DumpReadFault ReadUnitFromDump(std::span<const uint8_t> bytes, std::string_view fileName, TripLogExtent extent,
                               UnitRead& read, std::string& error)
{
    ServiceDump dump;
    if (!ReadServiceDump(bytes, fileName, dump, error))
        return DumpReadFault::NotADump;
    return ReadUnitFromDump(dump, extent, read);
}

}  // namespace lumvik
