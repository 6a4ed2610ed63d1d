/*
 * Stands in for the port with public fields a test sets and inspects. Write records the frame in
 * `writes` and then runs the responder, so an answer queued there is ready before Write returns.
 * Read, BytesWaiting and Purge all work on the one `incoming` queue. The transfer methods do not
 * look at `open`, so frames can be exchanged without opening the link first.
 */
#pragma once
// An in-memory serial link for protocol tests: answers are queued by the test
// (or by a responder called on every write), nothing waits: Sleep only adds
// to `sleptMs` and calls `onSleep`.

#include <deque>
#include <functional>
#include <vector>

#include "link/serial_link.h"

namespace lumvik::test {

class FakeLink : public SerialLink {
public:
    std::deque<uint8_t> incoming;
    std::vector<std::vector<uint8_t>> writes;
    std::function<void(FakeLink&, const std::vector<uint8_t>&)> responder;
    bool open = false;
    bool viaFtdi = false;
    // Affects only a closed link: FindAndOpen succeeds on an open one before it looks at this
    // flag.
    bool findFails = false;
    bool failWrites = false;
    uint32_t baud = 0;
    int purges = 0;
    int sleptMs = 0;
    std::function<void(FakeLink&, int ms)> onSleep;

    void Queue(std::initializer_list<uint8_t> bytes) { incoming.insert(incoming.end(), bytes); }
    void Queue(const std::vector<uint8_t>& bytes) { incoming.insert(incoming.end(), bytes.begin(), bytes.end()); }
    void QueueText(const std::string& s) { incoming.insert(incoming.end(), s.begin(), s.end()); }

    bool FindAndOpen(uint32_t b) override
    {
        // An open link keeps its speed: a second call with another baud returns true and leaves
        // `baud` as it was.
        if (open)
            return true;
        if (findFails)
            return false;
        open = true;
        baud = b;
        return true;
    }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    bool ViaFtdi() const override { return viaFtdi; }
    Status OpenError() const override { return findFails ? Status::NoUnit : Status::Ok; }
    std::size_t Read(uint8_t* dst, std::size_t n) override
    {
        std::size_t got = 0;
        // Stops early when the queue runs dry: with 3 bytes queued and n = 7 it returns 3 and
        // leaves the last 4 bytes of `dst` untouched.
        while (got < n && !incoming.empty()) {
            dst[got++] = incoming.front();
            incoming.pop_front();
        }
        return got;
    }
    bool Write(const uint8_t* src, std::size_t n) override
    {
        if (failWrites)
            return false;
        writes.emplace_back(src, src + n);
        // The responder's frame is a reference into `writes`, valid only until another write is
        // recorded.
        if (responder)
            responder(*this, writes.back());
        return true;
    }
    bool Purge() override
    {
        ++purges;
        // Answers queued before the code under test purges are lost; queue them from the responder
        // if the exchange starts with a purge.
        incoming.clear();
        return true;
    }
    bool Flush() override { return true; }
    std::size_t BytesWaiting() override { return incoming.size(); }
    bool SetBaud(uint32_t b) override
    {
        baud = b;
        return true;
    }
    void Sleep(int ms) override
    {
        sleptMs += ms;
        if (onSleep)
            onSleep(*this, ms);
    }
};

}  // namespace lumvik::test
