// Moving the EEPROM image between the unit and the device object.
#include <cstring>

#include "device/lumvik_device.h"

namespace lumvik {

bool LumvikDevice::ReadEeprom(bool verify)
{
    const std::size_t size = eepromSize;
    if (size == 0 || size > EepromImage::kSize)
        return false;
    BeginRawCommand('g');
    AppendRawByte(0x00);
    AppendRawByte(static_cast<uint8_t>(size & 0xFF));
    SendFrame();  // a failed send shows as a missing answer
    if (ReadRaw(size + 1) != size + 1)
        return false;
    if (!CheckAck(false, false, rxBuffer[size]))
        return false;
    if (verify && !VerifyEepromCheckBytes(rxBuffer.data(), static_cast<int>(size)))
        return false;
    eepromImage.bytes.fill(0);
    std::memcpy(eepromImage.bytes.data(), rxBuffer.data(), size);
    return true;
}

bool LumvikDevice::WriteEeprom()
{
    const std::size_t size = eepromSize;
    if (size == 0 || size > EepromImage::kSize)
        return false;
    ComputeEepromCheckBytes(eepromImage.bytes.data(), static_cast<int>(size), FirmwareOlderThan(0, 7));
    BeginRawCommand('f');
    AppendRawByte(0x00);
    AppendRawByte(static_cast<uint8_t>(size & 0xFF));
    AppendRawBytes(eepromImage.bytes.data(), static_cast<uint16_t>(size));
    SendFrame();
    return CheckAck(false, true, 0);
}

bool LumvikDevice::ReadNavimotraEeprom()
{
    const int size = eepromSize;
    if (size == 0)
        return false;
    if (size > static_cast<int>(navimotraEepromImage.size())) {
        Fail(-4, "Kan ej läsa in eeprom");
        return false;
    }
    BeginHexCommand('J');
    SendLine();
    int got = ReadHex(size + 1);
    if (got < size + 1 || errorCode != 0) {
        Fail(-4, "Kan ej läsa in eeprom");
        return false;
    }
    std::memcpy(navimotraEepromImage.data(), rxBuffer.data(), size);
    std::swap(navimotraEepromImage[4], navimotraEepromImage[5]);
    return true;
}

}  // namespace lumvik
