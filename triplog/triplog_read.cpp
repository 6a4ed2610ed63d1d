#include "triplog/triplog_read.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/locale_format.h"
#include "core/prologue.h"
#include "triplog/triplog_area.h"

namespace lumvik {

namespace {

// A piece's progress passed on within the whole read's, each position
// once: the bar sees what one read of the whole would show.
class PieceProgress : public ProgressSink {
public:
    explicit PieceProgress(ProgressSink& whole) : whole_(whole) {}
    void SetProgressMaximum(int64_t) override {}
    void SetProgressPosition(int64_t position) override
    {
        if (base_ + position == last_)
            return;
        last_ = base_ + position;
        whole_.SetProgressPosition(last_);
    }
    void SetProgressPhase(ProgressPhase phase) override { whole_.SetProgressPhase(phase); }
    void NextPiece(int64_t base) { base_ = base; }

private:
    ProgressSink& whole_;
    int64_t base_ = 0;
    int64_t last_ = 0;
};

// Asks the system to back a large block with huge pages: a full area's
// records are 16 MB written once, which in 4 KiB pages costs thousands of
// page faults. Only advice; nothing changes when it is not taken.
void PreferHugePages(const void* data, std::size_t bytes)
{
    constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Reads `n` records from `address` onto the end of `records`, reserved for
// them: in pieces through a small buffer, so that the large vector is
// written once, not cleared first. A piece is a whole number of the
// device's 4096-byte reads, so the unit sees the commands of one read.
bool ReadRecords(LumvikDevice& dev, uint32_t address, std::size_t n, ProgressSink& progress,
                 std::vector<TripRecord>& records)
{
    constexpr std::size_t kPieceRecords = 4096;  // 19 reads of 4096 bytes
    const uint32_t total = static_cast<uint32_t>(n * TripRecord::kSize);
    progress.SetProgressPosition(0);
    progress.SetProgressMaximum(total);
    PieceProgress piece(progress);
    std::vector<TripRecord> buffer(std::min(n, kPieceRecords));
    for (std::size_t done = 0; done < n;) {
        const std::size_t count = std::min(n - done, kPieceRecords);
        const uint32_t offset = static_cast<uint32_t>(done * TripRecord::kSize);
        piece.NextPiece(offset);
        if (dev.ReadFlash(address + offset, static_cast<uint32_t>(count * TripRecord::kSize), &piece,
                          reinterpret_cast<uint8_t*>(buffer.data())) != Status::Ok)
            return false;
        records.insert(records.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
        done += count;
    }
    return true;
}

}  // namespace

Outcome ReadTripLogFromUnit(const OperationContext& ctx, TripLogExtent extent, TripLogRead& log)
{
    if (Outcome read = ReadTripLogEeprom(ctx); !read.completed())
        return read;
    return ReadTripLogRecords(ctx, extent, log);
}

Outcome ReadTripLogEeprom(const OperationContext& ctx)
{
    if (Outcome connected = ConnectAndCheckDevice(ctx, UnitKind::WithTripLog); !connected.completed())
        return connected;
    LumvikDevice& dev = ctx.device;
    if (dev.identity().FirmwareOlderThan(0, 8))
        return ctx.Stop(Reason::UnitRefused, Msg::FirmwareTooOld);
    if (dev.ReadEeprom(EepromCheck::Verify) != Status::Ok)
        return ctx.Stop(Reason::ReadFailed, Msg::CannotReadSerialEeprom);
    return Outcome::Done();
}

Outcome ReadTripLogRecords(const OperationContext& ctx, TripLogExtent extent, TripLogRead& log)
{
    LumvikDevice& dev = ctx.device;
    if (!ReadTripLogIndex(dev))
        return ctx.Stop(Reason::ReadFailed, Msg::CannotReadFromFlash);

    log.area = dev.tripLogArea();
    const std::size_t storedCount = dev.eeprom().storedRecordCount();
    const bool wholeArea = extent == TripLogExtent::WholeArea;
    const std::size_t n = wholeArea ? log.area.count : storedCount;
    if (!wholeArea && n == 0)
        return ctx.Stop(Reason::NoData, Msg::NoLoggerData);

    ctx.Log(Msg::LoggerRecordCount, FormatCount(ctx.locale, static_cast<int64_t>(storedCount) + 1));
    ctx.Log(Msg::LoggerStartAddress, FormatAddress(ctx.locale, log.area.start));
    ctx.Log(Msg::ReservedRecordCount, FormatCount(ctx.locale, log.area.count));

    // A count whose records lie beyond the reserved area is not a log that
    // can be read; the area's neighbours are never taken for records.
    if (n > log.area.count)
        return ctx.StopWith(Reason::ReadFailed, ctx.Text(Msg::RecordCountBeyondArea)
                                                    .arg(FormatCount(ctx.locale, static_cast<int64_t>(n)),
                                                         FormatCount(ctx.locale, log.area.count)));
    if (!ReadStaysInFlash(dev, log.area, n))
        return ctx.Stop(Reason::ReadFailed, Msg::CannotReadTripLog);

    log.records.clear();
    log.records.reserve(n + 1);
    PreferHugePages(log.records.data(), log.records.capacity() * sizeof(TripRecord));
    if (!ReadRecords(dev, log.area.start, n, ctx.ui, log.records))
        return ctx.Stop(Reason::ReadFailed, Msg::CannotReadTripLog);
    const std::array<uint8_t, TripRecord::kSize> current = dev.eeprom().CurrentPointRecord();
    log.records.push_back(TripRecord::FromBytes(current.data()));
    return Outcome::Done();
}

}  // namespace lumvik
