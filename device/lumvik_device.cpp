#include "device/lumvik_device.h"

#include <cstdio>


namespace lumvik {

std::string HexText(uint32_t value, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, value);
    return buf;
}

LumvikDevice::LumvikDevice(std::unique_ptr<SerialLink> link) : link_(std::move(link)) {}

LumvikDevice::~LumvikDevice() { Disconnect(); }

void LumvikDevice::Fail(Status status, std::string detail)
{
    error_ = {status, std::move(detail)};
    if (!error_.detail.empty())
        link_->Note(error_.detail);
}

bool LumvikDevice::ReadDeviceId()
{
    BeginRawCommand(kCmdReadIdBlock);
    SendFrame();  // a failed send shows as a missing answer
    if (ReadRaw(257) != 257)
        return false;
    if (!CheckAck(false, false, rxBuffer_[256]))
        return false;
    std::copy(rxBuffer_.begin(), rxBuffer_.begin() + 256, deviceIdBlock_.begin());
    return true;
}

uint64_t LumvikDevice::deviceId() const
{
    uint64_t id = 0;
    for (int i = 7; i >= 0; --i)
        id = (id << 8) | deviceIdBlock_[i];
    return id;
}

}  // namespace lumvik
