/*
 * Plays the unit's side of the raw protocol out of a dump. Write takes one command frame, builds
 * the reply at once and queues it in `out_`; Read and BytesWaiting then serve the queue from
 * `taken_` on, which never passes the queue's end. A data reply ends with an ACK byte, and a read
 * command too short for its parameters gets no reply.
 */
#include "upload/dump_unit_link.h"

#include <algorithm>
#include <array>
#include <vector>

#include "device/protocol.h"

namespace lumvik {

namespace {

// Low byte first: 01 02 03 gives 0x030201.
uint32_t Le24(const uint8_t* p) { return p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16); }

}  // namespace

DumpUnitLink::DumpUnitLink(ServiceDump dump) : dump_(std::move(dump)) {}

void DumpUnitLink::Answer(const uint8_t* bytes, std::size_t n, uint8_t ack)
{
    // Once all earlier bytes are read the queue starts afresh, so it does not grow over a long
    // session; unread bytes stay ahead of the new answer.
    if (taken_ == out_.size())
        Purge();
    out_.insert(out_.end(), bytes, bytes + n);
    out_.push_back(ack);
}

std::size_t DumpUnitLink::Read(uint8_t* dst, std::size_t n)
{
    // Gives what is there without waiting, 0 when nothing is queued.
    const std::size_t got = std::min(n, out_.size() - taken_);
    std::copy_n(out_.begin() + static_cast<std::ptrdiff_t>(taken_), got, dst);
    taken_ += got;
    return got;
}

bool DumpUnitLink::Write(const uint8_t* src, std::size_t n)
{
    if (!open_)
        return false;
    // Every frame arrives whole in one write; the hex dialect is not spoken.
    if (n < 2 || src[0] != kRawFrameStart)
        return true;
    const uint8_t letter = src[1];
    const uint8_t* p = src + 2;
    const std::size_t params = n - 2;
    switch (letter) {
    case kCmdIdentify: {
        const uint16_t page = dump_.geometry.flashPageSize;
        std::array<uint8_t, 6> ident{};
        ident[0] = dump_.firmwareMajor();
        ident[1] = dump_.firmwareMinor();
        ident[4] = page == 4096 ? kIdentFlash4096 : page == 1056 ? kIdentFlash1056 : 0x00;
        ident[5] = dump_.HasTripLog() ? kIdentTripLog : 0x00;
        Answer(ident.data(), ident.size(), kAck);
        break;
    }
    case kCmdReadEeprom:
        if (params >= 2) {
            // The size is one byte, so 0 stands for 256.
            const std::size_t size = p[1] == 0 ? 256 : p[1];
            Answer(dump_.eeprom.bytes.data(), size, kAck);
        }
        break;
    case kCmdReadFlash:
        if (params >= 6) {
            const uint32_t address = Le24(p);
            const uint32_t count = Le24(p + 3);
            // Past the flash's end a unit answers erased bytes; a dump file
            // that cannot be read answers nothing, as a unit that fails.
            if (taken_ == out_.size())
                Purge();
            // The flash bytes are read straight into the queue; on a failure, cutting back to `at`
            // takes them out while answers queued before them stay.
            const std::size_t at = out_.size();
            out_.resize(at + count);
            if (!ReadDumpFlash(dump_, address, count, out_.data() + at)) {
                out_.resize(at);
                break;
            }
            out_.push_back(kAck);
            break;
        }
        break;
    case kCmdReadIdBlock: {
        std::array<uint8_t, 256> block{};
        const uint64_t id = dump_.name ? dump_.name->deviceId : 0;
        // The ID goes out low byte first; the other 248 bytes stay zero.
        for (int i = 0; i < 8; ++i)
            block[i] = static_cast<uint8_t>(id >> (8 * i));
        Answer(block.data(), block.size(), kAck);
        break;
    }
    case kCmdStatus: {
        const uint8_t flags = 0;
        Answer(&flags, 1, kAck);
        break;
    }
    case kCmdProgramFlash:
    case kCmdWriteEeprom:
        Answer(nullptr, 0, kNak);  // a dump is never written
        break;
    default:
        break;  // 'b' (goodbye) and anything else: no answer
    }
    return true;
}

}  // namespace lumvik
