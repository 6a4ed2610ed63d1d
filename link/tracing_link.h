#pragma once
// A link that writes every byte sent to and received from the unit to a trace
// file: one line per transfer, with a millisecond time stamp, direction and hex,
// and lines starting with "#" for opening, closing, speed changes and notes.
//
// The trace holds the whole trip log read from the unit (positions and
// times), so its file is kept to the user alone (mode 0600), and a symbolic
// link at its path is refused rather than followed. A write to the trace that
// fails (a full disk) ends the trace there; the link itself goes on.

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "link/serial_link.h"

namespace lumvik {

class TracingLink : public SerialLink {
public:
    // Takes the link to trace; `tracePath` is created for writing, or emptied
    // when it exists.
    TracingLink(std::unique_ptr<SerialLink> inner, const std::string& tracePath);
    ~TracingLink() override;

    bool TraceOpen() const { return file_ != nullptr; }
    // True when the trace was not opened because its path is a symbolic link.
    bool TraceRefusedLink() const { return refusedLink_; }
    // errno of the first write to the trace that failed; 0 while none has.
    int TraceWriteError() const { return writeError_; }
    SerialLink& Inner() { return *inner_; }

    bool FindAndOpen(uint32_t baud) override;
    void Close() override;
    bool IsOpen() const override { return inner_->IsOpen(); }
    bool ViaFtdi() const override { return inner_->ViaFtdi(); }
    Status OpenError() const override { return inner_->OpenError(); }
    OpenFailure LastOpenFailure() const override { return inner_->LastOpenFailure(); }
    std::size_t Read(uint8_t* dst, std::size_t n) override;
    bool Write(const uint8_t* src, std::size_t n) override;
    bool Purge() override { return inner_->Purge(); }
    bool Flush() override { return inner_->Flush(); }
    std::size_t BytesWaiting() override { return inner_->BytesWaiting(); }
    bool SetBaud(uint32_t baud) override;
    void Sleep(int ms) override { inner_->Sleep(ms); }
    // Written as a line of its own: "# " and the text.
    void Note(const std::string& text) override;

private:
    void Line(const char* what, const uint8_t* bytes, std::size_t n);
    // Writes one complete line (ending in a newline) and flushes it, unless
    // an earlier write failed.
    void Put(const std::string& line);

    std::unique_ptr<SerialLink> inner_;
    std::FILE* file_ = nullptr;
    bool refusedLink_ = false;
    int writeError_ = 0;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace lumvik
