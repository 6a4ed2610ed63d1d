#pragma once
// The device object's 256-byte copy of the unit's EEPROM: the trip log's
// bookkeeping (record count, current point) and the firmware release, guarded
// by check bytes over fixed blocks. Multi-byte fields are little-endian; bytes
// without a meaning here are carried unchanged.

#include <array>
#include <cstdint>

namespace lumvik {

class EepromImage {
public:
    static constexpr int kSize = 256;

    std::array<uint8_t, kSize> bytes{};

    float currentLatitude() const { return GetFloat(0); }
    float currentLongitude() const { return GetFloat(4); }
    float currentTripMeter() const { return GetFloat(20); }
    // year − 2000, month, day, hour, minute, second
    std::array<uint8_t, 6> currentTime() const;
    uint16_t storedRecordCount() const { return static_cast<uint16_t>(bytes[26] | (bytes[27] << 8)); }
    uint8_t firmwareReleaseKind() const { return bytes[84]; }
    uint8_t firmwareReleaseNumber() const { return bytes[85]; }

    void setCurrentLatitude(float v) { SetFloat(0, v); }
    void setCurrentLongitude(float v) { SetFloat(4, v); }
    void setCurrentTripMeter(float v) { SetFloat(20, v); }
    void setCurrentTime(const std::array<uint8_t, 6>& t);
    void setStoredRecordCount(uint16_t n)
    {
        bytes[26] = static_cast<uint8_t>(n & 0xFF);
        bytes[27] = static_cast<uint8_t>(n >> 8);
    }
    void setFirmwareReleaseKind(uint8_t v) { bytes[84] = v; }
    void setFirmwareReleaseNumber(uint8_t v) { bytes[85] = v; }

    // The current point as the 19 bytes of an end-point trip record
    // (latitude, longitude, trip meter, six time bytes, flags 0x06).
    std::array<uint8_t, 19> CurrentPointRecord() const;
    // Takes bytes 0–17 of a trip record into the current point (flags dropped).
    void SetCurrentPointFromRecord(const uint8_t* record19);

private:
    float GetFloat(int offset) const;
    void SetFloat(int offset, float v);
};

// 0xAA combined by exclusive-or with every byte in [first, last].
uint8_t EepromCheckByte(const uint8_t* image, int first, int last);
// Recomputes the check bytes a write stores: A, B, C always (B over 32–62 for
// firmware older than 0.7, else 32–94), D, E, F for a 256-byte EEPROM.
void ComputeEepromCheckBytes(uint8_t* image, int eepromSize, bool firmwareOlderThan07);
// The blocks a verified read tests: A, B (always 32–94), C, and E on a 256-byte EEPROM.
bool VerifyEepromCheckBytes(const uint8_t* image, int eepromSize);

}  // namespace lumvik
