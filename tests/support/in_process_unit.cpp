#include "tests/support/in_process_unit.h"

#include <algorithm>

namespace lumvik::test {

namespace {

// What the serial port waits for a read of n bytes before it gives up.
int64_t ReadTimeoutMs(std::size_t n) { return 2 * static_cast<int64_t>(n) + 1000; }

// How long the pseudo-terminal runner lets the client read the last answer
// bytes after an unplug fault before it closes the line anyway.
constexpr int64_t kUnplugDrainMs = 2000;

}  // namespace

InProcessUnit::InProcessUnit(sim::UnitState state, InProcessOptions options)
    : unit_(std::move(state)), options_(options)
{
    unit_.PowerCycle();  // as the pseudo-terminal runner does at every plug-in
}

void InProcessUnit::Unplug()
{
    plugged_ = false;
    closing_ = false;
    received_.clear();
}

bool InProcessUnit::Replug()
{
    Unplug();
    unit_.PowerCycle();
    plugged_ = true;
    ++plugCount_;
    lastInputMs_ = nowMs_;
    return true;
}

void InProcessUnit::Feed(uint32_t clientBaud, const uint8_t* data, std::size_t n)
{
    unit_.SetClientBaud(clientBaud);
    const std::size_t known = unit_.Log().size();
    unit_.Feed(data, n);
    if (onCommand_) {
        const auto& log = unit_.Log();
        for (std::size_t i = known; i < log.size(); ++i)
            onCommand_(log[i].letter);
    }
    lastInputMs_ = nowMs_;
    unit_.SwapOutput(answer_);
    received_.insert(received_.end(), answer_.begin(), answer_.end());
    if (unit_.TakeUnplugRequest()) {
        closing_ = true;
        closeAtMs_ = nowMs_ + kUnplugDrainMs;
        SettleUnplug();
    }
}

std::size_t InProcessUnit::Take(uint8_t* dst, std::size_t n)
{
    const std::size_t got = std::min(n, received_.size());
    std::copy_n(received_.begin(), got, dst);
    received_.erase(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(got));
    SettleUnplug();
    return got;
}

void InProcessUnit::DropReceived()
{
    received_.clear();
    SettleUnplug();
}

void InProcessUnit::Advance(int64_t ms)
{
    nowMs_ += ms;
    if (unit_.HasPartialFrame() && nowMs_ - lastInputMs_ >= options_.partialFrameTimeout.count())
        unit_.DropPartialFrame();
    SettleUnplug();
}

void InProcessUnit::SettleUnplug()
{
    if (closing_ && (received_.empty() || nowMs_ >= closeAtMs_))
        Unplug();
}

bool InProcessUnitLink::HungUp() const { return !unit_.plugged_ || plugCount_ != unit_.plugCount_; }

bool InProcessUnitLink::FindAndOpen(uint32_t baud)
{
    openError_ = Status::Ok;
    if (open_)
        return true;
    if (!unit_.plugged_) {
        openError_ = Status::IoError;  // the port's path is gone: the serial port cannot open it
        return false;
    }
    open_ = true;
    plugCount_ = unit_.plugCount_;
    baud_ = baud;
    return true;
}

std::size_t InProcessUnitLink::Read(uint8_t* dst, std::size_t n)
{
    if (!open_ || n == 0 || HungUp())
        return 0;
    n = std::min(n, kLinkBufferSize);
    const std::size_t got = unit_.Take(dst, n);
    // A hang-up ends a read at once; otherwise the port would have waited.
    if (got < n && !HungUp())
        unit_.Advance(ReadTimeoutMs(n));
    return got;
}

bool InProcessUnitLink::Write(const uint8_t* src, std::size_t n)
{
    if (!open_ || HungUp())
        return false;
    n = std::min(n, kLinkBufferSize);
    // While a fired unplug waits for the client to read, the line still takes
    // bytes, but nothing reaches the unit any more.
    if (!unit_.closing_)
        unit_.Feed(baud_, src, n);
    return true;
}

bool InProcessUnitLink::Purge()
{
    if (!open_ || HungUp())
        return false;
    unit_.DropReceived();
    return true;
}

bool InProcessUnitLink::Flush() { return open_ && !HungUp(); }

std::size_t InProcessUnitLink::BytesWaiting()
{
    if (!open_ || HungUp())
        return 0;
    return unit_.Waiting();
}

bool InProcessUnitLink::SetBaud(uint32_t baud)
{
    if (!open_ || HungUp())
        return false;
    baud_ = baud;
    return true;
}

void InProcessUnitLink::Sleep(int ms)
{
    if (ms > 0)
        unit_.Advance(ms);
}

}  // namespace lumvik::test
