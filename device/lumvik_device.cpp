/*
 * Covers the device object's lifetime, its failure record and the reading of the identity block,
 * beside two hexadecimal formatters. Failing steps leave their status through Fail, and Result
 * turns that record into what a command returns.
 */
#include "device/lumvik_device.h"

#include <cstdio>


namespace lumvik {

std::string HexText(uint32_t value, int digits)
{
    // The width pads but never cuts: 0x3C with 4 digits gives 003C, 0x12345 with 2 gives 12345.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, value);
    return buf;
}

std::string UnitIdText(uint64_t id)
{
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(id));
    return buf;
}

LumvikDevice::LumvikDevice(std::unique_ptr<SerialLink> link) : link_(std::move(link)) {}

LumvikDevice::~LumvikDevice() { Disconnect(); }

void LumvikDevice::Fail(Status status, std::string detail)
{
    // Replaces status and detail together, so an older detail cannot outlive a newer failure that
    // has none.
    error_ = {status, std::move(detail)};
    if (!error_.detail.empty())
        link_->Note(error_.detail);
}

Status LumvikDevice::Result(bool ok) const
{
    if (ok)
        return Status::Ok;
    // Every failing path records its status; should one ever not, the
    // command still fails.
    return error_.status == Status::Ok ? Status::IoError : error_.status;
}

Status LumvikDevice::ReadDeviceId()
{
    BeginRawCommand(kCmdReadIdBlock);
    SendFrame();  // a failed send shows as a missing answer
    // 256 block bytes and the closing acknowledgement. The copy waits for both, so a failed read
    // keeps the previous block.
    if (ReadRaw(257) != 257 || !CheckAck(false, false, rxBuffer_[256]))
        return Result(false);
    std::copy(rxBuffer_.begin(), rxBuffer_.begin() + 256, deviceIdBlock_.begin());
    return Status::Ok;
}

uint64_t LumvikDevice::deviceId() const
{
    uint64_t id = 0;
    for (int i = 7; i >= 0; --i)
        id = (id << 8) | deviceIdBlock_[i];
    return id;
}

}  // namespace lumvik
