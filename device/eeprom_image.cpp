/*
 * Reads and writes the trip log's fields at fixed places in the EEPROM image and computes the
 * check bytes that guard its blocks. The setters leave the check bytes as they were, so these must
 * be recomputed after the last edit and before the image is sent, as LumvikDevice::WriteEeprom
 * does.
 */
#include "device/eeprom_image.h"

#include <cstring>

namespace lumvik {

float EepromImage::GetFloat(int offset) const
{
    // Put together by shifts, so the host's byte order does not matter: the bytes 00 00 80 3F give
    // 0x3F800000, which is 1.0.
    uint32_t raw = static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
                   (static_cast<uint32_t>(bytes[offset + 2]) << 16) | (static_cast<uint32_t>(bytes[offset + 3]) << 24);
    float v;
    std::memcpy(&v, &raw, 4);
    return v;
}

void EepromImage::SetFloat(int offset, float v)
{
    uint32_t raw;
    std::memcpy(&raw, &v, 4);
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(raw >> (8 * i));
}

std::array<uint8_t, 6> EepromImage::currentTime() const
{
    std::array<uint8_t, 6> t{};
    std::memcpy(t.data(), bytes.data() + 10, 6);
    return t;
}

void EepromImage::setCurrentTime(const std::array<uint8_t, 6>& t) { std::memcpy(bytes.data() + 10, t.data(), 6); }

std::array<uint8_t, 19> EepromImage::CurrentPointRecord() const
{
    std::array<uint8_t, 19> r{};
    std::memcpy(r.data() + 0, bytes.data() + 0, 4);   // latitude
    std::memcpy(r.data() + 4, bytes.data() + 4, 4);   // longitude
    // The record has the trip meter ahead of the time, the image has it after, so the fields are
    // copied one by one.
    std::memcpy(r.data() + 8, bytes.data() + 20, 4);  // trip meter
    std::memcpy(r.data() + 12, bytes.data() + 10, 6); // time
    r[18] = 0x06;                                      // an end point
    return r;
}

void EepromImage::SetCurrentPointFromRecord(const uint8_t* record19)
{
    std::memcpy(bytes.data() + 0, record19 + 0, 4);
    std::memcpy(bytes.data() + 4, record19 + 4, 4);
    std::memcpy(bytes.data() + 20, record19 + 8, 4);
    std::memcpy(bytes.data() + 10, record19 + 12, 6);
}

uint8_t EepromCheckByte(const uint8_t* image, int first, int last)
{
    // With this start value a blank block fails its check: 31 zero bytes give 0xAA, not 0, and 31
    // bytes of 0xFF give 0x55, not 0xFF.
    uint8_t c = 0xAA;
    for (int i = first; i <= last; ++i)
        c ^= image[i];
    return c;
}

void ComputeEepromCheckBytes(uint8_t* image, int eepromSize, bool firmwareOlderThan07)
{
    // No check byte lies inside another block's range, so the order of these lines is free.
    image[31] = EepromCheckByte(image, 0, 30);
    image[95] = EepromCheckByte(image, 32, firmwareOlderThan07 ? 62 : 94);
    image[127] = EepromCheckByte(image, 96, 126);
    if (eepromSize == 256) {
        image[159] = EepromCheckByte(image, 128, 158);
        image[223] = EepromCheckByte(image, 160, 222);
        image[255] = EepromCheckByte(image, 224, 254);
    }
}

bool VerifyEepromCheckBytes(const uint8_t* image, int eepromSize)
{
    if (image[31] != EepromCheckByte(image, 0, 30))
        return false;
    if (image[95] != EepromCheckByte(image, 32, 94))
        return false;
    if (image[127] != EepromCheckByte(image, 96, 126))
        return false;
    if (eepromSize == 256 && image[223] != EepromCheckByte(image, 160, 222))
        return false;
    return true;
}

}  // namespace lumvik
