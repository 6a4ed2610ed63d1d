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

// Why Connect failed, as the front ends tell it: the port and the system's
// reason when one would not open.
Outcome ConnectFailure(const LumvikDevice& dev)
{
    const OpenFailure failure = dev.lastOpenFailure();
    if (!failure.path.empty())
        return Outcome::Because(failure.status == Status::PortInUse ? Reason::PortInUse : Reason::PortNotOpenable,
                                failure.path, OpenFailureReason(failure));
    switch (dev.lastError().status) {
    case Status::PortInUse: return Outcome::Because(Reason::PortInUse);
    case Status::Cancelled: return Outcome::Because(Reason::Interrupted);
    default: return Outcome::Because(Reason::NoUnit);
    }
}

}  // namespace

Outcome ConnectAndCheckDevice(const OperationContext& ctx, bool requireTripLog, const PrologueOptions& options)
{
    LumvikDevice& dev = ctx.device;
    dev.SetStopToken(ctx.stop);
    ctx.ui.ClearLog();
    ctx.ui.SetProgressPosition(0);

    if (!dev.Connect({.checkEeprom = options.checkEeprom})) {
        const Outcome outcome = ConnectFailure(dev);
        if (outcome.reason == Reason::PortInUse)
            ctx.ui.ShowError(ctx.Text(Msg::PortInUse));
        ctx.Log(Msg::NoNavimotraOrLumvik);
        return outcome;
    }

    const DeviceIdentity& id = dev.identity();
    ctx.ui.AddLine(UnitLine(ctx.catalogue, id));

    if (id.isNavimotra())
        return ctx.Stop(Reason::UnitRefused, Msg::NavimotraNotSupported);
    if (requireTripLog && !id.hasTripLog)
        return ctx.Stop(Reason::UnitRefused, Msg::UnitHasNoTripLog);
    if (options.offerUndo && OfferUndoOfInterruptedWrite(ctx))
        return ctx.Stop(Reason::UserDeclined);
    return Outcome::Done();
}

}  // namespace lumvik
