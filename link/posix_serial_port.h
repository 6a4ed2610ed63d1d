#pragma once
// PosixSerialPort: the serial link to the unit over a POSIX serial port (termios).
// Fixed line settings (8N1, no flow control, DTR and RTS raised), blocking
// reads and writes bounded by time-outs of 2 ms per byte plus 1000 ms.
// A time scale (1.0 unless set) multiplies every wait of the link.

#include <termios.h>

#include <chrono>
#include <memory>
#include <optional>

#include "link/port_discovery.h"
#include "link/serial_link.h"

namespace lumvik {

// A read or write may take `multiplier` ms per byte plus `constant` ms.
struct LinkTimeouts {
    uint32_t readMultiplier = 2;  // ms per byte
    uint32_t readConstant = 1000; // ms
    uint32_t writeMultiplier = 2;
    uint32_t writeConstant = 1000;
};

class PosixSerialPort : public SerialLink {
public:
    PosixSerialPort();
    ~PosixSerialPort() override;
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;

    // Discovery: the search below, or the fixed port when one is set.
    bool FindDevicePort();
    bool FindAndOpen(uint32_t baud) override;
    // Use this port instead of searching by USB identity.
    void SetFixedPort(const std::string& path, bool viaFtdiFlag);
    void ClearFixedPort();
    // Replaces the system's port list (tests).
    void SetPortLister(PortLister lister);

    bool Open(const std::string& port, uint32_t baud);
    void Close() override;
    bool IsOpen() const override { return isOpen_; }
    bool ViaFtdi() const override { return viaFtdi_; }
    Status OpenError() const override { return openError_; }
    OpenFailure LastOpenFailure() const override { return openFailure_; }
    // The port found or opened last; empty when the search found none.
    const std::string& PortName() const { return portName_; }
    // Size of the receive and transmit buffers: kLinkBufferSize while open, else 0.
    std::size_t BufferSize() const { return bufferSize_; }

    std::size_t Read(uint8_t* dst, std::size_t n) override;
    bool Write(const uint8_t* src, std::size_t n) override;
    bool Purge() override;
    bool Flush() override;
    std::size_t BytesWaiting() override;
    bool SetBaud(uint32_t baud) override;
    // Replaces the time-outs while the port is open; false when it is not.
    bool SetTimeouts(const LinkTimeouts& timeouts);

    // The speed last applied to the line, in bit/s.
    uint32_t CurrentBaud() const { return baud_; }

    // Multiplies every wait of the link: Sleep and the read, write and flush
    // time-outs. 1.0 (the default) is the real line; a pseudo-terminal, whose
    // answers arrive within milliseconds, can run with less (tests).
    void SetTimeScale(double scale);
    double TimeScale() const { return timeScale_; }
    void Sleep(int ms) override;

private:
    // Records why opening `port` failed (errno `error`, 0 for none) and returns false.
    bool OpenFailed(const std::string& port, Status status, int error);
    bool ApplySpeed(uint32_t baud);
    // `multiplier` ms per byte plus `constant` ms, times the time scale.
    std::chrono::milliseconds Timeout(uint32_t multiplier, std::size_t bytes, uint32_t constant) const;

    std::unique_ptr<uint8_t[]> rxBuffer_;
    std::unique_ptr<uint8_t[]> txBuffer_;
    std::size_t bufferSize_ = 0;
    bool isOpen_ = false;
    bool viaFtdi_ = false;
    std::string portName_;
    Status openError_ = Status::Ok;
    OpenFailure openFailure_;

    int fd_ = -1;
    termios lineSettings_{};
    termios foundSettings_{};
    LinkTimeouts timeouts_{};
    uint32_t baud_ = 0;
    double timeScale_ = 1.0;
    std::optional<DiscoveredPort> fixedPort_;
    PortLister lister_;
};

// Sets an arbitrary speed on an open descriptor (for speeds without a B-constant).
bool SetCustomBaud(int fd, uint32_t baud);

}  // namespace lumvik
