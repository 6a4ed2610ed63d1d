#pragma once
// LumvikDevice: the one object for the unit at the end of the cable. It owns
// the serial link and speaks both command dialects (raw for the Lumvik, hex
// for the Navimotra); frames, buffers and exchanges stay inside. Callers give
// commands (Connect, ReadEeprom, ReadFlash, ...) and read what
// the device learnt through accessors:
//  - identity(): family, firmware, trip-log capability, memory geometry;
//  - eeprom(): the unit's EEPROM image as read last; operations edit it
//    through mutableEeprom() and send it through a UnitWriter;
//  - flashIndex() and tripLogArea(): the flash index as read last;
//  - deviceIdBlock() and deviceId(): the identity block;
//  - isConnected() and failureDetail().
//
// Every command returns a Status: Ok, or why it failed. Where the unit or a
// check said more than the status does (the status flags, the failing
// address, what is wrong with the flash index) the failure also leaves a
// detail text, kept in failureDetail() until the next failure (Connect starts
// afresh). Each detail text also goes to the link's Note, so a wire trace
// shows it beside the bytes. Nothing throws.
//
// A stop token (SetStopToken) ends long work early. The device looks at it
// before every block of a flash read or programming, between connection
// probes and between the short slices of its settle waits; the command then
// returns Status::Cancelled. A frame exchange once begun is always
// finished, and disconnecting is never cut short.
//
// All waiting goes through SerialLink::Sleep, so a link over an in-memory
// unit decides how long a wait takes.
//
// The commands that write (ProgramFlash, WriteEeprom) are private: only a
// UnitWriter (device/unit_writer.h) reaches them, and only a begun write
// guard hands one out.
//
// Not thread-safe: one exchange and one operation at a time. Tests of single
// commands reach the private state through DeviceTestAccess, a friend defined
// in the tests' support code.

#include <array>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>

#include "device/eeprom_image.h"
#include "device/flash_index.h"
#include "device/hex_text.h"
#include "device/identity.h"
#include "device/progress_sink.h"
#include "device/protocol.h"
#include "link/serial_link.h"
#include "link/status.h"

namespace lumvik {

constexpr std::size_t kDeviceBufferSize = 8192;

// The last failure: its status, and a detail text where there is more to say
// than the status (empty otherwise). Kept inside the device; a command
// returns the status.
struct DeviceError {
    Status status = Status::Ok;
    std::string detail;
};

// Whether an EEPROM image read from the unit must pass its check bytes.
// AsStored takes a damaged one as it is (to dump it, or to put a backup
// back onto it).
enum class EepromCheck { Verify, AsStored };

// What Connect tries: the Lumvik's raw dialect, the Navimotra's hex dialect
// (when both, the Lumvik first), whether a status NAK to the identification
// still counts as an answer, and how the Lumvik's EEPROM is taken.
struct ConnectOptions {
    bool tryLumvik = true;
    bool tryNavimotra = true;
    bool acceptStatusNak = true;
    EepromCheck eeprom = EepromCheck::Verify;
};

class LumvikDevice {
public:
    // With a given link (the serial port, a traced link, an in-memory unit).
    explicit LumvikDevice(std::unique_ptr<SerialLink> link);
    ~LumvikDevice();
    LumvikDevice(const LumvikDevice&) = delete;
    LumvikDevice& operator=(const LumvikDevice&) = delete;

    // The token looked at between blocks and while waiting; by default one
    // that never stops.
    void SetStopToken(std::stop_token stop) { stop_ = std::move(stop); }

    // --- Connection ---
    Status Connect(const ConnectOptions& options = {});
    // Fails only when a Navimotra behind the FTDI converter does not come back
    // to its own speed; the port is closed either way.
    Status Disconnect();
    bool isConnected() const { return connected_; }
    // What the last connection found; it stays readable after disconnecting.
    const DeviceIdentity& identity() const { return identity_; }
    // The last connection failed because a Lumvik answered whose EEPROM
    // does not pass its check bytes.
    bool eepromCheckFailed() const { return eepromCheckFailed_; }

    // --- EEPROM ---
    Status ReadEeprom(EepromCheck check);
    const EepromImage& eeprom() const { return eepromImage_; }
    // The image a write sends; operations edit it between a read and a write.
    EepromImage& mutableEeprom() { return eepromImage_; }

    // --- Flash ---
    // Reads `count` bytes from `address` in the connected family's dialect.
    Status ReadFlash(uint32_t address, uint32_t count, ProgressSink* progress, uint8_t* destination);
    Status ReadFlashIndex();
    const FlashIndex& flashIndex() const { return flashIndex_; }
    const FlashArea& tripLogArea() const { return flashIndex_.tripLogArea(); }

    // --- Identity block ---
    Status ReadDeviceId();
    const std::array<uint8_t, 256>& deviceIdBlock() const { return deviceIdBlock_; }
    // Bytes 0–7 of the identity block, little-endian.
    uint64_t deviceId() const;

    // What the last failure said beyond its status; empty when nothing.
    const std::string& failureDetail() const { return error_.detail; }
    // The port and the system's reason when the last connection could not
    // open one; an empty path otherwise.
    OpenFailure lastOpenFailure() const { return link_->LastOpenFailure(); }

private:
    friend struct DeviceTestAccess;
    friend class UnitWriter;

    // --- Writing, through UnitWriter only ---
    // Sends the image, with its check bytes recomputed, and reads it back:
    // Ok only when the unit holds what was sent (a second write is made
    // when the first did not stick).
    Status WriteEeprom();
    // Programs page by page, then reads everything back and compares.
    Status ProgramFlash(uint32_t address, uint32_t count, const uint8_t* data, ProgressSink* progress);

    // Frame building.
    void BeginRawCommand(uint8_t letter);
    void BeginHexCommand(uint8_t letter);
    void AppendRawByte(uint8_t b);
    void AppendRawBytes(const uint8_t* p, uint16_t count);
    void AppendRaw24(uint32_t value);
    void AppendHexByte(uint8_t b);
    void AppendHex24(uint32_t value);
    void AppendHex16(uint32_t value);

    // Sending and receiving.
    bool SendFrame();
    bool SendLine();
    std::size_t ReadRaw(std::size_t n);
    int ReadHex(int n);
    bool WaitForAnswer(std::size_t n);
    bool CheckAck(bool acceptStatus, bool readAnswer, uint8_t answerByte);

    // Waiting and stopping.
    bool StopRequested();
    bool Pause(int ms);

    void Fail(Status status, std::string detail = {});
    // The status of a command that ended: Ok, or the failure it recorded.
    Status Result(bool ok) const;
    bool TryLumvik(const ConnectOptions& options);
    bool TryNavimotra();
    bool ProbeNavimotraPresence();
    bool ReadNavimotraIdentAgain();
    bool ReadNavimotraEeprom();
    bool ReadEepromBytes(uint8_t* into);
    bool SendEeprom();
    bool SetFlashAddress(uint32_t address);
    bool ReadFlashLumvik(uint32_t address, uint32_t count, ProgressSink* progress, uint8_t* destination);
    bool ReadFlashNavimotra(uint32_t address, uint32_t count, ProgressSink* progress, uint8_t* destination);

    std::unique_ptr<SerialLink> link_;
    std::stop_token stop_;

    std::array<uint8_t, kDeviceBufferSize> txBuffer_{};
    uint16_t txLength_ = 0;
    std::array<uint8_t, kDeviceBufferSize> rxBuffer_{};
    std::array<uint8_t, kDeviceBufferSize> hexScratch_{};
    DeviceError error_;
    uint8_t statusFlags_ = 0;

    bool connected_ = false;
    bool eepromCheckFailed_ = false;
    DeviceIdentity identity_;
    uint32_t linkBaud_ = 0;  // the Navimotra's speed to return to on disconnecting
    std::array<uint8_t, 6> identAnswer_{};
    std::array<uint8_t, 18> navimotraIdent_{};

    EepromImage eepromImage_;
    std::array<uint8_t, 256> deviceIdBlock_{};
    FlashIndex flashIndex_;
};

}  // namespace lumvik
