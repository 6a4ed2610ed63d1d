/*
 * Puts a connected unit's flash ranges and EEPROM back to what a backup file holds. The backup is
 * either the file named in the options or the one the backup store chooses for this unit's ID, and
 * both then go through the same loading and checks. The unit's ID, the erased-log rule, the memory
 * sizes and the user's consent are all settled before the write guard begins. The guard is first
 * given the unit's present content, then its writer programs the flash and after that the EEPROM,
 * and it is marked complete only when both have succeeded.
 */
#include "core/undo.h"

#include "core/backup_store.h"
#include "core/backup_texts.h"
#include "core/locale_format.h"
#include "core/prologue.h"
#include "core/unit_operation.h"
#include "core/write_guard.h"

namespace lumvik {

namespace {

// The sizes must match exactly, and RunUndo relies on that: it copies the backup's EEPROM into the
// device image with no further bounds check.
bool FitsUnit(const UnitBackup& backup, const DeviceIdentity& id)
{
    if (backup.identity.flashSize != id.geometry.flashSize || backup.identity.eepromSize != id.geometry.eepromSize ||
        backup.eeprom.size() != id.geometry.eepromSize)
        return false;
    // The address is compared first so that the subtraction cannot wrap, which adding address and
    // length could. With 4096 bytes of flash, a range at 4080 may hold 16 bytes but not 17, and
    // one at 4096 passes only when empty.
    for (const BackupRange& r : backup.ranges)
        if (r.address > id.geometry.flashSize || r.bytes.size() > id.geometry.flashSize - r.address)
            return false;
    return true;
}

}  // namespace

Outcome RunUndo(const OperationContext& ctx, const UndoOptions& options)
{
    PrologueOptions prologue;
    // An interrupted write can leave the EEPROM's check bytes wrong, and Verify would then turn
    // away the very unit that needs the undo.
    prologue.eeprom = EepromCheck::AsStored;
    // Taking the prologue's offer ends it as declined, so with the offer left on this undo would
    // stop there.
    prologue.offerUndo = false;
    if (Outcome connected = ConnectAndCheckDevice(ctx, UnitKind::Any, prologue); !connected.completed())
        return connected;
    LumvikDevice& dev = ctx.device;

    if (dev.ReadDeviceId() != Status::Ok)
        return ctx.Stop(Reason::ReadFailed, Msg::CannotFetchUnitId);
    const uint64_t unit = dev.deviceId();

    std::filesystem::path file = options.file;
    // Stays false for a file named by the caller, whatever that backup's state; it only selects
    // the wording of the report line.
    bool interrupted = false;
    if (file.empty()) {
        if (!ctx.backups)
            return ctx.Stop(Reason::BackupUnusable, Msg::NoBackupOfUnit);
        // A folder that cannot be read is not one without backups.
        if (const std::string problem = ctx.backups->ReadProblem(); !problem.empty())
            return ctx.StopWith(Reason::BackupUnusable, ctx.Text(Msg::BackupFolderUnreadable)
                                                            .arg(QString::fromStdString(PrintableField(problem))));
        // Plain undo: the newest interrupted write while there is one, else
        // the newest change; damaged and untrusted files are passed over.
        const UndoChoice choice = ctx.backups->ChooseForUndo(unit);
        // Listed before the check for a choice, so the user learns which files were skipped even
        // when no usable backup remains.
        for (const BackupEntry& e : choice.passedOver)
            ctx.ui.AddLine(ctx.Text(Msg::UndoPassedOver)
                               .arg(QString::fromStdString(PrintableField(e.path.filename().string())),
                                    BackupStateText(ctx.catalogue, e.state)));
        if (!choice.backup)
            return ctx.Stop(Reason::BackupUnusable, Msg::NoBackupOfUnit);
        file = choice.backup->path;
        interrupted = choice.backup->state == BackupState::Interrupted;
    }
    std::string error;
    const std::optional<UnitBackup> backup = BackupStore::Load(file, error);
    if (!backup)
        return ctx.StopWith(Reason::BackupUnusable,
                            ctx.Text(Msg::BackupUnreadable).arg(QString::fromStdString(PrintableField(error))));
    // Needed above all for a file named by the caller, which was not picked by unit ID.
    if (backup->unitId != unit)
        return ctx.StopWith(Reason::BackupUnusable, ctx.Text(Msg::BackupOfOtherUnit).arg(QString::fromStdString(UnitIdText(backup->unitId)),
                                                                          QString::fromStdString(UnitIdText(unit))));
    // A full erase keeps no trip records: writing its EEPROM back would make
    // the unit claim records the erase overwrote.
    if (OperationNamed(backup->operation) == UnitOperation::FullErase)
        return ctx.Stop(Reason::BackupUnusable, Msg::UndoFullEraseRefused);
    if (!FitsUnit(*backup, dev.identity()))
        return ctx.Stop(Reason::BackupUnusable, Msg::BackupDoesNotFitMemory);

    const QString when = FormatBackupTime(backup->createdUtc);
    const QString operation = OperationText(ctx.catalogue, backup->operation);
    // Asked first: a declined undo reports no putting back.
    if (options.confirm &&
        !ctx.ui.AskYesNo(ctx.Text(Msg::PutUnitBackQuestion).arg(when, operation), QuestionKind::Confirmation, false))
        return ctx.Stop(Reason::UserDeclined, Msg::OperationCancelled);
    ctx.ui.AddLine(ctx.Text(interrupted ? Msg::UndoFromInterrupted : Msg::PuttingBackBackupOf).arg(when, operation));

    // The undo's own backup: the unit as it is now, over the same ranges.
    WriteGuard guard(ctx, UnitOperation::Undo);
    // Handed over before the device's image is overwritten with the backup's bytes further down.
    guard.KeepEeprom(dev.eeprom());
    if (ctx.backups) {
        // Reads the same addresses and lengths that are about to be programmed; a failed read
        // stops the undo with nothing written.
        for (const BackupRange& r : backup->ranges) {
            std::vector<uint8_t> now(r.bytes.size());
            if (dev.ReadFlash(r.address, static_cast<uint32_t>(now.size()), &ctx.ui, now.data()) != Status::Ok)
                return ctx.Stop(Reason::ReadFailed, Msg::CannotReadTripLog);
            guard.KeepRange(r.address, now.data(), now.size());
        }
    }
    if (Outcome begun = guard.Begin(); !begun.completed())
        return ctx.Stop(begun);

    // Flash goes before the EEPROM: if a range fails, the return leaves the EEPROM unwritten and
    // the guard not completed.
    for (const BackupRange& r : backup->ranges) {
        if (guard.writer().ProgramFlash(r.address, static_cast<uint32_t>(r.bytes.size()), r.bytes.data(), &ctx.ui) !=
            Status::Ok)
            return ctx.Stop(Reason::WriteFailed, Msg::CannotProgramFlash);
        ctx.ui.AddLine(ctx.Text(Msg::FlashWrittenBack).arg(FormatCount(ctx.locale, static_cast<int64_t>(r.bytes.size())),
                                                   FormatAddress(ctx.locale, r.address)));
    }
    EepromImage& image = dev.mutableEeprom();
    // Clears bytes beyond the backup's length, which would otherwise keep their earlier values if
    // the image is larger than this unit's EEPROM.
    image.bytes.fill(0);
    std::copy(backup->eeprom.begin(), backup->eeprom.end(), image.bytes.begin());
    if (guard.writer().WriteEeprom() != Status::Ok)
        return ctx.Stop(Reason::WriteFailed, Msg::CannotProgramEeprom);
    ctx.ui.AddLine(ctx.Text(Msg::EepromWrittenBack).arg(FormatCount(ctx.locale, dev.eeprom().storedRecordCount())));
    guard.Complete();

    // The write the backup guarded is mended: it no longer counts as interrupted.
    if (!backup->complete && ctx.backups)
        ctx.backups->MarkComplete(file, error);

    dev.Disconnect();
    ctx.Log(Msg::Done);
    return Outcome::Done();
}

}  // namespace lumvik
