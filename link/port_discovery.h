#pragma once
// Finding the unit's serial port by its USB identity.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumvik {

struct SerialPortEntry {
    std::string path;         // device path, e.g. /dev/ttyACM0
    bool hasUsbIdentity = false;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
};

using PortLister = std::function<std::vector<SerialPortEntry>()>;

// The unit's own USB serial interface, and the FTDI converter it may sit behind.
constexpr uint16_t kLumvikVendorId = 0x04D8;
constexpr uint16_t kLumvikProductId = 0xFF16;
constexpr uint16_t kFtdiVendorId = 0x0403;
constexpr uint16_t kFtdiProductId = 0x6001;

struct DiscoveredPort {
    std::string portName;  // empty when no unit was found
    bool viaFtdi = false;
};

// The first port with the unit's own identity wins; else the first behind the
// FTDI identity (viaFtdi true); else an empty name.
DiscoveredPort FindDevicePortIn(const std::vector<SerialPortEntry>& ports);

// Lists the system's serial ports with their USB identities.
std::vector<SerialPortEntry> ListSystemSerialPorts();

}  // namespace lumvik
