#include "device/lumvik_device.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "device/identity.h"
#include "link/posix_serial_port.h"

namespace lumvik {

std::string HexText(uint32_t value, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, value);
    return buf;
}

LumvikDevice::LumvikDevice() : LumvikDevice(std::make_unique<PosixSerialPort>()) {}

LumvikDevice::LumvikDevice(std::unique_ptr<SerialLink> link)
    : sleep([this](int ms) { link_->Sleep(ms); }), link_(std::move(link))
{
}

LumvikDevice::~LumvikDevice() { Disconnect(); }

void LumvikDevice::Fail(int code, const char* text)
{
    errorCode = code;
    errorText = text;
}

void LumvikDevice::Pump()
{
    if (pump)
        pump();
}

bool LumvikDevice::FirmwareOlderThan(uint8_t major, uint8_t minor) const
{
    return lumvik::FirmwareOlderThan(firmwareMajor, firmwareMinor, major, minor);
}

bool LumvikDevice::ReadDeviceId()
{
    BeginRawCommand('i');
    SendFrame();  // a failed send shows as a missing answer
    if (ReadRaw(257) != 257)
        return false;
    if (!CheckAck(false, false, rxBuffer[256]))
        return false;
    std::copy(rxBuffer.begin(), rxBuffer.begin() + 256, deviceIdBlock.begin());
    return true;
}

uint64_t LumvikDevice::deviceId() const
{
    uint64_t id = 0;
    for (int i = 7; i >= 0; --i)
        id = (id << 8) | deviceIdBlock[i];
    return id;
}

}  // namespace lumvik
