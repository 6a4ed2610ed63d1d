#include "triplog/triplog_read.h"

#include <cstring>

#include "core/locale_format.h"
#include "core/prologue.h"
#include "triplog/triplog_area.h"

namespace lumvik {

Outcome ReadTripLogFromUnit(const OperationContext& ctx, bool wholeMemory, TripLogRead& log)
{
    if (Outcome read = ReadTripLogEeprom(ctx); !read.completed())
        return read;
    return ReadTripLogRecords(ctx, wholeMemory, log);
}

Outcome ReadTripLogEeprom(const OperationContext& ctx)
{
    if (Outcome connected = ConnectAndCheckDevice(ctx, true); !connected.completed())
        return connected;
    LumvikDevice& dev = ctx.device;
    if (dev.identity().FirmwareOlderThan(0, 8))
        return ctx.Stop(Reason::UnitRefused, Msg::FirmwareTooOld);
    if (!dev.ReadEeprom(true))
        return ctx.Stop(Reason::ReadFailed, Msg::CannotReadSerialEeprom);
    return Outcome::Done();
}

Outcome ReadTripLogRecords(const OperationContext& ctx, bool wholeMemory, TripLogRead& log)
{
    LumvikDevice& dev = ctx.device;
    if (!ReadTripLogIndex(dev))
        return ctx.Stop(Reason::ReadFailed, Msg::CannotReadFromFlash);

    log.area = dev.tripLogArea();
    const std::size_t storedCount = dev.eeprom().storedRecordCount();
    const std::size_t n = wholeMemory ? log.area.count : storedCount;
    if (!wholeMemory && n == 0)
        return ctx.Stop(Reason::NoData, Msg::NoLoggerData);

    ctx.Log(Msg::LoggerRecordCount, FormatCount(ctx.locale, static_cast<int64_t>(storedCount) + 1));
    ctx.Log(Msg::LoggerStartAddress, FormatAddress(ctx.locale, log.area.start));
    ctx.Log(Msg::ReservedRecordCount, FormatCount(ctx.locale, log.area.count));

    // A count whose records lie beyond the reserved area is not a log that
    // can be read; the area's neighbours are never taken for records.
    if (n > log.area.count || !ReadStaysInFlash(dev, log.area, n))
        return ctx.Stop(Reason::ReadFailed, Msg::CannotReadTripLog);

    log.records.resize(n + 1);
    if (!dev.ReadFlash(log.area.start, static_cast<uint32_t>(n * TripRecord::kSize), &ctx.ui,
                       reinterpret_cast<uint8_t*>(log.records.data())))
        return ctx.Stop(Reason::ReadFailed, Msg::CannotReadTripLog);
    const std::array<uint8_t, TripRecord::kSize> current = dev.eeprom().CurrentPointRecord();
    std::memcpy(&log.records[n], current.data(), TripRecord::kSize);
    return Outcome::Done();
}

}  // namespace lumvik
