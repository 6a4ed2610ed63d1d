#pragma once
// LumvikDevice: the one object for the unit at the end of the cable. It owns
// the serial link, speaks both command dialects (raw for the Lumvik, hex for
// the Navimotra), holds the unit's identity and geometry, its EEPROM image and
// the parsed flash index. Operations report success as a boolean and leave the
// last failure in errorCode/errorText; nothing throws.
//
// Not thread-safe: one exchange and one operation at a time.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "device/eeprom_image.h"
#include "device/flash_index.h"
#include "device/hex_text.h"
#include "device/progress_sink.h"
#include "link/serial_link.h"

namespace lumvik {

constexpr std::size_t kDeviceBufferSize = 8192;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;

class LumvikDevice {
public:
    // With the real serial link (found by USB identity).
    LumvikDevice();
    // With a given link (a fixed port, a traced link, an in-memory unit).
    explicit LumvikDevice(std::unique_ptr<SerialLink> link);
    ~LumvikDevice();
    LumvikDevice(const LumvikDevice&) = delete;
    LumvikDevice& operator=(const LumvikDevice&) = delete;

    SerialLink& Link() { return *link_; }

    // Called while waiting and between blocks of long transfers, so whoever
    // drives the device can keep a window alive. May be empty.
    std::function<void()> pump;
    // Sleeps; replaceable so fuzzers and in-memory tests need not wait.
    std::function<void(int ms)> sleep;

    // --- Frame building ---
    void BeginRawCommand(uint8_t letter);
    void BeginHexCommand(uint8_t letter);
    void AppendRawByte(uint8_t b);
    void AppendRawBytes(const uint8_t* p, uint16_t count);
    void AppendRaw24(uint32_t value);
    void AppendHexByte(uint8_t b);
    void AppendHexBytes(const uint8_t* p, uint16_t count);
    void AppendHex16(uint32_t value);
    void AppendHex24(uint32_t value);

    // --- Sending and receiving ---
    bool SendFrame();
    bool SendLine();
    std::size_t ReadRaw(std::size_t n);
    int ReadHex(int n);
    bool WaitForAnswer(std::size_t n);
    bool CheckAck(bool acceptStatus, bool readAnswer, uint8_t answerByte);
    void PumpAndSleep(int ms);

    // --- Connection ---
    bool Connect(bool tryLumvik, bool tryNavimotra, bool acceptStatusNak);
    bool Disconnect();

    // --- EEPROM ---
    bool ReadEeprom(bool verify);
    bool WriteEeprom();
    bool ReadNavimotraEeprom();

    // --- Flash ---
    bool ReadFlash(uint32_t address, uint32_t count, ProgressSink* progress, uint8_t* destination);
    bool ProgramFlash(uint32_t address, uint32_t count, const uint8_t* data, bool verify, ProgressSink* progress);
    bool SetFlashAddress(uint32_t address);
    bool ReadFlashIndex();
    const FlashArea& tripLogArea() const { return flashIndex.tripLogArea(); }

    // --- Identity block ---
    bool ReadDeviceId();
    uint64_t deviceId() const;

    // Protocol fields.
    std::array<uint8_t, kDeviceBufferSize> txBuffer{};
    uint16_t txLength = 0;
    std::array<uint8_t, kDeviceBufferSize> rxBuffer{};
    int errorCode = 0;
    std::string errorText;
    uint8_t statusFlags = 0;
    uint8_t unexpectedByte = 0;

    // Connection and identity.
    bool connected = false;
    bool isLumvik = false;
    bool isNavimotra = false;
    bool hasTripLog = false;
    uint8_t firmwareMajor = 0;
    uint8_t firmwareMinor = 0;
    std::array<uint8_t, 6> identAnswer{};
    std::array<uint8_t, 18> navimotraIdent{};
    uint32_t linkBaud = 0;
    uint16_t flashPageSize = 0;
    uint32_t flashPageCount = 0;
    uint32_t flashSize = 0;
    uint16_t eepromSize = 0;
    std::string modelText;
    std::string versionText;
    std::string memoryText;

    // Memories and tables.
    EepromImage eepromImage;
    std::array<uint8_t, 128> navimotraEepromImage{};
    std::array<uint8_t, 256> deviceIdBlock{};
    FlashIndex flashIndex;

    bool FirmwareOlderThan(uint8_t major, uint8_t minor) const;

private:
    void Fail(int code, const char* text);
    bool TryLumvik(bool acceptStatusNak);
    bool TryNavimotra();
    bool ProbeNavimotraPresence();
    bool ReadNavimotraIdentAgain();
    bool ReadFlashLumvik(uint32_t address, uint32_t count, ProgressSink* progress, uint8_t* destination);
    bool ReadFlashNavimotra(uint32_t address, uint32_t count, ProgressSink* progress, uint8_t* destination);
    void Pump();

    std::unique_ptr<SerialLink> link_;
    std::array<uint8_t, kDeviceBufferSize> hexScratch_{};
};

}  // namespace lumvik
