// Connecting to the unit, telling the two families apart, and disconnecting.
#include <algorithm>
#include <cstring>

#include "device/identity.h"
#include "device/lumvik_device.h"

namespace lumvik {

namespace {

constexpr uint8_t kSpeed250000 = 0x01;
constexpr uint8_t kSpeed9600 = 0x33;
constexpr uint8_t kSpeed4800 = 0x67;

// Emptying the input before a probe gives up after this many rounds, so a unit
// that never stops talking cannot hold the connection attempt.
constexpr int kMaxDrainRounds = 50;

}  // namespace

bool LumvikDevice::Connect(bool tryLumvik, bool tryNavimotra, bool acceptStatusNak)
{
    if (connected)
        return true;
    isLumvik = false;
    isNavimotra = false;
    hasTripLog = false;
    errorCode = 0;

    linkBaud = 300;
    if (!link_->FindAndOpen(300)) {
        errorCode = -1;
        return false;
    }
    connected = true;
    linkBaud = 9600;
    if (!link_->SetBaud(9600)) {
        Disconnect();
        errorCode = -4;
        return false;
    }
    PumpAndSleep(250);

    if (tryLumvik && !link_->ViaFtdi()) {
        if (TryLumvik(acceptStatusNak))
            return true;
    }
    if (tryNavimotra) {
        if (TryNavimotra())
            return true;
        if (!connected)  // the speed change failed and closed the link
            return false;
    }
    Disconnect();
    errorCode = -4;
    return false;
}

bool LumvikDevice::TryLumvik(bool acceptStatusNak)
{
    BeginRawCommand('a');
    if (!SendFrame())
        return false;  // a failed send keeps its error code
    bool ok = WaitForAnswer(7) && ReadRaw(6) == 6 && CheckAck(acceptStatusNak, true, 0);
    if (ok) {
        std::copy(rxBuffer.begin(), rxBuffer.begin() + 6, identAnswer.begin());
        LumvikIdentity id = ParseLumvikIdent(identAnswer);
        hasTripLog = id.hasTripLog;
        flashPageSize = id.geometry.flashPageSize;
        flashPageCount = id.geometry.flashPageCount;
        flashSize = id.geometry.flashSize;
        eepromSize = id.geometry.eepromSize;
        memoryText = id.geometry.memoryText;
        firmwareMajor = id.firmwareMajor;
        firmwareMinor = id.firmwareMinor;
        ok = ReadEeprom(true);
        if (ok) {
            isLumvik = true;
            modelText = LumvikModelText(id);
            uint8_t releaseNumber = eepromImage.firmwareReleaseNumber();
            versionText = LumvikVersionText(id, eepromImage.firmwareReleaseKind(), releaseNumber);
            if (releaseNumber != eepromImage.firmwareReleaseNumber())
                eepromImage.setFirmwareReleaseNumber(releaseNumber);
            return true;
        }
    }
    hasTripLog = false;
    errorCode = 0;
    return false;
}

bool LumvikDevice::ProbeNavimotraPresence()
{
    const bool viaFtdi = link_->ViaFtdi();
    const int probes = viaFtdi ? 20 : 1;
    bool present = false;
    for (int probe = 1; probe <= probes && !present; ++probe) {
        if (viaFtdi) {
            for (int round = 0; round < kMaxDrainRounds; ++round) {
                link_->Purge();
                PumpAndSleep(100);
                if (link_->BytesWaiting() == 0)
                    break;
            }
        }
        BeginHexCommand('A');
        SendLine();
        if (ReadHex(1) == 1) {
            uint8_t v = rxBuffer[0];
            present = viaFtdi ? v == 0x00 : (v & ~0x04) == 0;
        }
        if (!present && viaFtdi && probe == 11) {
            linkBaud = 4800;
            link_->SetBaud(4800);
        }
    }
    if (viaFtdi)
        link_->Purge();
    return present;
}

bool LumvikDevice::ReadNavimotraIdentAgain()
{
    BeginHexCommand('B');
    SendLine();
    return ReadHex(18) == 18 && std::equal(rxBuffer.begin(), rxBuffer.begin() + 3, navimotraIdent.begin());
}

bool LumvikDevice::TryNavimotra()
{
    if (!ProbeNavimotraPresence())
        return false;
    BeginHexCommand('B');
    SendLine();
    if (ReadHex(18) != 18)
        return false;
    std::copy(rxBuffer.begin(), rxBuffer.begin() + 18, navimotraIdent.begin());
    NavimotraIdentity id = ParseNavimotraIdent(navimotraIdent);
    hasTripLog = id.hasTripLog;
    firmwareMinor = id.firmwareMinor;
    firmwareMajor = id.firmwareMajor;

    const bool viaFtdi = link_->ViaFtdi();
    Geometry geometry;
    if (viaFtdi) {
        BeginHexCommand('C');
        AppendHexByte(kSpeed250000);
        SendLine();
        PumpAndSleep(100);
        link_->SetBaud(250000);  // linkBaud keeps the speed to return to
        link_->Purge();
        if (!ReadNavimotraIdentAgain()) {
            Disconnect();
            errorCode = -4;
            return false;
        }
        isNavimotra = true;
        // The memory read's result is not examined; a failed read leaves the
        // chip code unknown (0), which maps to no recognised chip.
        std::array<uint8_t, 1024> memory{};
        if (!ReadFlash(0, 1024, nullptr, memory.data()))
            memory.fill(0);
        geometry = NavimotraGeometry(true, memory[5]);
    } else {
        geometry = NavimotraGeometry(false, 0);
    }
    flashPageSize = geometry.flashPageSize;
    flashPageCount = geometry.flashPageCount;
    flashSize = geometry.flashSize;
    memoryText = geometry.memoryText;

    eepromSize = NavimotraEepromSize(firmwareMajor, firmwareMinor);
    if (eepromSize == 128)
        ReadNavimotraEeprom();

    isNavimotra = true;
    modelText = "Navimotra";
    versionText = NavimotraVersionText(id);
    return true;
}

bool LumvikDevice::Disconnect()
{
    if (!connected)
        return true;
    bool ok = true;
    if (isLumvik) {
        BeginRawCommand('b');
        SendFrame();
        PumpAndSleep(100);
    } else if (isNavimotra) {
        if (link_->ViaFtdi()) {
            BeginHexCommand('C');
            AppendHexByte(linkBaud == 4800 ? kSpeed4800 : kSpeed9600);
            SendLine();
            PumpAndSleep(200);
            link_->SetBaud(linkBaud);
            PumpAndSleep(200);
            link_->Purge();
            ok = ReadNavimotraIdentAgain();
        }
        if (ok) {
            BeginHexCommand('D');
            SendLine();
            PumpAndSleep(100);
        }
    }
    link_->Close();
    connected = false;
    return ok;
}

}  // namespace lumvik
