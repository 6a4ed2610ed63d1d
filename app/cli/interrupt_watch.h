#pragma once
// How lumvik-cli meets SIGINT, SIGTERM and SIGHUP: a watcher thread takes
// them (they are blocked in every other thread) and, before the first write
// to the unit, asks the operation to stop at its next block. During a write
// phase they only say "finishing the write to the unit, please wait": a write,
// once begun, runs to its end. SIGPIPE is ignored, so a closed output pipe is
// never a reason to stop writing to a unit. The process then exits with
// 128 + the first signal's number.

#include <atomic>
#include <cstdio>
#include <stop_token>
#include <thread>

namespace lumvik {

class InterruptWatch {
public:
    // Must be made before any other thread starts, so that they inherit the
    // blocked signals. `err` receives the notices.
    explicit InterruptWatch(std::FILE* err);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    std::stop_token token() const { return stop_.get_token(); }
    // A descriptor that becomes readable when a stop is requested, so a wait
    // for the user's answer can end too.
    int wakeDescriptor() const { return wake_[0]; }

    void SetWritePhase(bool active);
    bool wroteToUnit() const { return wroteToUnit_; }
    // 0, or the first signal taken.
    int signalNumber() const { return signal_; }
    // 128 + the signal's number, or `status` when no signal came.
    int ExitStatus(int status) const { return signal_ ? 128 + signal_ : status; }

private:
    void Run();

    std::FILE* err_;
    std::stop_source stop_;
    std::atomic<bool> writing_{false};
    std::atomic<bool> wroteToUnit_{false};
    std::atomic<int> signal_{0};
    int wake_[2] = {-1, -1};
    std::thread watcher_;
};

}  // namespace lumvik
