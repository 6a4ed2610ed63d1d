#pragma once
// A link that writes every byte sent to and received from the unit to a trace
// file: one line per transfer, with a millisecond time stamp, direction and hex,
// and lines starting with "#" for opening, closing, speed changes and notes.

#include <chrono>
#include <cstdio>
#include <memory>

#include "link/serial_link.h"

namespace lumvik {

class TracingLink : public SerialLink {
public:
    // Takes the link to trace; `tracePath` is opened for writing (truncated).
    TracingLink(std::unique_ptr<SerialLink> inner, const std::string& tracePath);
    ~TracingLink() override;

    bool TraceOpen() const { return file_ != nullptr; }
    SerialLink& Inner() { return *inner_; }

    bool FindAndOpen(uint32_t baud) override;
    void Close() override;
    bool IsOpen() const override { return inner_->IsOpen(); }
    bool ViaFtdi() const override { return inner_->ViaFtdi(); }
    Status OpenError() const override { return inner_->OpenError(); }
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

    std::unique_ptr<SerialLink> inner_;
    std::FILE* file_ = nullptr;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace lumvik
