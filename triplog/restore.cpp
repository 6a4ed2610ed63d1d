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
#include "triplog/triplog_read.h"
#include "triplog/triplog_write.h"

namespace lumvik {

RestoreScan ScanForEarlierRecords(TripRecord* slotRecords, std::size_t slotCount, std::size_t scanStart,
                                  DateAdjustment& adjustment, const Clock& clock, std::vector<RecordAsRead>* asRead)
{
    RestoreScan scan;
    double prevTime = EncodeDateTime(2000, 1, 1);
    double prevPrevTime = EncodeDateTime(1975, 11, 24);
    for (std::size_t i = scanStart; i < slotCount; ++i) {
        double slotTime = 0.0;
        const TripRecord inFlash = slotRecords[i];
        const bool valid = RecordTimeToLocal(adjustment, slotRecords[i], slotTime, clock);
        if (asRead && std::memcmp(&inFlash, &slotRecords[i], sizeof inFlash) != 0)
            asRead->push_back({i, inFlash});
        if (!valid)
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
                       std::size_t& keptFirst, std::size_t& keptCount, TrailingPoints trailing)
{
    keptFirst = scanStart;
    keptCount = foundCount;
    // A log ends with its current point; trailing points that never moved
    // (a start point, or a point with an empty trip meter) are dropped.
    while (trailing == TrailingPoints::Drop && keptCount != 0) {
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

Outcome RunRestore(const OperationContext& ctx)
{
    if (Outcome read = ReadTripLogEeprom(ctx); !read.completed())
        return read;
    LumvikDevice& dev = ctx.device;
    const auto count = [&](std::size_t n) { return FormatCount(ctx.locale, static_cast<int64_t>(n)); };
    const auto dateTime = [&](double t) { return FormatDateTime(ctx.locale, t); };

    const std::size_t scanStart = dev.eeprom().storedRecordCount();
    const bool hadLog = scanStart != 0;
    // The restore speaks its own Swedish texts in every language (their
    // catalogue rows have no English).
    if (hadLog && !ctx.ui.AskYesNo(ctx.Text(Msg::RestoreOverwritesExistingQuestion), QuestionKind::Warning, false))
        return ctx.Stop(Reason::UserDeclined, Msg::OperationCancelled);

    // Every reserved slot, and after them the current point.
    TripLogRead log;
    if (Outcome read = ReadTripLogRecords(ctx, TripLogExtent::WholeArea, log); !read.completed())
        return read;
    const FlashArea area = log.area;
    std::vector<TripRecord>& slotRecords = log.records;

    DateAdjustment dateAdjustment;
    if (hadLog) {
        // Copies: a date corrected only to show the span is not written back.
        TripRecord firstRecord = slotRecords[0];
        TripRecord current = slotRecords[area.count];
        double first = 0.0;
        double last = 0.0;
        if (RecordTimeToLocal(dateAdjustment, firstRecord, first, ctx.clock) &&
            RecordTimeToLocal(dateAdjustment, current, last, ctx.clock) && first <= last)
            ctx.ui.AddLine(ctx.Text(Msg::ExistingLogSpan).arg(dateTime(first), dateTime(last)));
    }

    // The scan covers the reserved slotRecords only; the current point's slot is
    // not part of the flash and is never taken for an earlier record. The
    // records it corrects are kept as read, for the backup.
    std::vector<RecordAsRead> asRead;
    const RestoreScan scan =
        ScanForEarlierRecords(slotRecords.data(), area.count, scanStart, dateAdjustment, ctx.clock, &asRead);
    if (scan.foundCount == 0)
        return ctx.Stop(Reason::NoData, Msg::NoRecordsToRestore);

    ctx.ui.AddLine(ctx.Text(Msg::FoundRecordsFromIndex).arg(count(scan.foundCount), count(scanStart)));
    ctx.ui.AddLine(ctx.Text(Msg::FoundSpan).arg(dateTime(scan.firstTime), dateTime(scan.lastTime)));
    if (!ctx.ui.AskYesNo(ctx.Text(Msg::RestoreRecordsQuestion).arg(count(scan.foundCount)), QuestionKind::Warning,
                         false)) {
        dev.Disconnect();
        ctx.Log(Msg::OperationCancelled);
        return Outcome::Because(Reason::UserDeclined);
    }
    ctx.Log(Msg::RestoringData);

    // Behind a log, its trailing points that never moved are dropped. With
    // no log the unit's current point is still the found log's last point
    // (nothing was logged since the erase): it ends their trip, so they stay.
    std::size_t keptFirst = 0;
    std::size_t keptCount = 0;
    if (!TrimRestoredRange(slotRecords.data(), scanStart, scan.foundCount, keptFirst, keptCount,
                           hadLog ? TrailingPoints::Drop : TrailingPoints::Keep))
        return ctx.Stop(Reason::NoData, Msg::NoCorrectDataToRestore);

    // With a log, the last kept record becomes the current point and the rest
    // go to the flash. Without one, the current point is kept as read and
    // every kept record goes to the flash, so none is lost.
    const std::size_t inFlash = hadLog ? keptCount - 1 : keptCount;
    if (inFlash > kMaxStoredRecords)
        return ctx.StopWith(Reason::WriteRefused, ctx.Text(Msg::TooManyRecordsToRestore).arg(count(inFlash)));
    if (!WriteStaysInArea(area, inFlash))
        return ctx.StopWith(Reason::WriteRefused, ctx.Text(Msg::WriteWouldPassAreaEnd).arg(FormatAddress(ctx.locale, area.end)));

    WriteGuard guard(ctx, UnitOperation::Restore);
    guard.KeepEeprom(dev.eeprom());
    {
        // The backup holds the slots as the unit has them, dates uncorrected.
        std::vector<TripRecord> overwritten(slotRecords.begin(),
                                            slotRecords.begin() + static_cast<std::ptrdiff_t>(inFlash));
        for (const RecordAsRead& r : asRead)
            if (r.slot < inFlash)
                overwritten[r.slot] = r.record;
        guard.KeepRange(area.start, reinterpret_cast<const uint8_t*>(overwritten.data()),
                        inFlash * TripRecord::kSize);
    }
    if (Outcome begun = guard.Begin(); !begun.completed()) {
        ctx.Log(Msg::NothingWrittenToUnit);
        return ctx.Stop(begun);
    }

    std::optional<TripRecord> currentPoint;
    if (hadLog)
        currentPoint = slotRecords[keptFirst + keptCount - 1];
    // The target never lies above the source.
    std::memmove(slotRecords.data(), &slotRecords[keptFirst], inFlash * TripRecord::kSize);
    if (Outcome written =
            WriteBackTripLog(ctx, guard.writer(), area, slotRecords.data(), inFlash, currentPoint,
                             WriteOrder::EepromFirst);
        !written.completed())
        return written;
    guard.Complete();

    dev.Disconnect();
    std::vector<TripRecord>().swap(slotRecords);
    ctx.Log(Msg::Done);
    return Outcome::Done();
}

}  // namespace lumvik
