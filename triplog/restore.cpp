#include <cstdint>
#include <cstring>
#include <vector>

#include "core/prologue.h"
#include "core/write_guard.h"
#include "core/locale_format.h"
#include "triplog/operations.h"
#include "triplog/restore.h"
#include "triplog/trip_record.h"
#include "triplog/triplog_area.h"

namespace lumvik {

RestoreScan ScanForEarlierRecords(TripRecord* slotRecords, std::size_t slotCount, std::size_t scanStart,
                                  DateAdjustment& adjustment, const Clock& clock)
{
    RestoreScan scan;
    double prevTime = EncodeDateTime(2000, 1, 1);
    double prevPrevTime = EncodeDateTime(1975, 11, 24);
    for (std::size_t i = scanStart; i < slotCount; ++i) {
        double slotTime = 0.0;
        if (!RecordTimeToLocal(adjustment, slotRecords[i], slotTime, clock))
            break;
        // Times do not decrease within a log; a record exactly as old as
        // the one accepted two steps before is also taken.
        if (!(slotTime >= prevTime || slotTime == prevPrevTime))
            break;
        if (scan.foundCount == 0)
            scan.firstTime = slotTime;
        ++scan.foundCount;
        prevPrevTime = prevTime;
        prevTime = slotTime;
        scan.lastTime = slotTime;
    }
    return scan;
}

bool TrimRestoredRange(const TripRecord* slotRecords, std::size_t scanStart, std::size_t foundCount,
                       std::size_t& keptFirst, std::size_t& keptCount)
{
    keptFirst = scanStart;
    keptCount = foundCount;
    // A log ends with its current point; trailing points that never moved
    // (a start point, or a point with an empty trip meter) are dropped.
    while (keptCount != 0) {
        const TripRecord& last = slotRecords[keptFirst + keptCount - 1];
        if (last.kind() == PointKind::End || last.tripMeter() != 0.0f)
            break;
        --keptCount;
    }
    // It begins with a start point.
    while (keptCount != 0 && slotRecords[keptFirst].kind() != PointKind::Start) {
        ++keptFirst;
        --keptCount;
    }
    return keptCount != 0;
}

OperationResult RunRestore(const OperationContext& ctx)
{
    if (!ConnectAndCheckDevice(ctx, true))
        return OperationResult::Stopped;
    LumvikDevice& dev = ctx.device;
    const auto count = [&](std::size_t n) { return FormatCount(ctx.locale, static_cast<int64_t>(n)); };
    const auto dateTime = [&](double t) { return FormatDateTime(ctx.locale, t); };

    if (dev.identity().FirmwareOlderThan(0, 8))
        return ctx.Stop("IDS_61");
    if (!dev.ReadEeprom(true))
        return ctx.Stop("IDS_1");

    const std::size_t scanStart = dev.eeprom().storedRecordCount();
    const bool hadLog = scanStart != 0;
    // The restore speaks its own fixed Swedish texts (TXT_…) in every language.
    if (hadLog && !ctx.ui.AskYesNo(ctx.Text("TXT_RESTORE_OVERWRITE_QUESTION"), QuestionKind::Warning, false))
        return ctx.Stop("TXT_OPERATION_CANCELLED");

    if (!ReadTripLogIndex(dev))
        return ctx.Stop("IDS_3");
    const FlashArea area = dev.tripLogArea();
    ctx.Log("IDS_4", count(scanStart + 1));
    ctx.Log("IDS_5", FormatAddress(ctx.locale, area.start));
    ctx.Log("IDS_6", count(area.count));

    // Every reserved slot, and one more for the current point.
    if (!ReadStaysInFlash(dev, area, area.count))
        return ctx.Stop("IDS_7");
    std::vector<TripRecord> slotRecords(std::size_t{area.count} + 1);
    if (!dev.ReadFlash(area.start, area.count * static_cast<uint32_t>(TripRecord::kSize), &ctx.ui,
                       reinterpret_cast<uint8_t*>(slotRecords.data())))
        return ctx.Stop("IDS_7");

    DateAdjustment dateAdjustment;
    if (hadLog) {
        TripRecord& current = slotRecords[area.count];
        const std::array<uint8_t, TripRecord::kSize> bytes = dev.eeprom().CurrentPointRecord();
        std::memcpy(&current, bytes.data(), TripRecord::kSize);
        double first = 0.0;
        double last = 0.0;
        if (RecordTimeToLocal(dateAdjustment, slotRecords[0], first, ctx.clock) &&
            RecordTimeToLocal(dateAdjustment, current, last, ctx.clock) && first <= last)
            ctx.ui.AddLine(ctx.Text("TXT_RESTORE_EXISTING_SPAN").arg(dateTime(first), dateTime(last)));
    }

    // The scan covers the reserved slotRecords only; the current point's slot is
    // not part of the flash and is never taken for an earlier record.
    const RestoreScan scan = ScanForEarlierRecords(slotRecords.data(), area.count, scanStart, dateAdjustment, ctx.clock);
    if (scan.foundCount == 0)
        return ctx.Stop("TXT_RESTORE_NOTHING_FOUND");

    ctx.ui.AddLine(ctx.Text("TXT_RESTORE_FOUND").arg(count(scan.foundCount), count(scanStart)));
    ctx.ui.AddLine(ctx.Text("TXT_RESTORE_FOUND_SPAN").arg(dateTime(scan.firstTime), dateTime(scan.lastTime)));
    if (!ctx.ui.AskYesNo(ctx.Text("TXT_RESTORE_QUESTION").arg(count(scan.foundCount)), QuestionKind::Warning,
                         false)) {
        dev.Disconnect();
        ctx.Log("TXT_OPERATION_CANCELLED");
        return OperationResult::Stopped;
    }
    std::size_t keptFirst = 0;
    std::size_t keptCount = 0;
    if (!TrimRestoredRange(slotRecords.data(), scanStart, scan.foundCount, keptFirst, keptCount))
        return ctx.Stop("TXT_RESTORE_NO_WHOLE_TRIP");

    // With a log, the last kept record becomes the current point and the rest
    // go to the flash. Without one, the current point is kept as read and
    // every kept record goes to the flash, so none is lost.
    const std::size_t inFlash = hadLog ? keptCount - 1 : keptCount;
    if (inFlash > kMaxStoredRecords)
        return ctx.StopWith(ctx.Text("TXT_RESTORE_TOO_MANY").arg(count(inFlash)));
    if (!WriteStaysInArea(area, inFlash))
        return ctx.StopWith(ctx.Text("SAFE_PAST_AREA_END").arg(FormatAddress(ctx.locale, area.end)));

    WriteGuard guard(ctx, "restore");
    guard.KeepEeprom(dev.eeprom());
    guard.KeepRange(area.start, reinterpret_cast<const uint8_t*>(slotRecords.data()), inFlash * TripRecord::kSize);
    if (!guard.Begin())
        return ctx.Stop();
    // Said only once something will be written.
    ctx.Log("TXT_RESTORING");

    if (hadLog)
        dev.mutableEeprom().SetCurrentPointFromRecord(reinterpret_cast<const uint8_t*>(&slotRecords[keptFirst + keptCount - 1]));
    dev.mutableEeprom().setStoredRecordCount(static_cast<uint16_t>(inFlash));
    if (!dev.WriteEeprom())
        return ctx.Stop("IDS_30");

    // The target never lies above the source.
    std::memmove(slotRecords.data(), &slotRecords[keptFirst], inFlash * TripRecord::kSize);
    if (!dev.ProgramFlash(area.start, static_cast<uint32_t>(inFlash * TripRecord::kSize),
                          reinterpret_cast<const uint8_t*>(slotRecords.data()), true, &ctx.ui))
        return ctx.Stop("IDS_29");
    guard.Complete();

    dev.Disconnect();
    std::vector<TripRecord>().swap(slotRecords);
    ctx.Log("TXT_RESTORE_DONE");
    return OperationResult::Completed;
}

}  // namespace lumvik
