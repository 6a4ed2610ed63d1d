/*
 * Runs the unit's end of a pseudo-terminal on one thread. Plug() and Replug() open a line with
 * OpenLine() and hand it to Start(), which publishes the descriptors and launches Run(). Run()
 * waits on the master and on a wake pipe, feeds what arrives to the unit and writes the answers
 * back. Unplug() sets the stop flag, writes to the pipe and joins the thread before it closes
 * anything. One mutex guards the unit, another the published line; no function here locks both at
 * once.
 */
#include "sim/pty_unit.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sim/line_speed.h"

namespace lumvik::sim {

namespace {

using Clock = std::chrono::steady_clock;

// Large blocks both ways: the reader takes whatever the client wrote in one
// call, the writer hands a whole answer to the pseudo-terminal at once.
constexpr std::size_t kReadBlock = 64 * 1024;

// How often a port held in exclusive mode is looked at for a client gone.
constexpr int kExclusiveCheckMs = 50;

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The cast drops the fraction, so 0.7 ms left gives 0; callers compare the clock again before they
// take the time as reached.
int MsUntil(Clock::time_point t)
{
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
    return ms > 0 ? static_cast<int>(ms) : 0;
}

}  // namespace

// A failed plug-in does not throw: the object then has no thread, IsPlugged() is false and
// LastError() tells why.
PtyUnit::PtyUnit(UnitState state, PtyOptions options)
    : unit_(std::move(state)), options_(options), lineSpeed_(options.lineSpeed)
{
    Plug();
}

PtyUnit::~PtyUnit() { Unplug(); }

std::string PtyUnit::SlavePath() const
{
    // Run() empties the path on its own thread when the unit asks to be unplugged, so this returns
    // a copy made under the lock.
    std::lock_guard lock(lineMutex_);
    return slavePath_;
}

bool PtyUnit::IsPlugged() const
{
    std::lock_guard lock(lineMutex_);
    return master_ >= 0;
}

std::string PtyUnit::LastError() const
{
    std::lock_guard lock(lineMutex_);
    return error_;
}

void PtyUnit::SetFaults(Faults faults)
{
    std::lock_guard lock(unitMutex_);
    unit_.SetFaults(std::move(faults));
}

std::vector<ReceivedCommand> PtyUnit::Log() const
{
    std::lock_guard lock(unitMutex_);
    return unit_.Log();
}

void PtyUnit::ClearLog()
{
    std::lock_guard lock(unitMutex_);
    unit_.ClearLog();
}

UnitState PtyUnit::StateCopy() const
{
    std::lock_guard lock(unitMutex_);
    return unit_.State();
}

bool PtyUnit::OpenLine(Line& line)
{
    auto fail = [&](const char* what) {
        // Saved first, because the closes below may change errno.
        const int err = errno;
        CloseFd(line.master);
        CloseFd(line.slave);
        std::lock_guard lock(lineMutex_);
        error_ = std::string(what) + ": " + std::strerror(err);
        return false;
    };

    line.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (line.master < 0)
        return fail("posix_openpt");
    if (grantpt(line.master) != 0 || unlockpt(line.master) != 0)
        return fail("grantpt/unlockpt");
    char name[128];
    if (ptsname_r(line.master, name, sizeof name) != 0)
        return fail("ptsname_r");
    line.path = name;
    // Our own slave descriptor: the line stays up while no client has it open.
    line.slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (line.slave < 0)
        return fail("open slave");
    termios tio{};
    if (tcgetattr(line.slave, &tio) != 0)
        return fail("tcgetattr");
    cfmakeraw(&tio);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    if (tcsetattr(line.slave, TCSANOW, &tio) != 0)
        return fail("tcsetattr");
    // With a non-blocking master a full line gives EAGAIN, and WriteAll() can wait where Unplug()
    // is able to wake it.
    if (fcntl(line.master, F_SETFL, fcntl(line.master, F_GETFL) | O_NONBLOCK) != 0)
        return fail("fcntl");
    return true;
}

bool PtyUnit::Plug()
{
    Line line;
    return OpenLine(line) && Start(line);
}

// Takes over the line's descriptors: closes them if the pipe fails, otherwise keeps them as
// members. An earlier thread must be joined by now, because assigning to a joinable std::thread
// ends the program.
bool PtyUnit::Start(Line& line)
{
    int wake[2];
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        const int err = errno;
        CloseFd(line.master);
        CloseFd(line.slave);
        std::lock_guard lock(lineMutex_);
        error_ = std::string("pipe2: ") + std::strerror(err);
        return false;
    }
    {
        std::lock_guard lock(unitMutex_);
        unit_.PowerCycle();
    }
    {
        std::lock_guard lock(lineMutex_);
        master_ = line.master;
        slaveKeep_ = line.slave;
        wakeRead_ = wake[0];
        wakeWrite_ = wake[1];
        slavePath_ = line.path;
        error_.clear();
    }
    // After a Replug() this is still true from Unplug(), and Run() would return at once.
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void PtyUnit::Unplug()
{
    // Set before the wake byte goes out, so that a thread woken by it sees the flag and leaves its
    // loop.
    stop_ = true;
    int wakeWrite;
    {
        std::lock_guard lock(lineMutex_);
        wakeWrite = wakeWrite_;
    }
    if (wakeWrite >= 0) {
        const uint8_t b = 1;
        [[maybe_unused]] ssize_t w = ::write(wakeWrite, &b, 1);
    }
    if (thread_.joinable())
        thread_.join();
    // Only after the join, since the thread uses these descriptors without the lock. If Run() has
    // closed them already, CloseFd() finds -1 and does nothing.
    CloseDescriptors();
    std::lock_guard lock(lineMutex_);
    CloseFd(wakeRead_);
    CloseFd(wakeWrite_);
}

bool PtyUnit::Replug()
{
    // The new line opens before the old one closes, so it gets another path,
    // as a unit plugged into another socket would.
    Line line;
    const bool opened = OpenLine(line);
    // Done even if OpenLine() failed, so a failed Replug() leaves the unit unplugged. The error
    // text survives, as only Start() clears it.
    Unplug();
    return opened && Start(line);
}

void PtyUnit::CloseDescriptors()
{
    std::lock_guard lock(lineMutex_);
    CloseFd(master_);
    CloseFd(slaveKeep_);
    slavePath_.clear();
}

bool PtyUnit::ClearStaleExclusive()
{
    int exclusive = 0;
    if (ioctl(slaveKeep_, TIOCGEXCL, &exclusive) != 0 || exclusive == 0)
        return false;
    // A client holds its lock for as long as it has the port open; the
    // kernel drops it when the client dies, but not the exclusive mode.
    if (::flock(slaveKeep_, LOCK_EX | LOCK_NB) != 0)
        return true;
    ioctl(slaveKeep_, TIOCNXCL);
    ::flock(slaveKeep_, LOCK_UN);
    return false;
}

uint32_t PtyUnit::QueryClientBaud() const { return ReadLineSpeed(master_); }

// True once `until` is reached, false when stopped first. With under a millisecond left it polls
// for 1 ms rather than 0, so the loop does not spin.
bool PtyUnit::SleepInterruptible(Clock::time_point until)
{
    while (!stop_) {
        const int ms = MsUntil(until);
        if (ms == 0 && Clock::now() >= until)
            return true;
        pollfd p{wakeRead_, POLLIN, 0};
        ::poll(&p, 1, std::max(ms, 1));
    }
    return false;
}

// Has no time limit: while the client reads nothing, the thread stays here until there is room,
// the line fails or Unplug() wakes it.
bool PtyUnit::WaitWritable()
{
    pollfd p[2] = {{master_, POLLOUT, 0}, {wakeRead_, POLLIN, 0}};
    while (!stop_) {
        int r = ::poll(p, 2, -1);
        if (r < 0 && errno != EINTR)
            return false;
        if (p[0].revents & (POLLERR | POLLNVAL))
            return false;
        if (p[0].revents & POLLOUT)
            return true;
    }
    return false;
}

bool PtyUnit::WriteAll(const uint8_t* data, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(master_, data + done, n - done);
        if (w > 0) {
            // A write may take only part: if 1500 of 4000 bytes go, the next call starts at offset
            // 1500.
            done += static_cast<std::size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && errno == EAGAIN) {
            if (!WaitWritable())
                return false;
            continue;
        }
        return false;
    }
    return true;
}

void PtyUnit::WaitUntilClientRead()
{
    // A client that never reads delays the unplugging by about two seconds at most.
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(2);
    // Bytes written to the master reach the slave's queue shortly after.
    SleepInterruptible(Clock::now() + std::chrono::milliseconds(20));
    while (!stop_ && Clock::now() < giveUp) {
        int waiting = 0;
        if (ioctl(slaveKeep_, FIONREAD, &waiting) != 0 || waiting == 0)
            return;
        SleepInterruptible(Clock::now() + std::chrono::milliseconds(2));
    }
}

void PtyUnit::Run()
{
    std::vector<uint8_t> in(kReadBlock);
    std::vector<uint8_t> out;
    out.reserve(2 * 4200);
    Clock::time_point lastInput = Clock::now();

    while (!stop_) {
        int timeout = -1;
        {
            std::lock_guard lock(unitMutex_);
            if (unit_.HasPartialFrame())
                timeout = MsUntil(lastInput + options_.partialFrameTimeout);
        }
        // While a client has the port in exclusive mode, look again now and
        // then whether it is still there.
        if (ClearStaleExclusive())
            timeout = timeout < 0 ? kExclusiveCheckMs : std::min(timeout, kExclusiveCheckMs);
        pollfd p[2] = {{master_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        const int r = ::poll(p, 2, timeout);
        if (stop_)
            break;
        if (r < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (p[1].revents & POLLIN) {
            uint8_t drain[64];
            // Emptied so that poll() does not report the pipe again; the read end is non-blocking,
            // which ends the loop.
            while (::read(wakeRead_, drain, sizeof drain) > 0) {
            }
        }
        if (r == 0) {
            std::lock_guard lock(unitMutex_);
            // The time is checked again because the exclusive check can cut the wait short: with a
            // 100 ms limit, poll() returns after 50 ms, the frame stays, and the next round waits
            // for the rest.
            if (unit_.HasPartialFrame() && Clock::now() >= lastInput + options_.partialFrameTimeout)
                unit_.DropPartialFrame();
            continue;
        }
        if (!(p[0].revents & POLLIN)) {
            if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
                // Cannot happen while we hold a slave descriptor; do not spin if it does.
                SleepInterruptible(Clock::now() + std::chrono::milliseconds(10));
            }
            continue;
        }
        const ssize_t n = ::read(master_, in.data(), in.size());
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0) {
            SleepInterruptible(Clock::now() + std::chrono::milliseconds(10));
            continue;
        }
        lastInput = Clock::now();
        const uint32_t baud = QueryClientBaud();
        bool unplug;
        {
            std::lock_guard lock(unitMutex_);
            unit_.SetClientBaud(baud);
            // Entries from this index on are new: with 3 before and 5 after, the callback gets
            // entries 3 and 4. The lock keeps ClearLog() from shifting them meanwhile. The
            // callback must therefore not call methods that take this lock, nor Unplug(), which
            // would join its own thread.
            const std::size_t known = unit_.Log().size();
            unit_.Feed(in.data(), static_cast<std::size_t>(n));
            if (onCommand_)
                for (std::size_t i = known; i < unit_.Log().size(); ++i)
                    onCommand_(unit_.Log()[i].letter);
            unit_.SwapOutput(out);
            unplug = unit_.TakeUnplugRequest();
        }
        if (!out.empty()) {
            if (!lineSpeed_) {
                WriteAll(out.data(), out.size());
            } else {
                // 10 bits per byte at the client's speed, in slices of about 5 ms.
                Clock::time_point t = Clock::now();
                std::size_t done = 0;
                while (done < out.size() && !stop_) {
                    uint32_t speed = QueryClientBaud();
                    if (speed == 0)
                        speed = 9600;
                    // At 9600 bit/s a slice is 4 bytes, about 4.2 ms; at 250000 it is 125 bytes, 5
                    // ms. Below 2000 the division gives 0, hence the minimum of one byte.
                    const std::size_t slice = std::min<std::size_t>(out.size() - done, std::max<uint32_t>(1, speed / 2000));
                    // Counted from the previous due time, not from now, so a late wake-up is made
                    // up by the next slices instead of adding up.
                    t += std::chrono::nanoseconds(static_cast<int64_t>(slice) * 10 * 1'000'000'000LL / speed);
                    if (!SleepInterruptible(t) || !WriteAll(out.data() + done, slice))
                        break;
                    done += slice;
                }
            }
        }
        if (unplug) {
            // Closing the master hangs the slave up, which discards what the
            // client has not read yet: let it take the last bytes first.
            if (!out.empty())
                WaitUntilClientRead();
            // The thread cannot join itself, so it closes only the line; the wake pipe and the
            // join are left to Unplug().
            CloseDescriptors();
            return;
        }
    }
}

}  // namespace lumvik::sim
