#include "core/prologue.h"

#include <algorithm>

#include "core/backup_store.h"
#include "core/backup_texts.h"
#include "core/locale_format.h"

namespace lumvik {

namespace {

// Names what plain undo would put back for the connected unit when that is
// an interrupted write, and offers to undo it. The ID block is read only
// when some backup is marked interrupted at all, so the usual exchange with
// the unit stays as it is.
bool OfferUndoOfInterruptedWrite(const OperationContext& ctx)
{
    if (!ctx.backups || !ctx.backups->AnyInterrupted() || !ctx.device.ReadDeviceId())
        return false;
    const UndoChoice choice = ctx.backups->ChooseForUndo(ctx.device.deviceId());
    if (!choice.backup || choice.backup->state != BackupState::Interrupted)
        return false;
    const UnitBackup& h = choice.backup->header;
    QString notice =
        ctx.Text(ctx.ui.OffersUndoButton() ? "SAFE_INTERRUPTED_UNDO_NOW" : "SAFE_INTERRUPTED").arg(FormatBackupTime(h.createdUtc), OperationText(ctx.catalogue, h.operation));
    // Newer files undo will not use, named as undo names them.
    for (const BackupEntry& e : choice.passedOver)
        notice += QLatin1Char('\n') + ctx.Text("UNDO_PASSED_OVER")
                                          .arg(QString::fromStdString(PrintableField(e.path.filename().string())),
                                               BackupStateText(ctx.catalogue, e.state));
    return ctx.ui.OfferUndo(notice);
}

// A write that ended with the EEPROM's check bytes wrong leaves a unit the
// ordinary connect does not recognise. When some backup is marked
// interrupted, the unit is looked at once more without that check, so its
// interrupted write can be named.
bool OfferUndoForLockedOutUnit(const OperationContext& ctx)
{
    if (!ctx.backups || ctx.stop.stop_requested() || !ctx.backups->AnyInterrupted())
        return false;
    LumvikDevice& dev = ctx.device;
    if (!dev.Connect(true, false, true, false))
        return false;
    const bool taken = dev.identity().isLumvik() && OfferUndoOfInterruptedWrite(ctx);
    dev.Disconnect();
    return taken;
}

}  // namespace

bool ConnectAndCheckDevice(const OperationContext& ctx, bool requireTripLog, const PrologueOptions& options)
{
    LumvikDevice& dev = ctx.device;
    dev.SetStopToken(ctx.stop);
    ctx.ui.ClearLog();
    ctx.ui.SetProgressPosition(0);

    if (!dev.Connect(true, true, true, options.checkEeprom)) {
        const Status why = dev.lastError().status;
        if (why == Status::PortInUse)
            ctx.ui.ShowError(ctx.Text("SAFE_PORT_IN_USE"));
        else if (why == Status::NoUnit && options.checkEeprom && options.offerUndo)
            OfferUndoForLockedOutUnit(ctx);
        ctx.Log("IDS_33");
        return false;
    }

    const DeviceIdentity& id = dev.identity();
    QString line = id.isLumvik() ? ctx.Text("IDS_35") : id.isNavimotra() ? ctx.Text("IDS_34") : QString();
    line += ctx.Text("IDS_36");
    line += QString::number(id.firmwareMajor);
    line += QLatin1Char('.');
    line += QString::number(id.firmwareMinor);
    line += ctx.Text("IDS_37");
    ctx.ui.AddLine(line);

    if (id.isNavimotra()) {
        ctx.Log("IDS_38");
        dev.Disconnect();
        return false;
    }
    if (requireTripLog && !id.hasTripLog) {
        ctx.Log("IDS_39");
        dev.Disconnect();
        return false;
    }
    if (options.offerUndo && OfferUndoOfInterruptedWrite(ctx)) {
        dev.Disconnect();
        return false;
    }
    return true;
}

}  // namespace lumvik
