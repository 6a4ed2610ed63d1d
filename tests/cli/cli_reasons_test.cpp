// lumvik-cli as a whole process telling why on standard error, beside the
// report on standard output: a port that does not open, a trace file that
// cannot be kept, a dump the service server does not take, a unit that does
// not answer behind --via-ftdi, and the faults lumvik-sim plays from its
// command line. And the text to scramble, read from standard input rather
// than from the command line.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/ops/ops_support.h"
#include "tests/support/cli_process.h"
#include "tests/support/sim_process.h"
#include "tests/upload/upload_support.h"
#include "upload/service_settings.h"

namespace lumvik::ops_test {
namespace {

namespace fs = std::filesystem;
using test::CliProcessOptions;
using test::CliProcessResult;
using upload_test::TempDir;

const std::string kNoUnitLine = "Hittar ingen Navimotra eller Lumvik\n";

CliProcessResult RunCli(const std::vector<std::string>& args, CliProcessOptions options = {})
{
    options.env.push_back("LC_ALL=sv_SE.UTF-8");
    return test::RunCliProcess(LUMVIK_CLI_PATH, args, options);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::string FileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

sim::UnitState CleanUnit()
{
    const TripRecord current = AsCurrentPoint(Point(kEnd, 59.005f, 18.0f, 5000, {2024, 3, 5, 8, 10, 0}));
    return UnitWithLog({Point(kStart, 59.0f, 18.0f, 0, {2024, 3, 5, 8, 0, 0})}, 1, current);
}

// ---- the port ----------------------------------------------------------------

// A pseudo-terminal's slave held by this process under the lock lumvik-cli
// takes: to lumvik-cli the port is in use by another program.
struct HeldPort {
    HeldPort()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        path = ptsname(master);
        slave = open(path.c_str(), O_RDWR | O_NOCTTY);
        locked = slave >= 0 && flock(slave, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldPort()
    {
        close(slave);
        close(master);
    }
    int master = -1;
    int slave = -1;
    std::string path;
    bool locked = false;
};

TEST(CliReasons, APortThatDoesNotOpenIsNamedWithTheSystemsReason)
{
    TempDir dir;
    // Root opens whatever the mode says: the row then runs lumvik-cli as
    // nobody on a file only root may use.
    const fs::path notYours = dir.path() / "not-yours";
    std::ofstream(notYours) << "x";
    const bool root = geteuid() == 0;
    fs::permissions(notYours, root ? fs::perms::owner_read | fs::perms::owner_write : fs::perms::none);
    if (root)
        fs::permissions(dir.path(), fs::perms::all);
    HeldPort held;
    ASSERT_TRUE(held.locked);

    struct Case {
        const char* what;
        std::string port;
        std::string reason;
        std::optional<uid_t> runAs;
    } cases[] = {
        {"no such file", "/nonexistent/lumvik-port", "No such file or directory", {}},
        {"a folder", dir.path().string(), "Is a directory", {}},
        {"no permission", notYours.string(), "Permission denied", root ? std::optional<uid_t>(65534) : std::nullopt},
        {"held by another program", held.path, "port in use by another program", {}},
    };
    // Nobody may not reach the build tree (a private checkout): the row that
    // runs as nobody runs a copy of the program from the open folder.
    const fs::path program = dir.path() / "lumvik-cli";
    if (root) {
        fs::copy_file(LUMVIK_CLI_PATH, program);
        fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CliProcessOptions options;
        options.runAs = c.runAs;
        options.env.push_back("LC_ALL=sv_SE.UTF-8");
        const CliProcessResult r =
            test::RunCliProcess(c.runAs ? program.string() : LUMVIK_CLI_PATH, {"--port", c.port, "repair"}, options);
        if (c.runAs && (r.status == 126 || r.status == 127)) {
            // The temporary folder itself is closed to other users here.
            std::printf("row \"%s\" not run: nobody cannot run %s\n", c.what, program.c_str());
            continue;
        }
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, kNoUnitLine);
        EXPECT_TRUE(Contains(r.err, "lumvik-cli: cannot open " + c.port + ": " + c.reason + "\n")) << r.err;
        EXPECT_FALSE(Contains(r.err, "--via-ftdi")) << r.err;
    }
}

// Behind --via-ftdi only the other family is looked for: a Lumvik on its
// own USB port does not answer there.
TEST(CliReasons, NoAnswerBehindTheFtdiConverterSuggestsGoingWithout)
{
    PtyRig rig(CleanUnit());
    // Twenty probes wait in vain: at a tenth of the waits.
    CliProcessOptions options;
    options.env.push_back("LUMVIK_TEST_TIME_SCALE=0.1");
    const CliProcessResult r = RunCli({"--port", rig.unit->SlavePath(), "--via-ftdi", "repair"}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kNoUnitLine);
    EXPECT_EQ(r.err, "lumvik-cli: no unit answered on " + rig.unit->SlavePath() + "; try again without --via-ftdi\n");
}

// ---- the trace -----------------------------------------------------------------

TEST(CliReasons, ATraceIsForTheUserAloneAndEndsWithANewline)
{
    PtyRig rig(CleanUnit());
    TempDir dir;
    // An older trace that others could read is emptied and closed to them.
    const fs::path trace = dir.path() / "wire.txt";
    std::ofstream(trace) << "an older trace";
    fs::permissions(trace, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read);
    const fs::path fresh = dir.path() / "fresh.txt";
    for (const fs::path& path : {trace, fresh}) {
        SCOPED_TRACE(path.filename().string());
        const CliProcessResult r = RunCli({"--port", rig.unit->SlavePath(), "--trace", path.string(), "repair"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.err.empty()) << r.err;
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        const std::string text = FileText(path);
        EXPECT_TRUE(Contains(text, "# open ok")) << text;
        EXPECT_FALSE(Contains(text, "an older trace"));
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
    }
}

TEST(CliReasons, ATraceThatCannotBeWrittenOrIsALinkIsRefusedBeforeTheUnitIsAsked)
{
    PtyRig rig(CleanUnit());
    TempDir dir;
    const fs::path target = dir.path() / "target.txt";
    std::ofstream(target) << "not a trace";
    fs::create_symlink(target, dir.path() / "link.txt");
    fs::create_symlink(dir.path() / "absent.txt", dir.path() / "dangling.txt");
    struct Case {
        fs::path trace;
        std::string why;  // after the path in the message
    } cases[] = {
        {dir.path() / "link.txt", ": it is a symbolic link"},
        {dir.path() / "dangling.txt", ": it is a symbolic link"},
        {dir.path() / "no-such-folder" / "wire.txt", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trace.string());
        const CliProcessResult r = RunCli({"--port", rig.unit->SlavePath(), "--trace", c.trace.string(), "repair"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(r.err, "lumvik-cli: cannot write the trace file " + c.trace.string() + c.why + "\n");
    }
    EXPECT_EQ(FileText(target), "not a trace");
    EXPECT_FALSE(fs::exists(dir.path() / "absent.txt"));
    EXPECT_TRUE(rig.unit->Log().empty());
}

TEST(CliReasons, ATraceWriteThatFailsIsToldOnceAndTheOperationGoesOn)
{
    PtyRig rig(CleanUnit());
    const CliProcessResult r = RunCli({"--port", rig.unit->SlavePath(), "--trace", "/dev/full", "repair"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(r.out.size() - 7), "Klart!\n");
    EXPECT_EQ(r.err, "lumvik-cli: cannot write the trace file /dev/full: No space left on device\n");
}

// ---- the service server --------------------------------------------------------

// The dump goes on with a settings file others may read, after a warning; an
// upload that fails names the server and the reason, never the account.
TEST(CliReasons, AFailedUploadNamesTheServerAndAnOpenSettingsFileIsWarnedAbout)
{
    const upload_test::FtpAccount account{"techuser7", "Kp3#vRw!8yL", "elradfmwMT"};
    upload_test::FtpServer server({account});
    upload_test::ClosedPort closed;
    struct Case {
        const char* what;
        uint16_t port;
        std::string password;
        fs::perms mode;
        bool warned;
    } cases[] = {
        {"nobody listens", closed.port(), account.password, fs::perms::owner_read | fs::perms::owner_write, false},
        {"login refused", server.port(), "Wr0ng#pass!x", fs::perms::owner_read | fs::perms::group_read, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PtyRig rig(CleanUnit());
        TempDir config;
        const fs::path ini = config.Sub("lumvik-repair") / "service.ini";
        const std::string address = "127.0.0.1:" + std::to_string(c.port);
        std::ofstream(ini) << "[server]\nhost=" << ScrambleCommandOutput(address)
                           << "\nuser=" << ScrambleCommandOutput(account.user)
                           << "\npassword=" << ScrambleCommandOutput(c.password) << "\n";
        fs::permissions(ini, c.mode);
        CliProcessOptions options;
        options.env = {"XDG_CONFIG_HOME=" + config.path().string()};
        const CliProcessResult r = RunCli({"--port", rig.unit->SlavePath(), "dump"}, options);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.out, "Ansluter till ftp server...\n")) << r.out;
        EXPECT_EQ(Count(r.err, "lumvik-cli: cannot send the dump to the service server " + address + ": "), 1u)
            << r.err;
        EXPECT_EQ(Contains(r.err, "\"chmod 600 " + ini.string() + "\""), c.warned) << r.err;
        for (const std::string& secret : {account.user, c.password}) {
            EXPECT_FALSE(Contains(r.err, secret)) << r.err;
            EXPECT_FALSE(Contains(r.out, secret)) << r.out;
        }
    }
}

// ---- faults played by lumvik-sim -------------------------------------------------

TEST(CliReasons, FaultsGivenToLumvikSimShowInTheReport)
{
    struct Case {
        const char* fault;
        std::string lastLine;
    } cases[] = {
        {"silent:a", "Hittar ingen Navimotra eller Lumvik"},
        {"nak=0x10:d:1", "Kan ej programmera Flashminnet."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        test::SimProcess sim(LUMVIK_SIM_PROGRAM, {"--init", "lumvik-damaged-triplog", "--fault", c.fault});
        const std::string port = sim.ReadLine(20000);
        ASSERT_FALSE(port.empty());
        const CliProcessResult r = RunCli({"--port", port, "repair"});
        EXPECT_EQ(r.status, 1) << r.err;
        ASSERT_FALSE(r.out.empty());
        const std::string last = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
        EXPECT_EQ(last, c.lastLine + "\n") << r.out;
    }
}

// ---- the text to scramble --------------------------------------------------------

TEST(CliReasons, ScrambleWithoutTextTakesOneLineFromAPipe)
{
    struct Case {
        std::string input;
        std::optional<std::string> text;  // nothing: refused
    } cases[] = {
        {"s3cret pass\n", "s3cret pass"}, {"-x1", "-x1"},     {"first\nsecond\n", "first"},
        {"crlf\r\n", "crlf"},             {"\n", ""},         {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        CliProcessOptions options;
        options.input = c.input;
        const CliProcessResult r = RunCli({"scramble"}, options);
        if (!c.text) {
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(r.out.empty());
            EXPECT_EQ(r.err, "lumvik-cli: no text to scramble on standard input\n");
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.err.empty()) << "no prompt without a terminal: " << r.err;
        ASSERT_FALSE(r.out.empty());
        const auto bytes = ParseHexBytes(r.out.substr(0, r.out.size() - 1));
        ASSERT_TRUE(bytes) << r.out;
        EXPECT_EQ(UnscrambleText(*bytes), *c.text);
    }
}

// lumvik-cli scramble with a pseudo-terminal as its controlling terminal
// (standard input and error): the text typed is not echoed, and echo is back
// afterwards, also when Ctrl-C ends the program while it waits.
TEST(CliReasons, ScrambleOnATerminalReadsWithoutEcho)
{
    for (const bool interrupt : {false, true}) {
        SCOPED_TRACE(interrupt ? "Ctrl-C" : "a line");
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        const std::string slavePath = ptsname(master);
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setsid();
            const int tty = open(slavePath.c_str(), O_RDWR);
            if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0)
                _exit(125);
            dup2(tty, STDIN_FILENO);
            dup2(tty, STDERR_FILENO);
            dup2(out[1], STDOUT_FILENO);
            close(tty);
            close(out[0]);
            close(out[1]);
            close(master);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            signal(SIGINT, SIG_DFL);
            char* argv[] = {const_cast<char*>(LUMVIK_CLI_PATH), const_cast<char*>("scramble"), nullptr};
            char* envp[] = {const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
            execve(argv[0], argv, envp);
            _exit(127);
        }
        close(out[1]);
        const int slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY);  // to look at the terminal's modes
        ASSERT_GE(slave, 0);
        const auto echoing = [&] {
            termios t{};
            return tcgetattr(slave, &t) == 0 && (t.c_lflag & ECHO) != 0;
        };
        // Waits, bounded, until the program has turned echo off.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (echoing() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        EXPECT_FALSE(echoing()) << "echo was never turned off";

        const std::string typed = interrupt ? "\x03" : "pty secret\n";
        ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
        std::string printed;
        char buf[256];
        for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
            printed.append(buf, static_cast<std::size_t>(n));
        close(out[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(echoing()) << "echo was not given back";

        // What the program and the terminal wrote: the prompt, and no echo.
        std::string screen;
        pollfd p{master, POLLIN, 0};
        while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            screen.append(buf, static_cast<std::size_t>(n));
        }
        EXPECT_TRUE(Contains(screen, "Text to scramble (not shown): ")) << screen;
        EXPECT_FALSE(Contains(screen, "pty secret")) << screen;
        if (interrupt) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
            EXPECT_TRUE(printed.empty()) << printed;
        } else {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            const auto bytes = ParseHexBytes(printed.substr(0, printed.size() - 1));
            ASSERT_TRUE(bytes) << printed;
            EXPECT_EQ(UnscrambleText(*bytes), "pty secret");
        }
        close(slave);
        close(master);
    }
}

}  // namespace
}  // namespace lumvik::ops_test
