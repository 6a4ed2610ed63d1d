// Moving the EEPROM image between the unit and the device object.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "device/lumvik_device.h"

namespace lumvik {

bool LumvikDevice::ReadEepromBytes(uint8_t* into)
{
    const std::size_t size = identity_.geometry.eepromSize;
    if (size == 0 || size > EepromImage::kSize) {
        Fail(Status::NoUnit);
        return false;
    }
    BeginRawCommand(kCmdReadEeprom);
    AppendRawByte(0x00);
    AppendRawByte(static_cast<uint8_t>(size & 0xFF));
    SendFrame();  // a failed send shows as a missing answer
    if (ReadRaw(size + 1) != size + 1)
        return false;
    if (!CheckAck(false, false, rxBuffer_[size]))
        return false;
    std::memcpy(into, rxBuffer_.data(), size);
    return true;
}

Status LumvikDevice::ReadEeprom(EepromCheck check)
{
    const std::size_t size = identity_.geometry.eepromSize;
    std::array<uint8_t, EepromImage::kSize> read{};
    if (!ReadEepromBytes(read.data()))
        return Result(false);
    if (check == EepromCheck::Verify && !VerifyEepromCheckBytes(read.data(), static_cast<int>(size))) {
        Fail(Status::BadData);
        return Status::BadData;
    }
    eepromImage_.bytes = read;
    return Status::Ok;
}

bool LumvikDevice::SendEeprom()
{
    const std::size_t size = identity_.geometry.eepromSize;
    BeginRawCommand(kCmdWriteEeprom);
    AppendRawByte(0x00);
    AppendRawByte(static_cast<uint8_t>(size & 0xFF));
    AppendRawBytes(eepromImage_.bytes.data(), static_cast<uint16_t>(size));
    SendFrame();
    return CheckAck(false, true, 0);
}

Status LumvikDevice::WriteEeprom()
{
    const std::size_t size = identity_.geometry.eepromSize;
    if (size == 0 || size > EepromImage::kSize) {
        Fail(Status::NoUnit);
        return Status::NoUnit;
    }
    ComputeEepromCheckBytes(eepromImage_.bytes.data(), static_cast<int>(size), identity_.FirmwareOlderThan(0, 7));
    // An acknowledged write is read back: a unit that did not store the image,
    // or stored a byte wrong, gets one more write before the write fails.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!SendEeprom())
            return Result(false);
        std::array<uint8_t, EepromImage::kSize> back{};
        if (!ReadEepromBytes(back.data()))
            return Result(false);
        const auto differs = std::mismatch(back.begin(), back.begin() + static_cast<std::ptrdiff_t>(size),
                                           eepromImage_.bytes.begin());
        if (differs.first == back.begin() + static_cast<std::ptrdiff_t>(size))
            return Status::Ok;
        Fail(Status::BadData, "EEPROM-verifieringsfel på byte " +
                                  std::to_string(differs.first - back.begin()) + ".");
    }
    return Result(false);
}

// A step of connecting to a Navimotra with an EEPROM: the unit is asked for it
// and must answer in full, but nothing of its bytes is used, so none is kept.
bool LumvikDevice::ReadNavimotraEeprom()
{
    constexpr int kNavimotraEepromMaxSize = 128;
    const int size = identity_.geometry.eepromSize;
    if (size == 0)
        return false;
    if (size > kNavimotraEepromMaxSize) {
        Fail(Status::BadData);
        return false;
    }
    BeginHexCommand(kHexCmdReadEeprom);
    SendLine();
    int got = ReadHex(size + 1);
    // A failure left from earlier in the connection fails the read as well.
    if (got < size + 1 || error_.status != Status::Ok) {
        if (error_.status == Status::Ok)
            Fail(got <= 0 ? Status::Timeout : Status::ShortAnswer);
        return false;
    }
    return true;
}

}  // namespace lumvik
