#pragma once
// Reading the unit's identification answers: memory geometry, capabilities
// and firmware, and what the device object keeps of them.

#include <array>
#include <cstdint>

#include "device/eeprom_image.h"

namespace lumvik {

struct Geometry {
    uint16_t flashPageSize = 0;
    uint32_t flashPageCount = 0;
    uint32_t flashSize = 0;
    uint16_t eepromSize = 0;
};

struct LumvikIdentity {
    uint8_t firmwareMajor = 0;
    uint8_t firmwareMinor = 0;
    bool hasTripLog = false;
    bool gprs = false;
    bool obd2 = false;
    bool rfid = false;
    bool paymentStation = false;
    Geometry geometry;
};

// The Lumvik's 6-byte answer to the identify command.
LumvikIdentity ParseLumvikIdent(const std::array<uint8_t, 6>& identAnswer);

struct NavimotraIdentity {
    uint8_t firmwareMajor = 0;
    uint8_t firmwareMinor = 0;
    bool hasTripLog = false;
};

// The Navimotra's 18-byte identification record.
NavimotraIdentity ParseNavimotraIdent(const std::array<uint8_t, 18>& record);

// Geometry of a Navimotra: through the unit's own USB identity a fixed chip,
// behind the FTDI converter by the chip code (byte 5 of its memory). The
// EEPROM size is not part of it (see NavimotraEepromSize).
Geometry NavimotraGeometry(bool viaFtdi, uint8_t chipCode);

// 128 when the major version is above 2 or the firmware is exactly 2.5, else 0.
uint16_t NavimotraEepromSize(uint8_t firmwareMajor, uint8_t firmwareMinor);

bool FirmwareOlderThan(uint8_t major, uint8_t minor, uint8_t refMajor, uint8_t refMinor);

// A step of connecting to a Lumvik: from firmware 1.1 on, a release kind
// other than 'a', 'b' or 'c' counts as alpha with release number 0, and the
// number in the image is set to 0 (the kind byte stays as read). True when
// the image changed.
bool NormaliseFirmwareRelease(EepromImage& image, uint8_t firmwareMajor, uint8_t firmwareMinor);

enum class UnitFamily { None, Lumvik, Navimotra };

// What the device object knows of the unit it connected to last.
struct DeviceIdentity {
    UnitFamily family = UnitFamily::None;
    bool hasTripLog = false;
    uint8_t firmwareMajor = 0;
    uint8_t firmwareMinor = 0;
    Geometry geometry;

    bool isLumvik() const { return family == UnitFamily::Lumvik; }
    bool isNavimotra() const { return family == UnitFamily::Navimotra; }
    bool FirmwareOlderThan(uint8_t major, uint8_t minor) const
    {
        return lumvik::FirmwareOlderThan(firmwareMajor, firmwareMinor, major, minor);
    }
};

}  // namespace lumvik
