#pragma once
// The link under the window's one device object: the unit on its serial
// link, or, while a service dump is open, a unit played read-only from that
// dump (DumpUnitLink). The window switches it only while no operation runs,
// so the device object never sees the change in the middle of an exchange.

#include <memory>

#include "link/serial_link.h"

namespace lumvik {

class UnitOrDumpLink : public SerialLink {
public:
    explicit UnitOrDumpLink(std::unique_ptr<SerialLink> unit) : unit_(std::move(unit)) {}

    // From now on the device talks to `dump`; the link in use is closed.
    void UseDump(std::unique_ptr<SerialLink> dump)
    {
        Active().Close();
        dump_ = std::move(dump);
    }
    // Back to the unit; the dump is closed and dropped.
    void UseUnit()
    {
        Active().Close();
        dump_.reset();
    }
    bool UsingDump() const { return dump_ != nullptr; }

    bool FindAndOpen(uint32_t baud) override { return Active().FindAndOpen(baud); }
    void Close() override { Active().Close(); }
    bool IsOpen() const override { return Active().IsOpen(); }
    bool ViaFtdi() const override { return Active().ViaFtdi(); }
    Status OpenError() const override { return Active().OpenError(); }
    OpenFailure LastOpenFailure() const override { return Active().LastOpenFailure(); }
    std::size_t Read(uint8_t* dst, std::size_t n) override { return Active().Read(dst, n); }
    bool Write(const uint8_t* src, std::size_t n) override { return Active().Write(src, n); }
    bool Purge() override { return Active().Purge(); }
    bool Flush() override { return Active().Flush(); }
    std::size_t BytesWaiting() override { return Active().BytesWaiting(); }
    bool SetBaud(uint32_t baud) override { return Active().SetBaud(baud); }
    void Sleep(int ms) override { Active().Sleep(ms); }
    void Note(const std::string& text) override { Active().Note(text); }

private:
    SerialLink& Active() const { return dump_ ? *dump_ : *unit_; }

    std::unique_ptr<SerialLink> unit_;
    std::unique_ptr<SerialLink> dump_;
};

}  // namespace lumvik
