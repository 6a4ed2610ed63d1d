// Connecting to the unit, telling the two families apart, and disconnecting.
#include <algorithm>
#include <cstring>

#include "device/lumvik_device.h"

namespace lumvik {

namespace {

// Emptying the input before a probe gives up after this many rounds, so a unit
// that never stops talking cannot hold the connection attempt.
constexpr int kMaxDrainRounds = 50;

}  // namespace

Status LumvikDevice::Connect(const ConnectOptions& options)
{
    if (connected_)
        return Status::Ok;
    identity_.family = UnitFamily::None;
    identity_.hasTripLog = false;
    error_ = {};
    eepromCheckFailed_ = false;

    linkBaud_ = 300;
    if (!link_->FindAndOpen(300)) {
        Fail(link_->OpenError() == Status::PortInUse ? Status::PortInUse : Status::NoUnit);
        return error_.status;
    }
    connected_ = true;
    linkBaud_ = 9600;
    if (!link_->SetBaud(9600)) {
        Disconnect();
        Fail(Status::IoError);
        return error_.status;
    }
    const auto cancelled = [this] {
        Disconnect();
        Fail(Status::Cancelled);
        return error_.status;
    };
    if (!Pause(250))
        return cancelled();

    if (options.tryLumvik && !link_->ViaFtdi()) {
        if (TryLumvik(options))
            return Status::Ok;
        if (stop_.stop_requested())
            return cancelled();
    }
    if (options.tryNavimotra) {
        if (TryNavimotra())
            return Status::Ok;
        if (!connected_)  // the speed change failed and closed the link
            return Result(false);
        if (stop_.stop_requested())
            return cancelled();
    }
    Disconnect();
    Fail(Status::NoUnit);
    return error_.status;
}

bool LumvikDevice::TryLumvik(const ConnectOptions& options)
{
    BeginRawCommand(kCmdIdentify);
    if (!SendFrame())
        return false;  // a failed send keeps its status
    bool ok = WaitForAnswer(7) && ReadRaw(6) == 6 && CheckAck(options.acceptStatusNak, true, 0);
    if (ok) {
        std::copy(rxBuffer_.begin(), rxBuffer_.begin() + 6, identAnswer_.begin());
        const LumvikIdentity id = ParseLumvikIdent(identAnswer_);
        identity_.hasTripLog = id.hasTripLog;
        identity_.firmwareMajor = id.firmwareMajor;
        identity_.firmwareMinor = id.firmwareMinor;
        identity_.geometry = id.geometry;
        ok = ReadEeprom(options.eeprom) == Status::Ok;
        eepromCheckFailed_ = !ok && options.eeprom == EepromCheck::Verify && error_.status == Status::BadData;
        if (ok) {
            identity_.family = UnitFamily::Lumvik;
            NormaliseFirmwareRelease(eepromImage_, id.firmwareMajor, id.firmwareMinor);
            return true;
        }
    }
    identity_.hasTripLog = false;
    error_ = {};
    return false;
}

bool LumvikDevice::ProbeNavimotraPresence()
{
    const bool viaFtdi = link_->ViaFtdi();
    const int probes = viaFtdi ? 20 : 1;
    bool present = false;
    for (int probe = 1; probe <= probes && !present; ++probe) {
        if (StopRequested())
            return false;
        if (viaFtdi) {
            for (int round = 0; round < kMaxDrainRounds; ++round) {
                link_->Purge();
                if (!Pause(100))
                    return false;
                if (link_->BytesWaiting() == 0)
                    break;
            }
        }
        BeginHexCommand(kHexCmdPresence);
        SendLine();
        if (ReadHex(1) == 1) {
            uint8_t v = rxBuffer_[0];
            present = viaFtdi ? v == 0x00 : (v & ~0x04) == 0;
        }
        if (!present && viaFtdi && probe == 11) {
            linkBaud_ = 4800;
            link_->SetBaud(4800);
        }
    }
    if (viaFtdi)
        link_->Purge();
    return present;
}

bool LumvikDevice::ReadNavimotraIdentAgain()
{
    BeginHexCommand(kHexCmdIdentify);
    SendLine();
    return ReadHex(18) == 18 && std::equal(rxBuffer_.begin(), rxBuffer_.begin() + 3, navimotraIdent_.begin());
}

bool LumvikDevice::TryNavimotra()
{
    if (!ProbeNavimotraPresence())
        return false;
    BeginHexCommand(kHexCmdIdentify);
    SendLine();
    if (ReadHex(18) != 18)
        return false;
    std::copy(rxBuffer_.begin(), rxBuffer_.begin() + 18, navimotraIdent_.begin());
    const NavimotraIdentity id = ParseNavimotraIdent(navimotraIdent_);
    identity_.hasTripLog = id.hasTripLog;
    identity_.firmwareMinor = id.firmwareMinor;
    identity_.firmwareMajor = id.firmwareMajor;

    const bool viaFtdi = link_->ViaFtdi();
    Geometry geometry;
    if (viaFtdi) {
        BeginHexCommand(kHexCmdSetSpeed);
        AppendHexByte(kSpeedCode250000);
        SendLine();
        // The unit changes its speed now: this wait is not cut short.
        link_->Sleep(100);
        link_->SetBaud(250000);  // linkBaud_ keeps the speed to return to
        link_->Purge();
        if (!ReadNavimotraIdentAgain()) {
            Disconnect();
            Fail(Status::Timeout);
            return false;
        }
        identity_.family = UnitFamily::Navimotra;
        // The memory read's result is not examined; a failed read leaves the
        // chip code unknown (0), which maps to no recognised chip.
        std::array<uint8_t, 1024> memory{};
        if (ReadFlash(0, 1024, nullptr, memory.data()) != Status::Ok)
            memory.fill(0);
        geometry = NavimotraGeometry(true, memory[5]);
    } else {
        geometry = NavimotraGeometry(false, 0);
    }
    geometry.eepromSize = NavimotraEepromSize(id.firmwareMajor, id.firmwareMinor);
    identity_.geometry = geometry;
    if (geometry.eepromSize == 128)
        ReadNavimotraEeprom();

    identity_.family = UnitFamily::Navimotra;
    return true;
}

// Disconnecting brings the unit back to where connecting found it; none of its
// waits is cut short by a stop.
Status LumvikDevice::Disconnect()
{
    if (!connected_)
        return Status::Ok;
    bool ok = true;
    if (identity_.isLumvik()) {
        BeginRawCommand(kCmdGoodbye);
        SendFrame();
        link_->Sleep(100);
    } else if (identity_.isNavimotra()) {
        if (link_->ViaFtdi()) {
            BeginHexCommand(kHexCmdSetSpeed);
            AppendHexByte(linkBaud_ == 4800 ? kSpeedCode4800 : kSpeedCode9600);
            SendLine();
            link_->Sleep(200);
            link_->SetBaud(linkBaud_);
            link_->Sleep(200);
            link_->Purge();
            ok = ReadNavimotraIdentAgain();
        }
        if (ok) {
            BeginHexCommand(kHexCmdGoodbye);
            SendLine();
            link_->Sleep(100);
        }
    }
    link_->Close();
    connected_ = false;
    // The unit did not answer at its old speed; the failure is not kept, so
    // what failed before disconnecting stays the failure to report.
    return ok ? Status::Ok : Status::Timeout;
}

}  // namespace lumvik
