#pragma once
// Reading the unit's identification answers: memory geometry, capabilities,
// firmware and the description texts.

#include <array>
#include <cstdint>
#include <string>

namespace lumvik {

struct Geometry {
    uint16_t flashPageSize = 0;
    uint32_t flashPageCount = 0;
    uint32_t flashSize = 0;
    uint16_t eepromSize = 0;
    std::string memoryText;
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
// behind the FTDI converter by the chip code (byte 5 of its memory).
Geometry NavimotraGeometry(bool viaFtdi, uint8_t chipCode);

// 128 when the major version is above 2 or the firmware is exactly 2.5, else 0.
uint16_t NavimotraEepromSize(uint8_t firmwareMajor, uint8_t firmwareMinor);

// "Lumvik" with " GPRS" for a GPRS model.
std::string LumvikModelText(const LumvikIdentity& id);

// major.minor, with the release suffix from 1.1 on and the model suffixes.
// An unknown release kind counts as alpha and its number as 0: `releaseNumber`
// is then set to 0 so the caller can store it back in the image.
std::string LumvikVersionText(const LumvikIdentity& id, uint8_t releaseKind, uint8_t& releaseNumber);

std::string NavimotraVersionText(const NavimotraIdentity& id);

bool FirmwareOlderThan(uint8_t major, uint8_t minor, uint8_t refMajor, uint8_t refMinor);

}  // namespace lumvik
