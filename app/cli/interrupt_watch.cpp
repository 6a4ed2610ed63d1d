/*
 * Blocks the termination signals in the constructing thread and lets one watcher thread collect
 * them with sigwait, so the reaction runs as ordinary code instead of inside a signal handler. Run
 * records the first signal, then either prints a notice during a write phase or requests the stop
 * and writes a byte to the wake pipe. The destructor ends that loop with SIGUSR2 and joins the
 * thread before it closes the pipe.
 */
#include "app/cli/interrupt_watch.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace lumvik {

namespace {

// SIGUSR2 only wakes the watcher when the program ends.
sigset_t WatchedSignals(bool withWakeUp)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    if (withWakeUp)
        sigaddset(&set, SIGUSR2);
    return set;
}

}  // namespace

InterruptWatch::InterruptWatch(std::FILE* err) : err_(err)
{
    ::signal(SIGPIPE, SIG_IGN);
    const sigset_t set = WatchedSignals(true);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        wake_[0] = wake_[1] = -1;
    watcher_ = std::thread([this] { Run(); });
}

InterruptWatch::~InterruptWatch()
{
    pthread_kill(watcher_.native_handle(), SIGUSR2);
    watcher_.join();
    for (int fd : wake_)
        if (fd >= 0)
            ::close(fd);
    const sigset_t set = WatchedSignals(true);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void InterruptWatch::SetWritePhase(bool active)
{
    if (active)
        wroteToUnit_ = true;
    writing_ = active;
}

void InterruptWatch::Run()
{
    const sigset_t set = WatchedSignals(true);
    for (;;) {
        int taken = 0;
        if (sigwait(&set, &taken) != 0)
            continue;
        if (taken == SIGUSR2)
            return;
        int none = 0;
        // The exchange succeeds only while signal_ is still 0, so SIGINT followed by SIGTERM
        // leaves 2 and an exit status of 130.
        signal_.compare_exchange_strong(none, taken);
        if (writing_) {
            std::fputs("lumvik-cli: finishing the write to the unit, please wait\n", err_);
            std::fflush(err_);
            continue;
        }
        stop_.request_stop();
        if (wake_[1] >= 0) {
            const char byte = 1;
            [[maybe_unused]] ssize_t n = ::write(wake_[1], &byte, 1);
        }
    }
}

}  // namespace lumvik
