#include "core/prologue.h"

#include <algorithm>

#include "core/backup_store.h"
#include "core/locale_format.h"

namespace lumvik {

namespace {

// An interrupted write to this unit is named before anything else happens.
// The ID block is read only when some backup is marked interrupted at all,
// so the usual exchange with the unit stays as it is.
bool OfferUndoOfInterruptedWrite(const OperationContext& ctx)
{
    if (!ctx.backups)
        return false;
    const std::vector<BackupEntry> all = ctx.backups->List();
    const bool anyInterrupted =
        std::any_of(all.begin(), all.end(), [](const BackupEntry& e) { return !e.header.complete; });
    if (!anyInterrupted || !ctx.device.ReadDeviceId())
        return false;
    const uint64_t unit = ctx.device.deviceId();
    for (const BackupEntry& e : all) {
        if (e.header.unitId != unit || e.header.complete)
            continue;
        const QString when = FormatBackupTime(e.header.createdUtc);
        const char* key = ctx.ui.OffersUndoButton() ? "SAFE_INTERRUPTED_UNDO_NOW" : "SAFE_INTERRUPTED";
        return ctx.ui.OfferUndo(ctx.Text(key).arg(when, QString::fromStdString(e.header.operation)));
    }
    return false;
}

}  // namespace

bool ConnectAndCheckDevice(const OperationContext& ctx, bool requireTripLog, const PrologueOptions& options)
{
    LumvikDevice& dev = ctx.device;
    dev.SetStopToken(ctx.stop);
    ctx.ui.ClearLog();
    ctx.ui.SetProgressPosition(0);

    if (!dev.Connect(true, true, true, options.checkEeprom)) {
        if (dev.lastError().status == Status::PortInUse)
            ctx.ui.ShowError(ctx.Text("SAFE_PORT_IN_USE"));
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
