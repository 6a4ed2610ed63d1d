#pragma once
// A serial link whose unit answers with whatever the fuzzer says: every read
// takes the next bytes of the input, so identification, EEPROM, flash and
// status answers can be anything, of any length.

#include <algorithm>
#include <cstring>

#include "link/serial_link.h"

namespace lumvik::fuzz {

class FuzzLink : public SerialLink {
public:
    FuzzLink(const uint8_t* data, std::size_t size, bool viaFtdi) : data_(data), size_(size), viaFtdi_(viaFtdi) {}

    bool FindAndOpen(uint32_t) override
    {
        open_ = true;
        return true;
    }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    bool ViaFtdi() const override { return viaFtdi_; }
    Status OpenError() const override { return Status::Ok; }
    std::size_t Read(uint8_t* dst, std::size_t n) override
    {
        if (!open_)
            return 0;
        n = std::min(n, kLinkBufferSize);
        std::size_t take = std::min(n, size_ - pos_);
        std::memcpy(dst, data_ + pos_, take);
        pos_ += take;
        return take;
    }
    bool Write(const uint8_t*, std::size_t) override { return open_; }
    bool Purge() override { return open_; }
    bool Flush() override { return open_; }
    std::size_t BytesWaiting() override
    {
        // Report a count derived from the input so the waiting logic sees
        // every case: nothing, too little, exact, too much.
        if (!open_ || pos_ >= size_)
            return 0;
        return data_[pos_] % 16;
    }
    bool SetBaud(uint32_t) override { return open_; }
    void Sleep(int) override {}

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool open_ = false;
    bool viaFtdi_;
};

}  // namespace lumvik::fuzz
