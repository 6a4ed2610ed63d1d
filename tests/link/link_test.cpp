// The serial link over a real pseudo-terminal, and port discovery.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <regex>
#include <sstream>

#include "link/port_discovery.h"
#include "link/tracing_link.h"
#include "link/posix_serial_port.h"

namespace lumvik {
namespace {

struct Pty {
    int master = -1;
    std::string slavePath;
    Pty()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        slavePath = ptsname(master);
    }
    ~Pty()
    {
        if (master >= 0)
            close(master);
    }
    void Send(const std::string& s) { ASSERT_EQ(write(master, s.data(), s.size()), static_cast<ssize_t>(s.size())); }
    std::string Receive(std::size_t n)
    {
        std::string out(n, '\0');
        std::size_t got = 0;
        while (got < n) {
            ssize_t r = read(master, out.data() + got, n - got);
            if (r <= 0)
                break;
            got += static_cast<std::size_t>(r);
        }
        out.resize(got);
        return out;
    }
};

TEST(SerialLink, ReadThatTimesOutReturnsWhatArrivedAndStaysOpen)
{
    Pty pty;
    PosixSerialPort link;
    ASSERT_TRUE(link.Open(pty.slavePath, 9600)) << StatusName(link.OpenError());
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(link.BufferSize(), 8192u);

    link.SetTimeouts({.readConstant = 100});  // keep the test short
    pty.Send("abc");
    uint8_t buf[16] = {};
    EXPECT_EQ(link.Read(buf, 10), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "abc");
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(link.Read(buf, 4), 0u);

    // A read returns as soon as its bytes are there.
    pty.Send("0123456789");
    for (int i = 0; i < 100 && link.BytesWaiting() < 10; ++i)
        usleep(2000);  // the pty hands bytes over asynchronously
    EXPECT_EQ(link.BytesWaiting(), 10u);
    EXPECT_EQ(link.Read(buf, 10), 10u);

    // Writes reach the other end unchanged (raw line, no CR/LF translation).
    const uint8_t frame[] = {0x2A, 0x64, 0x0D, 0x0A, 0x00, 0xFF};
    EXPECT_TRUE(link.Write(frame, sizeof frame));
    EXPECT_TRUE(link.Flush());
    EXPECT_EQ(pty.Receive(sizeof frame), std::string(reinterpret_cast<const char*>(frame), sizeof frame));

    // Purge drops what was waiting.
    pty.Send("stale");
    for (int i = 0; i < 100 && link.BytesWaiting() < 5; ++i)
        usleep(2000);
    ASSERT_EQ(link.BytesWaiting(), 5u);
    EXPECT_TRUE(link.Purge());
    EXPECT_EQ(link.BytesWaiting(), 0u);
}

TEST(SerialLink, LineSettingsSurviveSpeedChanges)
{
    Pty pty;
    PosixSerialPort link;
    ASSERT_TRUE(link.Open(pty.slavePath, 300));
    for (uint32_t speed : {9600u, 4800u, 250000u, 9600u}) {
        ASSERT_TRUE(link.SetBaud(speed)) << speed;
        EXPECT_EQ(link.CurrentBaud(), speed);
        termios tio{};
        // On Linux the master side reports the settings the client made.
        ASSERT_EQ(tcgetattr(pty.master, &tio), 0);
        EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_FALSE(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS));
        EXPECT_FALSE(tio.c_iflag & (IXON | IXOFF));
    }
}

TEST(SerialLink, ClosedLinkRefusesEverythingAndClosesTwiceHarmlessly)
{
    Pty pty;
    PosixSerialPort link;
    uint8_t b = 0;
    EXPECT_EQ(link.Read(&b, 1), 0u);
    EXPECT_FALSE(link.Write(&b, 1));
    EXPECT_FALSE(link.SetBaud(9600));
    EXPECT_FALSE(link.Flush());
    EXPECT_EQ(link.BytesWaiting(), 0u);
    ASSERT_TRUE(link.Open(pty.slavePath, 9600));
    link.Close();
    link.Close();
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(link.BufferSize(), 0u);  // the buffers are released
    // It can be opened again after closing.
    EXPECT_TRUE(link.Open(pty.slavePath, 9600));
}

TEST(SerialLink, OpenFailuresAndDiscovery)
{
    PosixSerialPort link;
    EXPECT_FALSE(link.Open("/dev/no-such-port", 300));
    EXPECT_EQ(link.OpenError(), Status::IoError);
    // The port and the system's reason are kept for the front end.
    const OpenFailure failure = link.LastOpenFailure();
    EXPECT_EQ(failure.path, "/dev/no-such-port");
    EXPECT_EQ(failure.errorNumber, ENOENT);
    EXPECT_EQ(OpenFailureReason(failure), "No such file or directory");

    // A search that finds no port tried none.
    link.SetPortLister([] { return std::vector<SerialPortEntry>{{"/dev/ttyS0", false, 0, 0}}; });
    EXPECT_FALSE(link.FindAndOpen(300));
    EXPECT_EQ(link.OpenError(), Status::NoUnit);
    EXPECT_TRUE(link.PortName().empty());
    EXPECT_TRUE(link.LastOpenFailure().path.empty());

    // The fixed port wins over the search; FindAndOpen on an open link neither
    // searches nor reopens.
    Pty pty;
    link.SetFixedPort(pty.slavePath, true);
    EXPECT_FALSE(link.Open("/dev/no-such-port", 300));
    ASSERT_TRUE(link.FindAndOpen(300));
    EXPECT_TRUE(link.ViaFtdi());
    EXPECT_TRUE(link.LastOpenFailure().path.empty()) << "an open that succeeds forgets the failure before it";
    link.SetFixedPort("/dev/no-such-port", false);
    EXPECT_TRUE(link.FindAndOpen(300));
    EXPECT_EQ(link.PortName(), pty.slavePath);
}

TEST(PortDiscovery, FirstIdentityWinsThenFtdiThenNothing)
{
    const SerialPortEntry other{"/dev/ttyUSB9", true, 0x1234, 0x5678};
    const SerialPortEntry ftdi1{"/dev/ttyUSB0", true, 0x0403, 0x6001};
    const SerialPortEntry ftdi2{"/dev/ttyUSB1", true, 0x0403, 0x6001};
    const SerialPortEntry unit1{"/dev/ttyACM3", true, 0x04D8, 0xFF16};
    const SerialPortEntry unit2{"/dev/ttyACM0", true, 0x04D8, 0xFF16};
    const SerialPortEntry noUsb{"/dev/ttyS0", false, 0x04D8, 0xFF16};

    struct Case {
        std::vector<SerialPortEntry> ports;
        std::string name;
        bool viaFtdi;
    } cases[] = {
        {{other, ftdi1, unit1, unit2}, "/dev/ttyACM3", false},
        {{ftdi2, ftdi1, other}, "/dev/ttyUSB1", true},
        {{other, noUsb}, "", false},
        {{}, "", false},
    };
    for (const Case& c : cases) {
        DiscoveredPort p = FindDevicePortIn(c.ports);
        EXPECT_EQ(p.portName, c.name);
        EXPECT_EQ(p.viaFtdi, c.viaFtdi);
    }
}

TEST(WireTrace, RecordsBothDirectionsWithTimeStamps)
{
    Pty pty;
    auto inner = std::make_unique<PosixSerialPort>();
    inner->SetFixedPort(pty.slavePath, false);
    char path[] = "/tmp/lumvik-trace-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        TracingLink link(std::move(inner), path);
        ASSERT_TRUE(link.FindAndOpen(9600));
        const uint8_t frame[] = {0x2A, 0x61};
        link.Write(frame, 2);
        pty.Send(std::string("\x01\x02\x06", 3));
        uint8_t buf[3];
        EXPECT_EQ(link.Read(buf, 3), 3u);
        link.Close();
    }
    FILE* f = fopen(path, "r");
    ASSERT_TRUE(f);
    char text[1024] = {};
    size_t n = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    unlink(path);
    std::string trace(text, n);
    EXPECT_NE(trace.find("> 2A 61\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("< 01 02 06\n"), std::string::npos) << trace;

    // Every transfer line starts with its milliseconds since the trace was
    // opened, three decimals in a field of ten, and they never go back.
    const std::regex transfer(R"(^ *([0-9]+\.[0-9]{3}) [<>]( [0-9A-F]{2})+$)");
    std::istringstream lines(trace);
    double previous = 0.0;
    int transfers = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with('#'))
            continue;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, transfer)) << line;
        EXPECT_EQ(line.find(' ', line.find_first_not_of(' ')), 10u) << line;
        const double ms = std::stod(m[1]);
        EXPECT_GE(ms, previous) << line;
        previous = ms;
        ++transfers;
    }
    EXPECT_EQ(transfers, 2);
}

// One program per port: a second open is refused as "in use" before it can
// send anything, the port is free again once the first closes, and closing
// gives the port back with the settings it was found with.
TEST(SerialLink, APortIsOpenedByOneHolderAndLeftAsFound)
{
    Pty pty;
    const int keep = open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY);  // the line stays up between opens
    ASSERT_GE(keep, 0);
    termios before{};
    ASSERT_EQ(tcgetattr(keep, &before), 0);

    PosixSerialPort first;
    ASSERT_TRUE(first.Open(pty.slavePath, 9600));
    PosixSerialPort second;
    EXPECT_FALSE(second.Open(pty.slavePath, 9600));
    EXPECT_EQ(second.OpenError(), Status::PortInUse);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(second.LastOpenFailure().path, pty.slavePath);
    EXPECT_EQ(OpenFailureReason(second.LastOpenFailure()), "port in use by another program");

    first.Close();
    termios after{};
    ASSERT_EQ(tcgetattr(keep, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));

    EXPECT_TRUE(second.Open(pty.slavePath, 9600)) << StatusName(second.OpenError());
    second.Close();
    close(keep);
}

// The terminal the program runs in is never taken for the unit's port.
TEST(SerialLink, TheProgramsOwnTerminalIsRefused)
{
    Pty pty;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A new session whose controlling terminal is the pty's slave.
        setsid();
        const int tty = open(pty.slavePath.c_str(), O_RDWR);
        if (tty < 0 || tcgetsid(tty) == -1)
            _exit(2);
        PosixSerialPort link;
        if (link.Open(pty.slavePath, 9600))
            _exit(1);
        _exit(OpenFailureReason(link.LastOpenFailure()) == "it is the terminal this program runs in" ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: the controlling terminal was opened, 2: the test set-up failed, 3: another reason was given";
}

}  // namespace
}  // namespace lumvik
