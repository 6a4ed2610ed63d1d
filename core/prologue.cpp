#include "core/prologue.h"

namespace lumvik {

bool ConnectAndCheckDevice(const OperationContext& ctx, bool requireTripLog)
{
    LumvikDevice& dev = ctx.device;
    dev.SetStopToken(ctx.stop);
    ctx.ui.ClearLog();
    ctx.ui.SetProgressPosition(0);

    if (!dev.Connect(true, true, true)) {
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
    return true;
}

}  // namespace lumvik
