/*
 * Turns Qt's port list into plain entries and picks the unit's port from any such list.
 */
#include "link/port_discovery.h"

#include <QSerialPortInfo>

namespace lumvik {

DiscoveredPort FindDevicePortIn(const std::vector<SerialPortEntry>& ports)
{
    const struct {
        uint16_t vendor;
        uint16_t product;
        bool viaFtdi;
    } identities[] = {
        {kLumvikVendorId, kLumvikProductId, false},
        {kFtdiVendorId, kFtdiProductId, true},
    };
    // Identities outside, ports inside: with an FTDI port listed first and the unit's own second,
    // the second still wins.
    for (const auto& id : identities) {
        for (const auto& p : ports) {
            if (p.hasUsbIdentity && p.vendorId == id.vendor && p.productId == id.product && !p.path.empty())
                return {p.path, id.viaFtdi};
        }
    }
    return {};
}

std::vector<SerialPortEntry> ListSystemSerialPorts()
{
    std::vector<SerialPortEntry> out;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialPortEntry e;
        e.path = info.systemLocation().toStdString();
        // Qt returns 0 for an identifier it lacks, so both must be present before the numbers
        // below count in a match.
        e.hasUsbIdentity = info.hasVendorIdentifier() && info.hasProductIdentifier();
        e.vendorId = info.vendorIdentifier();
        e.productId = info.productIdentifier();
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace lumvik
