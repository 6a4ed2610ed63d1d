/*
 * Drives a serial line through a non-blocking descriptor, so that waiting happens in poll or in
 * short sleeps against a deadline and not inside read or write. FindAndOpen puts the port search
 * in front of Open, which sets up the line and marks the port open only as its last step. The
 * transfer, queue, speed and time-out calls give up at once while the port is closed. Read, Write
 * and Flush take their deadlines from Timeout, which applies the time scale, and measure them on
 * the steady clock, so a change of the system time does not disturb them.
 */
#include "link/vhcom.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace lumvik {

namespace {

using Clock = std::chrono::steady_clock;

speed_t SpeedConstant(uint32_t baud)
{
    switch (baud) {
    case 300: return B300;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    // Zero tells ApplySpeed that the speed has no constant and must be set as a custom one.
    default: return 0;
    }
}

int RemainingMs(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped because poll takes a negative time-out as "wait for ever". Less than a whole
    // millisecond left counts as 0, which the callers treat as expired.
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

VHcom::VHcom() : lister_(ListSystemSerialPorts) {}

VHcom::~VHcom() { Close(); }

void VHcom::SetFixedPort(const std::string& path, bool viaFtdiFlag)
{
    fixedPort_ = DiscoveredPort{path, viaFtdiFlag};
}

void VHcom::ClearFixedPort() { fixedPort_.reset(); }

void VHcom::SetPortLister(PortLister lister) { lister_ = std::move(lister); }

bool VHcom::FindDevicePort()
{
    viaFtdi = false;
    // A fixed port skips the search altogether, and an unset lister counts as a system without
    // ports.
    DiscoveredPort found = fixedPort_ ? *fixedPort_ : FindDevicePortIn(lister_ ? lister_() : std::vector<SerialPortEntry>{});
    portName = found.portName;
    viaFtdi = found.viaFtdi;
    return !portName.empty();
}

bool VHcom::FindAndOpen(uint32_t baud)
{
    openError = 0;
    // A port that is already open is kept as it is, and `baud` is not applied to it; SetBaud does
    // that.
    if (isOpen)
        return true;
    if (!FindDevicePort()) {
        openError = -1;
        return false;
    }
    return Open(portName, baud);
}

// On failure openError tells the step: -2 for opening the path, -4 for reading the line settings,
// -5 for applying them or the speed. Each failing step after the open closes the descriptor
// itself, because Close does nothing until isOpen is set.
bool VHcom::Open(const std::string& port, uint32_t baud)
{
    // O_NOCTTY keeps the port from becoming the program's controlling terminal. O_NONBLOCK keeps
    // the open from waiting for a carrier and lets Read and Write bound their own waits.
    int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        openError = -2;
        return false;
    }
    // Exclusive use of the port; a device that refuses exclusivity still serves.
    ioctl(fd, TIOCEXCL);

    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        openError = -4;
        return false;
    }
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    // With VMIN 1 a non-blocking read says EAGAIN when nothing is there, so
    // that a read of 0 bytes means the line hung up (the unit went away).
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::close(fd);
        openError = -5;
        return false;
    }
    // ApplySpeed works on these two members, so they must be set before it is called.
    fd_ = fd;
    lineSettings_ = tio;
    if (!ApplySpeed(baud)) {
        ::close(fd);
        fd_ = -1;
        openError = -5;
        return false;
    }
    // Raise DTR and RTS. A device without modem lines (a pseudo-terminal)
    // refuses this; that is not a failure.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIS, &lines);

    // Each opening returns to the default time-outs, so values given to SetTimeouts must be set
    // again after reopening.
    timeouts_ = LinkTimeouts{};
    rxBuffer = std::make_unique<uint8_t[]>(kLinkBufferSize);
    txBuffer = std::make_unique<uint8_t[]>(kLinkBufferSize);
    rxBufferSize = txBufferSize = kLinkBufferSize;
    portName = port;
    isOpen = true;
    openError = 0;
    return true;
}

void VHcom::Close()
{
    // Makes a repeated call do nothing, so the destructor can call Close whatever the state.
    if (!isOpen)
        return;
    rxBuffer.reset();
    txBuffer.reset();
    rxBufferSize = txBufferSize = 0;
    ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
    isOpen = false;
}

bool VHcom::ApplySpeed(uint32_t baud)
{
    termios tio = lineSettings_;
    speed_t constant = SpeedConstant(baud);
    if (constant != 0) {
        cfsetispeed(&tio, constant);
        cfsetospeed(&tio, constant);
        if (tcsetattr(fd_, TCSANOW, &tio) != 0)
            return false;
        lineSettings_ = tio;
    } else {
        // The raw settings go in first and the custom speed on top of them. lineSettings_ keeps
        // its earlier speed here, as termios has no constant for this one.
        if (tcsetattr(fd_, TCSANOW, &tio) != 0 || !SetCustomBaud(fd_, baud))
            return false;
    }
    // Recorded only once the driver took the speed, so a refused change leaves the old value.
    baud_ = baud;
    return true;
}

bool VHcom::SetBaud(uint32_t baud)
{
    if (!isOpen)
        return false;
    return ApplySpeed(baud);
}

void VHcom::SetTimeScale(double scale)
{
    // Zero, negative and NaN scales all fail the comparison and fall back to 1.0.
    timeScale_ = scale > 0.0 ? scale : 1.0;
}

void VHcom::Sleep(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms * timeScale_));
}

std::chrono::milliseconds VHcom::Timeout(uint32_t multiplier, std::size_t bytes, uint32_t constant) const
{
    // Worked out in double, so that a large count cannot wrap 32 bits, and rounded to the nearest
    // millisecond. With 2 ms per byte and a constant of 1000, 100 bytes give 1200 ms, or 120 ms at
    // a scale of 0.1.
    const double ms = (static_cast<double>(multiplier) * static_cast<double>(bytes) + constant) * timeScale_;
    return std::chrono::milliseconds(static_cast<int64_t>(ms + 0.5));
}

bool VHcom::SetTimeouts(uint32_t readInterval, uint32_t readMultiplier, uint32_t readConstant,
                        uint32_t writeMultiplier, uint32_t writeConstant)
{
    if (!isOpen)
        return false;
    timeouts_ = {readInterval, readMultiplier, readConstant, writeMultiplier, writeConstant};
    return true;
}

std::size_t VHcom::Read(uint8_t* dst, std::size_t n)
{
    if (!isOpen || n == 0)
        return 0;
    if (n > rxBufferSize)
        n = rxBufferSize;
    // One deadline covers the whole transfer; bytes that trickle in do not extend it.
    const auto deadline = Clock::now() + Timeout(timeouts_.readMultiplier, n, timeouts_.readConstant);
    std::size_t got = 0;
    while (got < n) {
        // Reading comes before waiting, so bytes already queued are taken without a poll. Only
        // EAGAIN leads on to the wait below.
        ssize_t r = ::read(fd_, rxBuffer.get() + got, n - got);
        if (r > 0) {
            got += static_cast<std::size_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0 || (r < 0 && errno != EAGAIN))
            break;  // hang-up or line failure: the unit is gone
        int left = RemainingMs(deadline);
        if (left == 0)
            break;
        pollfd p{fd_, POLLIN, 0};
        int pr = ::poll(&p, 1, left);
        if (pr < 0 && errno == EINTR)
            continue;
        if (pr <= 0)
            break;
        // A hang-up with input still pending goes round again, so the last bytes are collected
        // before the loop ends.
        if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN))
            break;
    }
    // Whatever arrived is handed over, also after a time-out or hang-up. The caller sees a failure
    // only as a count below `n`.
    std::memcpy(dst, rxBuffer.get(), got);
    return got;
}

bool VHcom::Write(const uint8_t* src, std::size_t n)
{
    if (!isOpen)
        return false;
    if (n > txBufferSize)
        n = txBufferSize;
    std::memcpy(txBuffer.get(), src, n);
    const auto deadline = Clock::now() + Timeout(timeouts_.writeMultiplier, n, timeouts_.writeConstant);
    std::size_t done = 0;
    while (done < n) {
        ssize_t w = ::write(fd_, txBuffer.get() + done, n - done);
        if (w > 0) {
            done += static_cast<std::size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && errno != EAGAIN)
            return false;
        int left = RemainingMs(deadline);
        if (left == 0)
            return false;
        pollfd p{fd_, POLLOUT, 0};
        int pr = ::poll(&p, 1, left);
        // Unlike in Read, a hang-up ends the transfer at once, since nobody is left to take the
        // rest.
        if (pr <= 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
            return false;
    }
    return true;
}

bool VHcom::Purge()
{
    if (!isOpen)
        return false;
    return tcflush(fd_, TCIOFLUSH) == 0;
}

bool VHcom::Flush()
{
    if (!isOpen)
        return false;
    // Wait for the output queue to drain, bounded like a write, so that a
    // vanished unit cannot hold the caller.
    int queued = 0;
    if (ioctl(fd_, TIOCOUTQ, &queued) != 0)
        return false;
    // The deadline rests on the bytes queued at the start; the loop then looks at the queue about
    // every millisecond.
    const auto deadline =
        Clock::now() + Timeout(timeouts_.writeMultiplier, static_cast<std::size_t>(queued), timeouts_.writeConstant);
    while (queued > 0) {
        if (Clock::now() >= deadline)
            return false;
        usleep(1000);
        if (ioctl(fd_, TIOCOUTQ, &queued) != 0)
            return false;
    }
    return true;
}

std::size_t VHcom::BytesWaiting()
{
    if (!isOpen)
        return 0;
    int waiting = 0;
    if (ioctl(fd_, FIONREAD, &waiting) != 0 || waiting < 0)
        return 0;
    return static_cast<std::size_t>(waiting);
}

}  // namespace lumvik
