#pragma once
// The tests' way into the device object's private parts: for tests of single
// commands and of the frame primitives, which need a device that is connected
// without the identification round trip, or that look at the frames
// themselves. Production code never includes this.

#include <string>

#include "device/lumvik_device.h"
#include "device/unit_writer.h"

namespace lumvik {

struct DeviceTestAccess {
    // Takes `identity` as if Connect had found it; the link must be open.
    static void Attach(LumvikDevice& d, const DeviceIdentity& identity)
    {
        d.connected_ = true;
        d.identity_ = identity;
    }
    // A writer without a write guard, for tests of the write commands alone.
    static UnitWriter Writer(LumvikDevice& d) { return UnitWriter(d, WriteKey{}); }
    static void SetIdentity(LumvikDevice& d, const DeviceIdentity& identity) { d.identity_ = identity; }
    static void SetDeviceIdBlock(LumvikDevice& d, const std::array<uint8_t, 256>& block) { d.deviceIdBlock_ = block; }
    static void SetError(LumvikDevice& d, DeviceError error) { d.error_ = std::move(error); }
    // The failure the frame primitives left behind (they report a bool).
    static const DeviceError& LastError(const LumvikDevice& d) { return d.error_; }
    // The Navimotra's speed that disconnecting returns to.
    static uint32_t LinkBaud(const LumvikDevice& d) { return d.linkBaud_; }

    // --- frames and exchanges ---
    static void BeginRawCommand(LumvikDevice& d, uint8_t letter) { d.BeginRawCommand(letter); }
    static void BeginHexCommand(LumvikDevice& d, uint8_t letter) { d.BeginHexCommand(letter); }
    static void AppendRaw24(LumvikDevice& d, uint32_t value) { d.AppendRaw24(value); }
    static void AppendHexByte(LumvikDevice& d, uint8_t b) { d.AppendHexByte(b); }
    static void AppendHex16(LumvikDevice& d, uint32_t value) { d.AppendHex16(value); }
    static void AppendHex24(LumvikDevice& d, uint32_t value) { d.AppendHex24(value); }
    // The frame built so far.
    static std::string Frame(const LumvikDevice& d)
    {
        return std::string(d.txBuffer_.begin(), d.txBuffer_.begin() + d.txLength_);
    }
    static bool SendFrame(LumvikDevice& d) { return d.SendFrame(); }
    static bool SendLine(LumvikDevice& d) { return d.SendLine(); }
    static std::size_t ReadRaw(LumvikDevice& d, std::size_t n) { return d.ReadRaw(n); }
    static int ReadHex(LumvikDevice& d, int n) { return d.ReadHex(n); }
    static uint8_t Received(const LumvikDevice& d, std::size_t i) { return d.rxBuffer_[i]; }
    static bool WaitForAnswer(LumvikDevice& d, std::size_t n) { return d.WaitForAnswer(n); }
    static bool CheckAck(LumvikDevice& d, bool acceptStatus, bool readAnswer, uint8_t answerByte)
    {
        return d.CheckAck(acceptStatus, readAnswer, answerByte);
    }
    static bool ReadNavimotraEeprom(LumvikDevice& d) { return d.ReadNavimotraEeprom(); }
};

}  // namespace lumvik
