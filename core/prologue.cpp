#include "core/prologue.h"

#include <algorithm>
#include <cerrno>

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
    if (!ctx.backups || !ctx.backups->AnyInterrupted() || ctx.device.ReadDeviceId() != Status::Ok)
        return false;
    const UndoChoice choice = ctx.backups->ChooseForUndo(ctx.device.deviceId());
    if (!choice.backup || choice.backup->state != BackupState::Interrupted)
        return false;
    const UnitBackup& h = choice.backup->header;
    QString notice = ctx.Text(ctx.ui.OffersUndoButton() ? Msg::SafeInterruptedUndoNow : Msg::EarlierWriteInterrupted)
                         .arg(FormatBackupTime(h.createdUtc), OperationText(ctx.catalogue, h.operation));
    // Newer files undo will not use, named as undo names them.
    for (const BackupEntry& e : choice.passedOver)
        notice += QLatin1Char('\n') + ctx.Text(Msg::UndoPassedOver)
                                          .arg(QString::fromStdString(PrintableField(e.path.filename().string())),
                                               BackupStateText(ctx.catalogue, e.state));
    return ctx.ui.OfferUndo(notice);
}

// A write that ended with the EEPROM's check bytes wrong leaves a unit the
// ordinary connect does not recognise. When some backup is marked
// interrupted, the unit is looked at once more without that check, so its
// interrupted write can be named. The connect's own failure stands unless
// the user takes the offer to undo, which ends the operation as declined.
Outcome OfferUndoForLockedOutUnit(const OperationContext& ctx, const Outcome& connectFailure)
{
    if (!ctx.backups || ctx.stop.stop_requested() || !ctx.backups->AnyInterrupted())
        return connectFailure;
    LumvikDevice& dev = ctx.device;
    if (dev.Connect({.tryNavimotra = false, .eeprom = EepromCheck::AsStored}) != Status::Ok)
        return connectFailure;
    const bool taken = dev.identity().isLumvik() && OfferUndoOfInterruptedWrite(ctx);
    dev.Disconnect();
    return taken ? Outcome::Because(Reason::UserDeclined) : connectFailure;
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

// What kept a port from opening, as the front ends tell it apart.
PortFault PortFaultOf(int errorNumber)
{
    switch (errorNumber) {
    case ENOENT:
    case ENODEV: return PortFault::Missing;
    case EACCES:
    case EPERM: return PortFault::NotPermitted;
    default: return PortFault::Other;
    }
}

// Why Connect failed, as the front ends tell it: the port and the system's
// reason when one would not open.
Outcome ConnectFailure(const LumvikDevice& dev, Status connected)
{
    const OpenFailure failure = dev.lastOpenFailure();
    if (!failure.path.empty()) {
        Outcome outcome = Outcome::Because(failure.status == Status::PortInUse ? Reason::PortInUse
                                                                                : Reason::PortNotOpenable,
                                           failure.path, OpenFailureReason(failure));
        if (outcome.reason == Reason::PortNotOpenable)
            outcome.portFault = PortFaultOf(failure.errorNumber);
        return outcome;
    }
    switch (connected) {
    case Status::PortInUse: return Outcome::Because(Reason::PortInUse);
    case Status::Cancelled: return Outcome::Because(Reason::Interrupted);
    default: return Outcome::Because(Reason::NoUnit);
    }
}

}  // namespace

Outcome ConnectAndCheckDevice(const OperationContext& ctx, UnitKind serves, const PrologueOptions& options)
{
    LumvikDevice& dev = ctx.device;
    dev.SetStopToken(ctx.stop);
    ctx.ui.ClearLog();
    ctx.ui.SetProgressPosition(0);

    if (const Status connected = dev.Connect({.eeprom = options.eeprom}); connected != Status::Ok) {
        // Taken before the offer to undo connects once more.
        const bool eepromWrong = dev.eepromCheckFailed();
        Outcome outcome = ConnectFailure(dev, connected);
        if (outcome.reason == Reason::PortInUse)
            ctx.ui.ShowError(ctx.Text(Msg::PortInUse));
        else if (outcome.reason == Reason::NoUnit && options.eeprom == EepromCheck::Verify && options.offerUndo)
            outcome = OfferUndoForLockedOutUnit(ctx, outcome);
        // The last connection recognised no unit at all: nothing answered.
        if (outcome.reason == Reason::NoUnit && dev.identity().family == UnitFamily::None)
            outcome.nothingAnswered = true;
        ctx.Log(eepromWrong ? Msg::EepromCheckBytesWrong : Msg::NoNavimotraOrLumvik);
        return outcome;
    }

    const DeviceIdentity& id = dev.identity();
    ctx.ui.AddLine(UnitLine(ctx.catalogue, id));

    if (id.isNavimotra())
        return ctx.Stop(Reason::UnitRefused, Msg::NavimotraNotSupported);
    if (serves == UnitKind::WithTripLog && !id.hasTripLog)
        return ctx.Stop(Reason::UnitRefused, Msg::UnitHasNoTripLog);
    if (options.offerUndo && OfferUndoOfInterruptedWrite(ctx))
        return ctx.Stop(Reason::UserDeclined);
    return Outcome::Done();
}

}  // namespace lumvik
