#pragma once
// A virtual unit in this process, and the serial link to it, with no
// pseudo-terminal in between.
//
// InProcessUnit does between the line and the engine what sim::PtyUnit does:
// the client's line speed goes to the engine with every write, the answers
// collect in the client's receive queue, an incomplete frame is dropped after
// the line has been quiet for a while, and an unplug fault closes the line
// once the client has taken the last answer bytes (at the latest 2 s later).
// Unplug() and Replug() pull the cable and plug it in again (after a power
// cycle); a link open across the pull stays hung up until it is reopened.
//
// Time is virtual. The line has a clock that the link's Sleep advances and
// that a read coming up short advances by the time-out a real port waits for
// it (2 ms per byte + 1000 ms): nothing can arrive later in process, so the
// read returns at once. The clock is line time: what the same exchange would
// take on a real port, less the bytes' own transfer time.
//
// Single-threaded, like the device object it serves.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "link/serial_link.h"
#include "sim/unit_state.h"
#include "sim/virtual_unit.h"

namespace lumvik::test {

struct InProcessOptions {
    // An incomplete frame is dropped after the line has been quiet this long
    // (as sim::PtyOptions).
    std::chrono::milliseconds partialFrameTimeout{100};
};

class InProcessUnit {
public:
    explicit InProcessUnit(sim::UnitState state = sim::MakeLumvik(), InProcessOptions options = {});
    InProcessUnit(const InProcessUnit&) = delete;
    InProcessUnit& operator=(const InProcessUnit&) = delete;

    bool IsPlugged() const { return plugged_; }
    // Pulls the cable: what the client has not read is lost, an open link
    // hangs up and the port cannot be opened. A no-op when unplugged.
    void Unplug();
    // Unplugs if needed and plugs the unit in again after a power cycle.
    bool Replug();

    // Runs fn(sim::VirtualUnit&) and returns its result.
    template <class F>
    auto WithUnit(F&& fn)
    {
        return fn(unit_);
    }
    void SetFaults(sim::Faults faults) { unit_.SetFaults(std::move(faults)); }
    std::vector<sim::ReceivedCommand> Log() const { return unit_.Log(); }
    void ClearLog() { unit_.ClearLog(); }
    sim::UnitState StateCopy() const { return unit_.State(); }

    // Called with the letter of every command the unit takes, after it took
    // it (to act at a chosen point of an exchange).
    void OnCommand(std::function<void(char)> fn) { onCommand_ = std::move(fn); }

    // Line time since the unit was made, in milliseconds.
    int64_t NowMs() const { return nowMs_; }

private:
    friend class InProcessUnitLink;

    // The client's side of the line.
    void Feed(uint32_t clientBaud, const uint8_t* data, std::size_t n);
    std::size_t Take(uint8_t* dst, std::size_t n);
    void DropReceived();
    std::size_t Waiting() const { return received_.size(); }
    void Advance(int64_t ms);
    // Closes the line of a fired unplug fault once the client has read what
    // was sent, or its time is up.
    void SettleUnplug();

    sim::VirtualUnit unit_;
    InProcessOptions options_;
    bool plugged_ = true;
    uint64_t plugCount_ = 1;  // which plug-in an open link belongs to
    std::deque<uint8_t> received_;  // answer bytes the client has not read
    std::vector<uint8_t> answer_;
    bool closing_ = false;  // an unplug fault fired: nothing more reaches the unit
    int64_t closeAtMs_ = 0;
    int64_t lastInputMs_ = 0;
    int64_t nowMs_ = 0;
    std::function<void(char)> onCommand_;
};

// The client's end: a SerialLink over an InProcessUnit (which must outlive it).
class InProcessUnitLink : public SerialLink {
public:
    explicit InProcessUnitLink(InProcessUnit& unit, bool viaFtdi = false) : unit_(unit), viaFtdi_(viaFtdi) {}

    bool FindAndOpen(uint32_t baud) override;
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    bool ViaFtdi() const override { return viaFtdi_; }
    Status OpenError() const override { return openError_; }

    std::size_t Read(uint8_t* dst, std::size_t n) override;
    bool Write(const uint8_t* src, std::size_t n) override;
    bool Purge() override;
    bool Flush() override;
    std::size_t BytesWaiting() override;
    bool SetBaud(uint32_t baud) override;
    void Sleep(int ms) override;

    // The speed last applied to the line, in bit/s.
    uint32_t CurrentBaud() const { return baud_; }
    // The line's clock, in milliseconds.
    int64_t NowMs() const { return unit_.NowMs(); }

private:
    // Open, but the cable was pulled (or pulled and plugged in again) since.
    bool HungUp() const;

    InProcessUnit& unit_;
    bool viaFtdi_ = false;
    bool open_ = false;
    Status openError_ = Status::Ok;
    uint64_t plugCount_ = 0;
    uint32_t baud_ = 0;
};

}  // namespace lumvik::test
