#include "link/posix_serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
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
    default: return 0;
    }
}

int RemainingMs(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

PosixSerialPort::PosixSerialPort() : lister_(ListSystemSerialPorts) {}

PosixSerialPort::~PosixSerialPort() { Close(); }

void PosixSerialPort::SetFixedPort(const std::string& path, bool viaFtdiFlag)
{
    fixedPort_ = DiscoveredPort{path, viaFtdiFlag};
}

void PosixSerialPort::ClearFixedPort() { fixedPort_.reset(); }

void PosixSerialPort::SetPortLister(PortLister lister) { lister_ = std::move(lister); }

bool PosixSerialPort::FindDevicePort()
{
    viaFtdi_ = false;
    DiscoveredPort found = fixedPort_ ? *fixedPort_ : FindDevicePortIn(lister_ ? lister_() : std::vector<SerialPortEntry>{});
    portName_ = found.portName;
    viaFtdi_ = found.viaFtdi;
    return !portName_.empty();
}

bool PosixSerialPort::FindAndOpen(uint32_t baud)
{
    openError_ = Status::Ok;
    if (isOpen_)
        return true;
    openFailure_ = {};
    if (!FindDevicePort()) {
        openError_ = Status::NoUnit;
        return false;
    }
    return Open(portName_, baud);
}

bool PosixSerialPort::OpenFailed(const std::string& port, Status status, int error)
{
    openError_ = status;
    openFailure_ = {port, error, status};
    return false;
}

bool PosixSerialPort::Open(const std::string& port, uint32_t baud)
{
    openFailure_ = {};
    int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // EBUSY: another program holds the port exclusively.
        return OpenFailed(port, errno == EBUSY ? Status::PortInUse : Status::IoError, errno);
    }
    // Closes the descriptor and records the failure with the errno of the
    // call that failed (taken before close() can change it).
    const auto fail = [&](Status status, int error) {
        ::close(fd);
        fd_ = -1;
        return OpenFailed(port, status, error);
    };
    // The terminal this program was started from is never taken for the unit.
    if (isatty(fd) && tcgetsid(fd) != -1)
        return fail(Status::IoError, 0);
    // One program per port: a lock the kernel drops when its holder dies
    // (root included), taken before a byte is sent.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        return fail(error == EWOULDBLOCK ? Status::PortInUse : Status::IoError, error);
    }
    // Exclusive use of the port; a device that refuses exclusivity still serves.
    ioctl(fd, TIOCEXCL);

    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return fail(Status::IoError, errno);
    // Given back on closing, so the port is left as it was found.
    foundSettings_ = tio;
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    // With VMIN 1 a non-blocking read says EAGAIN when nothing is there, so
    // that a read of 0 bytes means the line hung up (the unit went away).
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &tio) != 0)
        return fail(Status::IoError, errno);
    fd_ = fd;
    lineSettings_ = tio;
    errno = 0;
    if (!ApplySpeed(baud))
        return fail(Status::IoError, errno != 0 ? errno : EIO);
    // Raise DTR and RTS. A device without modem lines (a pseudo-terminal)
    // refuses this; that is not a failure.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIS, &lines);

    timeouts_ = LinkTimeouts{};
    rxBuffer_ = std::make_unique<uint8_t[]>(kLinkBufferSize);
    txBuffer_ = std::make_unique<uint8_t[]>(kLinkBufferSize);
    bufferSize_ = kLinkBufferSize;
    portName_ = port;
    isOpen_ = true;
    openError_ = Status::Ok;
    return true;
}

void PosixSerialPort::Close()
{
    if (!isOpen_)
        return;
    rxBuffer_.reset();
    txBuffer_.reset();
    bufferSize_ = 0;
    tcsetattr(fd_, TCSANOW, &foundSettings_);
    ioctl(fd_, TIOCNXCL);
    ::close(fd_);  // also drops the lock
    fd_ = -1;
    isOpen_ = false;
}

bool PosixSerialPort::ApplySpeed(uint32_t baud)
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
        if (tcsetattr(fd_, TCSANOW, &tio) != 0 || !SetCustomBaud(fd_, baud))
            return false;
    }
    baud_ = baud;
    return true;
}

bool PosixSerialPort::SetBaud(uint32_t baud)
{
    if (!isOpen_)
        return false;
    return ApplySpeed(baud);
}

void PosixSerialPort::SetTimeScale(double scale)
{
    timeScale_ = scale > 0.0 ? scale : 1.0;
}

void PosixSerialPort::Sleep(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms * timeScale_));
}

std::chrono::milliseconds PosixSerialPort::Timeout(uint32_t multiplier, std::size_t bytes, uint32_t constant) const
{
    const double ms = (static_cast<double>(multiplier) * static_cast<double>(bytes) + constant) * timeScale_;
    return std::chrono::milliseconds(static_cast<int64_t>(ms + 0.5));
}

bool PosixSerialPort::SetTimeouts(const LinkTimeouts& timeouts)
{
    if (!isOpen_)
        return false;
    timeouts_ = timeouts;
    return true;
}

std::size_t PosixSerialPort::Read(uint8_t* dst, std::size_t n)
{
    if (!isOpen_ || n == 0)
        return 0;
    if (n > bufferSize_)
        n = bufferSize_;
    const auto deadline = Clock::now() + Timeout(timeouts_.readMultiplier, n, timeouts_.readConstant);
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::read(fd_, rxBuffer_.get() + got, n - got);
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
        if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN))
            break;
    }
    std::memcpy(dst, rxBuffer_.get(), got);
    return got;
}

bool PosixSerialPort::Write(const uint8_t* src, std::size_t n)
{
    if (!isOpen_)
        return false;
    if (n > bufferSize_)
        n = bufferSize_;
    std::memcpy(txBuffer_.get(), src, n);
    const auto deadline = Clock::now() + Timeout(timeouts_.writeMultiplier, n, timeouts_.writeConstant);
    std::size_t done = 0;
    while (done < n) {
        ssize_t w = ::write(fd_, txBuffer_.get() + done, n - done);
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
        if (pr <= 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
            return false;
    }
    return true;
}

bool PosixSerialPort::Purge()
{
    if (!isOpen_)
        return false;
    return tcflush(fd_, TCIOFLUSH) == 0;
}

bool PosixSerialPort::Flush()
{
    if (!isOpen_)
        return false;
    // Wait for the output queue to drain, bounded like a write, so that a
    // vanished unit cannot hold the caller.
    int queued = 0;
    if (ioctl(fd_, TIOCOUTQ, &queued) != 0)
        return false;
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

std::size_t PosixSerialPort::BytesWaiting()
{
    if (!isOpen_)
        return 0;
    int waiting = 0;
    if (ioctl(fd_, FIONREAD, &waiting) != 0 || waiting < 0)
        return 0;
    return static_cast<std::size_t>(waiting);
}

}  // namespace lumvik
