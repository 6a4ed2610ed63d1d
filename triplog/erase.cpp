#include <cstdint>
#include <vector>

#include "core/prologue.h"
#include "core/write_guard.h"
#include "core/locale_format.h"
#include "triplog/operations.h"
#include "triplog/trip_record.h"
#include "triplog/triplog_area.h"
#include "triplog/triplog_read.h"
#include "triplog/unit_read.h"

namespace lumvik {

namespace {

// The user interface of the read before an erase: its report lines (count,
// address, area) are not the erase's, but the reason of a failed read is.
class QuietLines : public OperationUi {
public:
    explicit QuietLines(OperationUi& ui) : ui_(ui) {}
    void ClearLog() override {}
    void AddLine(const QString& line) override { last_ = line; }
    bool AskYesNo(const QString& text, QuestionKind kind, bool defaultYes) override
    {
        return ui_.AskYesNo(text, kind, defaultYes);
    }
    void ShowError(const QString& text) override { ui_.ShowError(text); }
    void SetProgressMaximum(int64_t maximum) override { ui_.SetProgressMaximum(maximum); }
    void SetProgressPosition(int64_t position) override { ui_.SetProgressPosition(position); }
    void SetProgressPhase(ProgressPhase phase) override { ui_.SetProgressPhase(phase); }
    const QString& last() const { return last_; }

private:
    OperationUi& ui_;
    QString last_;
};

// Reads the stored records and gives them to `keep`; `kept` becomes the
// question's sentence of how many trips are kept. Not completed: the unit is
// disconnected and the report says why.
Outcome KeepLogFirst(const OperationContext& ctx, const ReadKeeper& keep, QString& kept)
{
    LumvikDevice& dev = ctx.device;
    QuietLines quiet(ctx.ui);
    const OperationContext reading{dev, quiet, ctx.catalogue, ctx.locale, ctx.clock, ctx.stop, ctx.backups};
    TripLogRead log;
    if (Outcome read = ReadTripLogRecords(reading, TripLogExtent::StoredRecords, log); !read.completed()) {
        if (!quiet.last().isEmpty())
            ctx.ui.AddLine(quiet.last());
        return read;
    }
    UnitRead unitRead;
    if (dev.ReadDeviceId() == Status::Ok)
        unitRead.unitId = dev.deviceId();
    unitRead.firmwareMajor = dev.identity().firmwareMajor;
    unitRead.firmwareMinor = dev.identity().firmwareMinor;
    unitRead.area = log.area;
    unitRead.records = std::move(log.records);
    const KeptRead result = keep(unitRead);
    if (!result.kept)
        return ctx.StopWith(Reason::WriteRefused,
                            ctx.Text(Msg::EraseNotKeptInArchive).arg(QString::fromStdString(result.why)));
    kept = " " + ctx.Text(Msg::TripsKeptInArchive).arg(FormatCount(ctx.locale, static_cast<int64_t>(result.tripsKept)));
    return Outcome::Done();
}

}  // namespace

Outcome RunErase(const OperationContext& ctx, const EraseOptions& options)
{
    if (Outcome connected = ConnectAndCheckDevice(ctx, UnitKind::WithTripLog); !connected.completed())
        return connected;
    LumvikDevice& dev = ctx.device;

    if (dev.ReadEeprom(EepromCheck::Verify) != Status::Ok)
        return ctx.Stop(Reason::ReadFailed, Msg::CannotReadSerialEeprom);
    // An empty log is left alone, also by a full overwrite: what an earlier
    // erase left in the flash can still be restored.
    if (dev.eeprom().storedRecordCount() == 0)
        return ctx.Stop(Reason::NoData, Msg::NoLoggerData);
    // A folder that cannot hold the backup refuses before the question, not
    // after the user has said yes.
    if (Outcome ready = CheckBackupFolder(ctx); !ready.completed())
        return ctx.Stop(ready);
    // The log is kept on this computer before anything is written: a log
    // that cannot be kept is not erased.
    QString kept;
    if (options.keepJournal) {
        Outcome keeping = KeepLogFirst(ctx, options.keepJournal, kept);
        if (!keeping.completed())
            return keeping;
    }
    // A full erase cannot be undone: its question says so and defaults to No.
    const bool asked =
        options.fullOverwrite
            ? ctx.ui.AskYesNo(ctx.Text(Msg::EraseFullQuestion) + kept, QuestionKind::Confirmation, false)
            : ctx.ui.AskYesNo(ctx.Text(Msg::ReallyEraseTripLogQuestion) + kept, QuestionKind::Confirmation, true);
    if (!asked)
        return ctx.Stop(Reason::UserDeclined);

    // A full overwrite exists to make the old records unrecoverable: its
    // backup keeps the EEPROM only, never trip records.
    WriteGuard guard(ctx, options.fullOverwrite ? UnitOperation::FullErase : UnitOperation::Erase);
    guard.KeepEeprom(dev.eeprom());
    if (Outcome begun = guard.Begin(); !begun.completed())
        return ctx.Stop(begun);
    // Said only once something will be written.
    ctx.Log(Msg::Erasing);
    // The EEPROM first: once it is written the unit reports an empty log,
    // whatever happens to the overwrite.
    dev.mutableEeprom().setStoredRecordCount(0);
    if (guard.writer().WriteEeprom() != Status::Ok)
        return ctx.Stop(Reason::WriteFailed, Msg::CannotProgramEeprom);
    if (!options.fullOverwrite) {
        guard.Complete();
        dev.Disconnect();
        return Outcome::Done();
    }

    if (!ReadTripLogIndex(dev))
        return ctx.Stop(Reason::ReadFailed, Msg::CannotReadFromFlash);
    const FlashArea area = dev.tripLogArea();
    ctx.Log(Msg::LoggerStartAddress, FormatAddress(ctx.locale, area.start));
    ctx.Log(Msg::ReservedRecordCount, FormatCount(ctx.locale, area.count));

    // The count is zero already; the overwrite itself stays inside the area.
    if (!WriteStaysInArea(area, area.count)) {
        guard.Complete();
        return ctx.StopWith(Reason::WriteRefused, ctx.Text(Msg::WriteWouldPassAreaEnd).arg(FormatAddress(ctx.locale, area.end)));
    }
    const uint32_t bytes = area.count * static_cast<uint32_t>(TripRecord::kSize);
    bool programmed = false;
    {
        const std::vector<uint8_t> erased(bytes, 0xFF);
        programmed = guard.writer().ProgramFlash(area.start, bytes, erased.data(), &ctx.ui) == Status::Ok;
    }
    if (programmed)
        guard.Complete();
    ctx.Log(programmed ? Msg::Done : Msg::CouldNotClearTripLogFlash);
    dev.Disconnect();
    return programmed ? Outcome::Done() : Outcome::Because(Reason::WriteFailed);
}

}  // namespace lumvik
