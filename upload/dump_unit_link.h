#pragma once
// A unit played from a service dump, read-only, for the commands that only
// read: a link that answers the raw dialect's identify, EEPROM read, flash
// read, identity block and goodbye from the dump, and refuses (NAK) every
// write. The operations then read a dump exactly as they read a unit.

#include <cstdint>
#include <vector>

#include "link/serial_link.h"
#include "upload/service_dump.h"

namespace lumvik {

class DumpUnitLink : public SerialLink {
public:
    explicit DumpUnitLink(ServiceDump dump);

    bool FindAndOpen(uint32_t) override { return open_ = true; }
    void Close() override
    {
        open_ = false;
        Purge();
    }
    bool IsOpen() const override { return open_; }
    bool ViaFtdi() const override { return false; }
    Status OpenError() const override { return Status::Ok; }
    std::size_t Read(uint8_t* dst, std::size_t n) override;
    bool Write(const uint8_t* src, std::size_t n) override;
    bool Purge() override
    {
        out_.clear();
        taken_ = 0;
        return true;
    }
    bool Flush() override { return true; }
    std::size_t BytesWaiting() override { return out_.size() - taken_; }
    bool SetBaud(uint32_t) override { return true; }
    // Nothing is on a line: there is nothing to wait for.
    void Sleep(int) override {}

private:
    void Answer(const uint8_t* bytes, std::size_t n, uint8_t ack);

    ServiceDump dump_;
    bool open_ = false;
    // The answers not yet read: out_[taken_, size).
    std::vector<uint8_t> out_;
    std::size_t taken_ = 0;
};

}  // namespace lumvik
