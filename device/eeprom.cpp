// Moving the EEPROM image between the unit and the device object.
#include <cstring>

#include "device/lumvik_device.h"

namespace lumvik {

bool LumvikDevice::ReadEeprom(bool verify)
{
    const std::size_t size = identity_.geometry.eepromSize;
    if (size == 0 || size > EepromImage::kSize) {
        Fail(Status::NoUnit);
        return false;
    }
    BeginRawCommand('g');
    AppendRawByte(0x00);
    AppendRawByte(static_cast<uint8_t>(size & 0xFF));
    SendFrame();  // a failed send shows as a missing answer
    if (ReadRaw(size + 1) != size + 1)
        return false;
    if (!CheckAck(false, false, rxBuffer_[size]))
        return false;
    if (verify && !VerifyEepromCheckBytes(rxBuffer_.data(), static_cast<int>(size))) {
        Fail(Status::BadData);
        return false;
    }
    eepromImage_.bytes.fill(0);
    std::memcpy(eepromImage_.bytes.data(), rxBuffer_.data(), size);
    return true;
}

bool LumvikDevice::WriteEeprom()
{
    const std::size_t size = identity_.geometry.eepromSize;
    if (size == 0 || size > EepromImage::kSize) {
        Fail(Status::NoUnit);
        return false;
    }
    ComputeEepromCheckBytes(eepromImage_.bytes.data(), static_cast<int>(size), identity_.FirmwareOlderThan(0, 7));
    BeginRawCommand('f');
    AppendRawByte(0x00);
    AppendRawByte(static_cast<uint8_t>(size & 0xFF));
    AppendRawBytes(eepromImage_.bytes.data(), static_cast<uint16_t>(size));
    SendFrame();
    return CheckAck(false, true, 0);
}

bool LumvikDevice::ReadNavimotraEeprom()
{
    const int size = identity_.geometry.eepromSize;
    if (size == 0)
        return false;
    if (size > static_cast<int>(navimotraEepromImage_.size())) {
        Fail(Status::BadData);
        return false;
    }
    BeginHexCommand('J');
    SendLine();
    int got = ReadHex(size + 1);
    // A failure left from earlier in the connection fails the read as well.
    if (got < size + 1 || error_.status != Status::Ok) {
        if (error_.status == Status::Ok)
            Fail(got <= 0 ? Status::Timeout : Status::ShortAnswer);
        return false;
    }
    std::memcpy(navimotraEepromImage_.data(), rxBuffer_.data(), size);
    std::swap(navimotraEepromImage_[4], navimotraEepromImage_[5]);
    return true;
}

}  // namespace lumvik
