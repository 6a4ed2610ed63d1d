/*
 * Decodes the identification bytes of both unit families into firmware version, options and memory
 * geometry, and holds the version rules that depend on them. The functions keep no state of their
 * own; NormaliseFirmwareRelease alone changes something it is given, the EEPROM image.
 */
#include "device/identity.h"

#include "device/protocol.h"

namespace lumvik {

LumvikIdentity ParseLumvikIdent(const std::array<uint8_t, 6>& a)
{
    LumvikIdentity id;
    id.firmwareMajor = a[0];
    id.firmwareMinor = a[1];
    id.gprs = (a[3] & kIdentGprs) != 0;
    id.obd2 = (a[4] & kIdentObd2) != 0;
    id.rfid = (a[4] & kIdentRfid) != 0;
    id.hasTripLog = (a[5] & kIdentTripLog) != 0;
    id.paymentStation = (a[5] & kIdentPaymentStation) != 0;
    Geometry& g = id.geometry;
    // The 4096 bit is tested first and wins if both are set.
    if (a[4] & kIdentFlash4096) {
        g = {4096, 4096, 0, 256};
    } else if (a[4] & kIdentFlash1056) {
        g = {1056, 8192, 0, 128};
    } else {
        g = {528, 8192, 0, 128};
    }
    // The rows above leave the size at 0; it is derived here, for example 528 * 8192 = 4325376
    // bytes.
    g.flashSize = static_cast<uint32_t>(g.flashPageSize) * g.flashPageCount;
    return id;
}

NavimotraIdentity ParseNavimotraIdent(const std::array<uint8_t, 18>& r)
{
    // Minor comes before major here, the reverse of the Lumvik's answer.
    NavimotraIdentity id;
    id.firmwareMinor = r[0];
    id.firmwareMajor = r[1];
    id.hasTripLog = (r[2] & kNavimotraIdentTripLog) != 0;
    return id;
}

Geometry NavimotraGeometry(bool viaFtdi, uint8_t chipCode)
{
    Geometry g;
    if (!viaFtdi) {
        g = {264, 2048, 0, 0};  // AT45DB041
    } else if (chipCode == 1) {
        g = {32, 1048, 0, 0};  // 24FC256
    } else if (chipCode == 2) {
        g = {32, 2048, 0, 0};  // 24FC512
    } else {
        // All fields stay 0, so the flash size computed below is 0 as well.
        g = {};  // unknown chip
    }
    g.flashSize = static_cast<uint32_t>(g.flashPageSize) * g.flashPageCount;
    return g;
}

uint16_t NavimotraEepromSize(uint8_t major, uint8_t minor)
{
    return (major > 2 || (major == 2 && minor == 5)) ? 128 : 0;
}

bool FirmwareOlderThan(uint8_t major, uint8_t minor, uint8_t refMajor, uint8_t refMinor)
{
    // The minor counts only between equal majors: 1.9 is older than 2.0, and 2.0 is not older than
    // itself.
    return major < refMajor || (major == refMajor && minor < refMinor);
}

bool NormaliseFirmwareRelease(EepromImage& image, uint8_t firmwareMajor, uint8_t firmwareMinor)
{
    if (FirmwareOlderThan(firmwareMajor, firmwareMinor, 1, 1))
        return false;
    switch (image.firmwareReleaseKind()) {
    case 'a':
    case 'b':
    case 'c': return false;
    default: break;
    }
    // A number that is already 0 needs no change, and false tells the caller so.
    if (image.firmwareReleaseNumber() == 0)
        return false;
    image.setFirmwareReleaseNumber(0);
    return true;
}

}  // namespace lumvik
