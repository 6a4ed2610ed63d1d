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
        return ctx.ui.OfferUndo(ctx.Text(Msg::EarlierWriteInterrupted).arg(when, QString::fromStdString(e.header.operation)));
    }
    return false;
}

// "<family>, Firmware <major>.<minor>, ansluten..."
QString UnitLine(const Catalogue& catalogue, const DeviceIdentity& id)
{
    QString line = id.isLumvik() ? catalogue.Text(Msg::Lumvik) : id.isNavimotra() ? catalogue.Text(Msg::Navimotra) : QString();
    line += catalogue.Text(Msg::FirmwareLabel);
    line += QString::number(id.firmwareMajor);
    line += QLatin1Char('.');
    line += QString::number(id.firmwareMinor);
    line += catalogue.Text(Msg::Connected);
    return line;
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
            ctx.ui.ShowError(ctx.Text(Msg::PortInUse));
        ctx.Log(Msg::NoNavimotraOrLumvik);
        return false;
    }

    const DeviceIdentity& id = dev.identity();
    ctx.ui.AddLine(UnitLine(ctx.catalogue, id));

    if (id.isNavimotra()) {
        ctx.Log(Msg::NavimotraNotSupported);
        dev.Disconnect();
        return false;
    }
    if (requireTripLog && !id.hasTripLog) {
        ctx.Log(Msg::UnitHasNoTripLog);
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
