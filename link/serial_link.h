#pragma once
// The narrow seam under the device object: everything the protocol layer needs
// from a serial line. PosixSerialPort is the real implementation; tests and
// fuzzers put an in-memory unit behind the same interface.

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <chrono>

#include "link/status.h"

namespace lumvik {

// Size of the link's receive and transmit buffers; no transfer is larger.
constexpr std::size_t kLinkBufferSize = 8192;

// Why the last attempt to open a port failed, for a front end to tell the
// user beside the operation's own report.
struct OpenFailure {
    std::string path;       // the port tried; empty when none was (no port found, or the open succeeded)
    int errorNumber = 0;    // errno of the call that failed; 0 when no system call failed
    Status status = Status::Ok;  // as OpenError(): IoError or PortInUse
};

// The reason in words: "port in use by another program", the system's text
// for the error number, or why a port that opened was not taken.
std::string OpenFailureReason(const OpenFailure& failure);

class SerialLink {
public:
    virtual ~SerialLink() = default;

    // Finds the unit's port (unless it is open already) and opens it at `baud`.
    virtual bool FindAndOpen(uint32_t baud) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // True when the port was found through the FTDI converter's identity.
    virtual bool ViaFtdi() const = 0;
    // Ok, or why the last open failed: NoUnit (no port found) or IoError.
    virtual Status OpenError() const = 0;
    // The port and the system's reason when the last open of a port failed;
    // an empty path otherwise. Links that open no port have none.
    virtual OpenFailure LastOpenFailure() const { return {}; }

    // Reads up to n bytes into dst. Returns as soon as n bytes arrived, at the
    // latest after the read time-out (2 ms per byte + 1000 ms), with what arrived.
    virtual std::size_t Read(uint8_t* dst, std::size_t n) = 0;
    // Writes n bytes; true when the line took them within the write time-out.
    virtual bool Write(const uint8_t* src, std::size_t n) = 0;
    // Discards both queues.
    virtual bool Purge() = 0;
    // Blocks until everything written has left the driver (bounded by the write time-out).
    virtual bool Flush() = 0;
    // Clears the line's error state and returns the number of received bytes waiting.
    virtual std::size_t BytesWaiting() = 0;
    virtual bool SetBaud(uint32_t baud) = 0;
    // Waits `ms` milliseconds of line time (settle waits of the protocol). A
    // link over an in-memory unit answers at once and need not wait.
    virtual void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    // A remark from the layer above about the exchange, such as the failure
    // the unit reported; a traced link writes it into the trace.
    virtual void Note(const std::string& /*text*/) {}
};

}  // namespace lumvik
