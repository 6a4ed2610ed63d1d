/*
 * Turns one connected read of the log into a plain value, hands it to the optional keeper, and
 * only then lets the unit go if asked.
 */
#include "triplog/unit_read.h"

namespace lumvik {

Outcome ReadUnit(const OperationContext& ctx, const UnitReadRequest& request, UnitRead& read)
{
    TripLogRead log;
    if (Outcome outcome = ReadTripLogFromUnit(ctx, request.extent, log); !outcome.completed())
        return outcome;
    LumvikDevice& dev = ctx.device;
    read.unitId.reset();
    // A null keeper pointer and a keeper that tests false both count as none.
    const bool keeping = request.keep && *request.keep;
    // A failed ID read does not fail the whole: `unitId` just stays empty.
    if ((request.unitId == UnitIdQuery::Ask || keeping) && dev.ReadDeviceId() == Status::Ok)
        read.unitId = dev.deviceId();
    read.firmwareMajor = dev.identity().firmwareMajor;
    read.firmwareMinor = dev.identity().firmwareMinor;
    read.area = log.area;
    read.records = std::move(log.records);
    if (keeping) {
        const KeptRead kept = (*request.keep)(read);
        if (!kept.kept)
            ctx.ui.AddLine(ctx.Text(Msg::ArchiveNotKept).arg(QString::fromStdString(kept.why)));
    }
    if (request.after == AfterRead::Disconnect)
        dev.Disconnect();
    return Outcome::Done();
}

}  // namespace lumvik
