#include "core/write_guard.h"

#include <algorithm>

#include "core/backup_store.h"
#include "core/backup_texts.h"
#include "core/locale_format.h"

namespace lumvik {

void DescribeUnit(const LumvikDevice& device, UnitBackup& backup)
{
    const DeviceIdentity& id = device.identity();
    backup.identity = {id.firmwareMajor, id.firmwareMinor, id.geometry.flashPageSize, id.geometry.flashPageCount,
                       id.geometry.flashSize, id.geometry.eepromSize};
    backup.idBlock = device.deviceIdBlock();
    backup.unitId = device.deviceId();
}

Outcome CheckBackupFolder(const OperationContext& ctx)
{
    std::string error;
    if (!ctx.backups || ctx.backups->EnsureFolder(error))
        return Outcome::Done();
    ctx.ui.ShowError(ctx.Text(Msg::NoBackupStoredNothingWritten).arg(QString::fromStdString(error)));
    return Outcome::Because(Reason::BackupNotStored, error);
}

WriteGuard::WriteGuard(const OperationContext& ctx, UnitOperation operation) : ctx_(ctx)
{
    backup_.operation = std::string(StoredName(operation));
}

WriteGuard::~WriteGuard()
{
    if (!writing_)
        return;
    ctx_.device.SetStopToken(ctx_.stop);
    ctx_.ui.WritePhaseChanged(false);
    if (!completed_ && !file_.empty())
        OfferUndoOfStoppedWrite();
}

void WriteGuard::OfferUndoOfStoppedWrite()
{
    // Said now, after the failure's own line: the next command would say
    // it too, but the user should not have to run one to learn what helps.
    const QString when = FormatBackupTime(backup_.createdUtc);
    const QString operation = OperationText(ctx_.catalogue, backup_.operation);
    if (!ctx_.ui.OffersUndoButton()) {
        ctx_.ui.OfferUndo(ctx_.Text(Msg::WriteStoppedUndoCommand).arg(when, operation));
        return;
    }
    const QString menu = QLatin1Char('"') + ctx_.Text(Msg::FileMenu).remove(QLatin1Char('&')) +
                         QStringLiteral(" > ") + ctx_.Text(Msg::UndoLastChangeMenu) + QLatin1Char('"');
    ctx_.ui.AddLine(ctx_.Text(Msg::WriteStoppedUndoMenu).arg(when, operation, menu));
    ctx_.ui.OfferUndo(ctx_.Text(Msg::WriteStoppedUndoNow).arg(when, operation));
}

void WriteGuard::KeepEeprom(const EepromImage& image)
{
    const std::size_t size = ctx_.device.identity().geometry.eepromSize;
    backup_.eeprom.assign(image.bytes.begin(), image.bytes.begin() + static_cast<std::ptrdiff_t>(
                                                   std::min<std::size_t>(size, image.bytes.size())));
}

void WriteGuard::KeepRange(uint32_t address, const uint8_t* bytes, std::size_t count)
{
    if (count > 0 && ctx_.backups)
        backup_.ranges.push_back({address, std::vector<uint8_t>(bytes, bytes + count)});
}

Outcome WriteGuard::Begin()
{
    if (ctx_.stop.stop_requested())
        return Outcome::Because(Reason::Interrupted);
    if (ctx_.backups) {
        if (ctx_.device.ReadDeviceId() != Status::Ok) {
            ctx_.Log(Msg::CannotFetchUnitId);
            return Outcome::Because(Reason::ReadFailed);
        }
        DescribeUnit(ctx_.device, backup_);
        backup_.createdUtc = UtcSecondsOf(ctx_.clock());
        std::string error;
        const auto saved = ctx_.backups->Save(backup_, error);
        if (!saved) {
            ctx_.ui.ShowError(ctx_.Text(Msg::NoBackupStoredNothingWritten).arg(QString::fromStdString(error)));
            return Outcome::Because(Reason::BackupNotStored, error);
        }
        file_ = *saved;
        // Free the copies: the file holds them now.
        std::vector<BackupRange>().swap(backup_.ranges);
    }
    // Storing may take long on a slow disk: a stop asked for meanwhile still
    // comes before the first write command. The backup guards nothing then.
    if (ctx_.stop.stop_requested()) {
        if (ctx_.backups)
            ctx_.backups->Discard(file_);
        file_.clear();
        return Outcome::Because(Reason::Interrupted);
    }
    // From here on the write runs to its end.
    writing_ = true;
    ctx_.ui.WritePhaseChanged(true);
    ctx_.device.SetStopToken(std::stop_token{});
    writer_.emplace(ctx_.device, WriteKey{});
    return Outcome::Done();
}

void WriteGuard::Complete()
{
    completed_ = true;
    if (!ctx_.backups || file_.empty())
        return;
    std::string error;
    if (!ctx_.backups->MarkComplete(file_, error)) {
        ctx_.ui.ShowError(QString::fromStdString(error));
        return;
    }
    // Only now may older backups go, and never this one.
    ctx_.backups->Prune(backup_.unitId, file_);
}

}  // namespace lumvik
