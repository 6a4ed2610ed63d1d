// The virtual unit over a real pseudo-terminal, driven by plain termios
// client code, and the lumvik-sim program end to end.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "sim/pty_unit.h"
#include "sim/dump_file.h"
#include "sim/state_files.h"
#include "tests/sim/custom_speed.h"
#include "tests/sim/frames.h"
#include "tests/support/sim_process.h"

namespace lumvik::sim {
namespace {

using namespace test;
using Clock = std::chrono::steady_clock;

// Guards against a hanging test only; nothing here measures time.
constexpr auto kGuard = std::chrono::seconds(10);

// The condition is tested before the clock, so one that already holds succeeds without a pause.
// Use this for effects that the unit's side brings about on its own and that no answer announces.
template <class Pred>
bool WaitFor(Pred pred)
{
    const auto giveUp = Clock::now() + kGuard;
    while (!pred()) {
        if (Clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Fewer bytes than asked for can mean a hang-up or the guard time running out; lineEnded is set
// only for the hang-up.
struct ReadResult {
    Bytes bytes;
    bool lineEnded = false;  // hang-up: end of file or an error
};

// Owns its descriptor and closes it at the end of the scope, which the session tests rely on.
// Copying is ruled out because two owners would close the same descriptor.
class Client {
public:
    explicit Client(const std::string& path, uint32_t baud = 9600)
    {
        // Non-blocking mode lets Read watch its deadline instead of hanging in the kernel.
        // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal.
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0)
            return;
        termios tio{};
        tcgetattr(fd_, &tio);
        // Raw mode stops echo and line-end translation, which would alter binary frames. The speed
        // is set last, because tcsetattr writes back the whole structure, including the speed read
        // before.
        cfmakeraw(&tio);
        tcsetattr(fd_, TCSANOW, &tio);
        SetLineSpeed(fd_, baud);
    }
    ~Client()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    bool SetSpeed(uint32_t baud) { return SetLineSpeed(fd_, baud); }

    // One call must take the whole frame; a partial write counts as a failure and is not
    // continued.
    bool Write(const Bytes& b) { return ::write(fd_, b.data(), b.size()) == static_cast<ssize_t>(b.size()); }
    bool Write(const std::string& s) { return Write(Bytes(s.begin(), s.end())); }

    // Reads until n bytes arrived or the line ended.
    ReadResult Read(std::size_t n)
    {
        ReadResult r;
        const auto giveUp = Clock::now() + kGuard;
        while (r.bytes.size() < n && Clock::now() < giveUp) {
            uint8_t buf[8192];
            // Asking for no more than the missing bytes leaves whatever follows in the line for
            // the next Read, so a test can take one answer at a time.
            const ssize_t got = ::read(fd_, buf, std::min(sizeof buf, n - r.bytes.size()));
            if (got > 0) {
                r.bytes.insert(r.bytes.end(), buf, buf + got);
                continue;
            }
            // EAGAIN only means that nothing has arrived yet. An end of file or another error
            // means the other side of the line is gone.
            if (got == 0 || errno != EAGAIN) {
                r.lineEnded = true;
                break;
            }
            // Waiting at most 100 ms at a time brings the loop back to its deadline even if no
            // byte comes.
            pollfd p{fd_, POLLIN, 0};
            ::poll(&p, 1, 100);
        }
        return r;
    }

private:
    int fd_ = -1;
};

// The pattern repeats every 256 bytes, and the block number shifts it by one in each following
// 4096-byte block: flash[1] is 31 and flash[4097] is 32. A read served from the neighbouring block
// therefore shows up.
UnitState PatternedBigLumvik()
{
    UnitState s = MakeLumvik(1, 5, kIdent4Flash128);
    for (std::size_t i = 0; i < s.flash.size(); ++i)
        s.flash[i] = static_cast<uint8_t>(i * 31 + (i >> 12));
    return s;
}

// A read answer is the memory itself followed by one acknowledge byte, so 4096 bytes asked for
// make 4097 to read. The range must lie inside the flash.
Bytes Expected(const UnitState& s, uint32_t address, uint32_t length)
{
    Bytes b(s.flash.begin() + address, s.flash.begin() + address + length);
    b.push_back(kAck);
    return b;
}

TEST(PtyUnitLine, ServesFramesOverThePseudoTerminal)
{
    // Pacing the line may change when bytes arrive but not which ones, so both settings must pass
    // the same exchange.
    for (bool paced : {false, true}) {
        PtyUnit unit(PatternedBigLumvik(), {.lineSpeed = paced});
        ASSERT_TRUE(unit.IsPlugged()) << unit.LastError();
        Client client(unit.SlavePath(), 230400);
        ASSERT_TRUE(client.IsOpen());
        // This copy is taken before the write below, so it describes the memory that the read
        // answer has to show.
        const UnitState s = unit.StateCopy();

        ASSERT_TRUE(client.Write(Raw('a')));
        EXPECT_EQ(client.Read(7).bytes, Concat(Bytes(s.ident.begin(), s.ident.end()), {kAck})) << paced;
        ASSERT_TRUE(client.Write(ReadFrame(0x123456, 4096)));
        EXPECT_EQ(client.Read(4097).bytes, Expected(s, 0x123456, 4096)) << paced;
        ASSERT_TRUE(client.Write(ProgramFrame(0x40, Bytes{9, 8, 7})));
        EXPECT_EQ(client.Read(1).bytes, Bytes{kAck});
        // The acknowledge was read first, so the unit has handled the frame by now. The data
        // starts at 0x40, which puts its second byte, 8, at 0x41.
        EXPECT_EQ(unit.StateCopy().flash[0x41], 8);
        EXPECT_EQ(LettersOf(unit.Log()), "aed");
    }
}

TEST(PtyUnitLine, LineStaysUpBetweenClientSessions)
{
    PtyUnit unit(PatternedBigLumvik());
    for (int session = 0; session < 3; ++session) {
        Client client(unit.SlavePath());
        ASSERT_TRUE(client.Write(ReadFrame(session * 100, 100)));
        EXPECT_EQ(client.Read(101).bytes, Expected(unit.StateCopy(), session * 100, 100)) << session;
        // Nothing is read after this request, so the client may close before the unit gets to it.
        // That is why the log is polled at the end instead of being compared at once.
        ASSERT_TRUE(client.Write(Raw('b')));
    }
    EXPECT_TRUE(WaitFor([&] { return LettersOf(unit.Log()) == "ebebeb"; })) << LettersOf(unit.Log());
}

TEST(PtyUnitLine, AClientThatDiesLeavesThePortOpenToTheNext)
{
    PtyUnit unit(PatternedBigLumvik());
    // Opened first: the exclusive mode below keeps out every later client
    // but root's.
    Client next(unit.SlavePath());
    ASSERT_TRUE(next.IsOpen());
    // The exclusive mode belongs to the terminal and not to one descriptor, so it can be queried
    // through the client that was opened earlier.
    const auto exclusive = [&] {
        int on = 0;
        return ::ioctl(next.fd(), TIOCGEXCL, &on) == 0 && on != 0;
    };
    // The port held as the tool holds it: its lock, then exclusive mode.
    const int held = ::open(unit.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(::ioctl(held, TIOCEXCL), 0);

    // While its holder lives the mode stays, across two exchanges (the
    // runner looks between them).
    for (int exchange = 0; exchange < 2; ++exchange) {
        ASSERT_TRUE(next.Write(ReadFrame(0, 100)));
        EXPECT_EQ(next.Read(101).bytes, Expected(unit.StateCopy(), 0, 100));
    }
    EXPECT_TRUE(exclusive());
    // A killed holder's descriptor is closed by the kernel, which drops the
    // lock but not the mode.
    ::close(held);
    // The test itself never clears the mode. It has to go by itself once the holder's lock is
    // gone, and that may take a moment.
    EXPECT_TRUE(WaitFor([&] { return !exclusive(); }));
}

TEST(PtyUnitLine, UnitLearnsTheClientsLineSpeed)
{
    PtyUnit unit(*MakeSample("navimotra-ftdi4800"));
    Client client(unit.SlavePath(), 9600);
    ASSERT_TRUE(client.Write(Hex('A')));
    // A request sent at the wrong speed gets no answer to wait for, so its log entry is the only
    // sign that it arrived.
    ASSERT_TRUE(WaitFor([&] { return unit.Log().size() == 1; }));
    EXPECT_EQ(unit.Log()[0].clientBaud, 9600u);
    EXPECT_EQ(unit.Log()[0].ignored, Ignored::WrongSpeed);

    ASSERT_TRUE(client.SetSpeed(4800));
    ASSERT_TRUE(client.Write(Hex('A')));
    EXPECT_EQ(AsText(client.Read(2).bytes), "00");
    // Raised to 250000, a speed without a B-constant.
    ASSERT_TRUE(client.Write(Hex('C', "01")));
    // The client must not follow before the unit has switched, or the next request could meet a
    // unit still at the old speed and be ignored.
    ASSERT_TRUE(WaitFor([&] { return unit.StateCopy().unitBaud == 250000; }));
    ASSERT_TRUE(client.SetSpeed(250000));
    ASSERT_TRUE(client.Write(Hex('B')));
    // The answer is 36 hex digits, two for each of 18 bytes. Reading it first also ensures that
    // the log entry checked next belongs to this request.
    EXPECT_EQ(client.Read(36).bytes.size(), 36u);
    EXPECT_EQ(unit.Log().back().clientBaud, 250000u);
}

TEST(PtyUnitLine, UnplugEndsTheClientsLineAndReplugGivesANewOne)
{
    PtyUnit unit(PatternedBigLumvik());
    const std::string firstPath = unit.SlavePath();
    Client first(firstPath);
    ASSERT_TRUE(first.Write(ProgramFrame(0x10, Bytes{0x5A})));
    ASSERT_EQ(first.Read(1).bytes, Bytes{kAck});

    unit.Unplug();
    EXPECT_FALSE(unit.IsPlugged());
    EXPECT_EQ(unit.SlavePath(), "");
    // Both directions must report the loss: the read ends without a byte, and the write fails.
    const ReadResult r = first.Read(7);
    EXPECT_TRUE(r.lineEnded);
    EXPECT_TRUE(r.bytes.empty());
    EXPECT_FALSE(first.Write(Raw('a')));

    ASSERT_TRUE(unit.Replug()) << unit.LastError();
    // The old client still holds its end open, so the kernel cannot hand the same terminal number
    // out again.
    EXPECT_NE(unit.SlavePath(), firstPath);
    Client second(unit.SlavePath());
    ASSERT_TRUE(second.Write(ReadFrame(0x10, 1)));
    EXPECT_EQ(second.Read(2).bytes, (Bytes{0x5A, kAck}));  // same unit, same memory
    // Plugging in again must not revive the old line; its client has to open the new path.
    EXPECT_TRUE(first.Read(1).lineEnded);
}

TEST(PtyUnitLine, UnplugFaultDeliversNBytesThenHangsUp)
{
    PtyUnit unit(PatternedBigLumvik());
    Client client(unit.SlavePath());
    // The full answer would be 101 bytes. The line must end after the first 10 of them, and those
    // 10 must still reach the client before it sees the hang-up.
    unit.SetFaults({.unplugAfterBytes = 10});
    ASSERT_TRUE(client.Write(ReadFrame(0, 100)));
    const ReadResult r = client.Read(101);
    const UnitState s = unit.StateCopy();
    EXPECT_EQ(r.bytes, Bytes(s.flash.begin(), s.flash.begin() + 10));
    EXPECT_TRUE(r.lineEnded);
    // The client may see the end of the line slightly before the unit reports itself unplugged.
    EXPECT_TRUE(WaitFor([&] { return !unit.IsPlugged(); }));
}

TEST(PtyUnitLine, IncompleteFrameIsDroppedOnAQuietLine)
{
    // The short timeout keeps the test quick, since the unit has to wait it out before it drops
    // the started frame.
    PtyUnit unit(PatternedBigLumvik(), {.partialFrameTimeout = std::chrono::milliseconds(20)});
    Client client(unit.SlavePath());
    // A read frame has 8 bytes, and only 3 are sent here. Without the wait below, the next request
    // could be taken for the missing address bytes.
    ASSERT_TRUE(client.Write(Bytes{0x2A, 'e', 0x00}));
    ASSERT_TRUE(WaitFor([&] { return unit.WithUnit([](VirtualUnit& u) { return u.BytesDiscarded() == 3; }); }));
    ASSERT_TRUE(client.Write(Raw('a')));
    EXPECT_EQ(client.Read(7).bytes.size(), 7u);
}

// Listing the directory opens a descriptor of its own. It is there in each count, so it cancels
// out when two counts are compared.
std::size_t OpenDescriptors()
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// The inner scope goes through a replug while plugged in, a hang-up caused by a fault and a replug
// after it. Client and unit are destroyed at its end, before the second count.
TEST(PtyUnitLine, EveryDescriptorIsClosedAgain)
{
    const std::size_t before = OpenDescriptors();
    {
        PtyUnit unit(PatternedBigLumvik());
        ASSERT_TRUE(unit.Replug());
        Client client(unit.SlavePath());
        // With a limit of 0 the line goes down without delivering a byte of the answer.
        unit.SetFaults({.unplugAfterBytes = 0});
        ASSERT_TRUE(client.Write(Raw('a')));
        ASSERT_TRUE(WaitFor([&] { return !unit.IsPlugged(); }));
        ASSERT_TRUE(unit.Replug());
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

// ---- the program ------------------------------------------------------------

class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in this array with a unique name and creates the
        // directory, so tests running side by side do not share files.
        char tmpl[] = "/tmp/lumvik-sim-prog-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        // The program must be gone before its directory is removed, since it can still write its
        // state or remove its port file while exiting.
        sim.reset();
        std::filesystem::remove_all(dir);
    }

    void Start(std::vector<std::string> args)
    {
        sim = std::make_unique<lumvik::test::SimProcess>(LUMVIK_SIM_PROGRAM, std::move(args));
        ASSERT_TRUE(sim->started());
    }
    // The program prints the path of its port as its first line. Waiting for it also means that
    // the port can be opened.
    std::string FirstLine() { return sim->ReadLine(); }
    int Stop(int signal) { return sim->Stop(signal); }

    std::filesystem::path dir;
    std::unique_ptr<lumvik::test::SimProcess> sim;
};

TEST_F(Program, ServesTheInitialisedUnitAndSavesItOnExit)
{
    Start({"--init", "lumvik-64mbit", "--state", dir.string(), "--save-on-exit"});
    const std::string path = FirstLine();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(std::filesystem::exists(dir / "flash.bin"));  // written at once

    Client client(path);
    ASSERT_TRUE(client.IsOpen()) << path;
    ASSERT_TRUE(client.Write(Raw('a')));
    const Bytes ident = client.Read(7).bytes;
    // Six identity bytes and the acknowledge make seven; the fifth one tells the flash size.
    ASSERT_EQ(ident.size(), 7u);
    EXPECT_EQ(ident[4], kIdent4Flash64);
    ASSERT_TRUE(client.Write(ProgramFrame(0x2000, Bytes{0xC0, 0xDE})));
    EXPECT_EQ(client.Read(1).bytes, Bytes{kAck});

    // The state is complete only after the program has exited, so Stop has to come before the load
    // below.
    EXPECT_EQ(Stop(SIGTERM), 0);
    const auto saved = LoadUnitState(dir);
    ASSERT_TRUE(saved);
    // This is 8192 pages of 1056 bytes, not a round 8 MiB.
    EXPECT_EQ(saved->flash.size(), 8650752u);
    EXPECT_EQ(saved->flash[0x2000], 0xC0);
    EXPECT_EQ(saved->flash[0x2001], 0xDE);
}

TEST_F(Program, LoadsAKeptState)
{
    UnitState kept = MakeNavimotra(3, 1, UsbIdentity::Own);
    ASSERT_TRUE(SaveUnitState(dir, kept));
    // With no --init the program has to take the unit from the directory. The identity it reports
    // must match the kept state, and SIGINT must end it as cleanly as SIGTERM does elsewhere.
    Start({"--state", dir.string()});
    Client client(FirstLine());
    ASSERT_TRUE(client.IsOpen());
    ASSERT_TRUE(client.Write(Hex('B')));
    EXPECT_EQ(AsText(client.Read(36).bytes), HexText(kept.navimotraIdent));
    EXPECT_EQ(Stop(SIGINT), 0);
}

// A script waits for the port file instead of reading standard output: the
// first time it is there it holds the whole path, and it goes at exit.
TEST_F(Program, WritesThePortFileWholeOnceThePortIsReadyAndRemovesItAtExit)
{
    const auto portFile = dir / "port";
    const auto link = dir / "unit";
    Start({"--port-file", portFile.string(), "--link", link.string()});
    const std::string path = FirstLine();
    ASSERT_FALSE(path.empty());

    std::string seen;
    // The file may appear later than the printed line, so it is polled, for at most 30 seconds.
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         seen.empty() && std::chrono::steady_clock::now() < deadline;) {
        // A path contains no zero byte, so using that as the delimiter makes getline take the
        // whole file, including its newline.
        std::ifstream in(portFile);
        if (in)
            std::getline(in, seen, '\0');
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (in)
            ASSERT_EQ(seen, path + "\n");  // never seen empty or cut short
    }
    ASSERT_EQ(seen, path + "\n");
    EXPECT_TRUE(std::filesystem::is_symlink(link));  // made before the file
    Client client(path);
    EXPECT_TRUE(client.IsOpen());

    EXPECT_EQ(Stop(SIGTERM), 0);
    EXPECT_FALSE(std::filesystem::exists(portFile));
    // An empty directory also proves that the link is gone, not just the port file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 0);  // no temporary left
}

// A service dump of a 1056-byte-page unit as the dump writes it: the flash up
// to 1056 x 8192 bytes, then the 128-byte EEPROM and 128 zero bytes.
TEST_F(Program, PlaysTheUnitAServiceDumpHolds)
{
    UnitState original = MakeLumvik(1, 7, kIdent4Flash64);
    AddTripLogArea(original, 0x1000, 500);
    // A pattern over the whole log area makes a shifted or shortened load visible when the
    // memories are compared.
    for (uint32_t a = 0x1000; a < 0x1000 + 500 * kTripRecordSize; ++a)
        original.flash[a] = static_cast<uint8_t>(a * 13);
    SetStoredRecordCount(original, 321);
    // The image has 8650752 bytes of flash, 128 of EEPROM and 128 zeros, 8651008 in all. The size
    // check at the end of this test depends on that sum.
    std::vector<uint8_t> bytes = original.flash;
    bytes.insert(bytes.end(), original.eeprom.begin(), original.eeprom.end());
    bytes.resize(bytes.size() + 128, 0);
    // The 16 hex digits at the start of the name are the unit's ID, so renaming the file would
    // change the unit it yields.
    const auto file = dir / "0004A3B2C1D0E5F6_1.7c0_1234.LumvikEEFlash";
    std::filesystem::create_directories(dir);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before it is loaded.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));

    // In process: the same memory, firmware and ID.
    std::string error;
    const auto played = LoadUnitFromDump(file, &error);
    ASSERT_TRUE(played) << error;
    EXPECT_TRUE(played->flash == original.flash);
    EXPECT_EQ(played->eeprom, original.eeprom);
    EXPECT_EQ(played->ident, original.ident);
    // The ID block holds the digits of the name with the last byte first: 0004A3B2C1D0E5F6 starts
    // with F6 and ends with 00.
    const uint8_t id[8] = {0xF6, 0xE5, 0xD0, 0xC1, 0xB2, 0xA3, 0x04, 0x00};
    EXPECT_TRUE(std::equal(std::begin(id), std::end(id), played->idBlock.begin()));

    // The program answers with that identity.
    Start({"--from-dump", file.string()});
    Client client(FirstLine());
    ASSERT_TRUE(client.IsOpen());
    ASSERT_TRUE(client.Write(Raw('a')));
    const Bytes ident = client.Read(7).bytes;
    ASSERT_EQ(ident.size(), 7u);
    EXPECT_EQ(Bytes(ident.begin(), ident.begin() + 6), Bytes(original.ident.begin(), original.ident.end()));
    ASSERT_TRUE(client.Write(Raw('i')));
    // The ID block is 256 bytes long, and the acknowledge follows it.
    const Bytes block = client.Read(257).bytes;
    ASSERT_EQ(block.size(), 257u);
    EXPECT_TRUE(std::equal(std::begin(id), std::end(id), block.begin()));
    EXPECT_EQ(Stop(SIGTERM), 0);

    // A file of another size is no dump.
    bytes.pop_back();
    EXPECT_FALSE(UnitFromDump(bytes, file.string(), &error));
    EXPECT_NE(error.find("not a service dump: 8651007 bytes"), std::string::npos) << error;
}

TEST(ProgramUsage, HelpAndBadOptions)
{
    struct Case {
        const char* args;
        int exitCode;
    };
    // Exit code 2 stands for a command line that makes no sense, such as --save-on-exit alone or
    // --from-dump together with --init. Code 1 is for a well-formed one that fails when carried
    // out, here because a folder does not exist.
    for (Case c : {Case{"--help", 0}, Case{"--bogus", 2}, Case{"--init nonsense", 2}, Case{"--save-on-exit", 2},
                   Case{"--from-dump", 2}, Case{"--from-dump x.LumvikEEFlash --init lumvik-32mbit", 2},
                   Case{"--from-dump no-such-folder/x.LumvikEEFlash", 1}, Case{"--fault", 2},
                   Case{"--fault nak:dd", 2}, Case{"--port-file", 2},
                   Case{"--port-file no-such-folder/port", 1}}) {
        const std::string command = std::string(LUMVIK_SIM_PROGRAM) + " " + c.args + " >/dev/null 2>&1";
        // system returns a wait status and not the exit code, so it has to be unpacked with the
        // macros below.
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.args;
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.args;
    }
}

}  // namespace
}  // namespace lumvik::sim
