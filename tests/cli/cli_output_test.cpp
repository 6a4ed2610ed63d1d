// The files of `export --output` and `report --output` with lumvik-cli as a
// whole process on service dumps: links written through, modes kept,
// devices and pipes left what they are, a full device named as the reason,
// a killed export and a stopped report that leave the earlier file and
// nothing beside it, and a writable file in a folder that takes no new
// files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
// This C library's header declares them without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "sim/sample_triplog.h"
#include "tests/ops/ops_support.h"
#include "tests/support/cli_process.h"
#include "tests/support/temp_folder.h"

namespace lumvik::ops_test {
namespace {

namespace fs = std::filesystem;

struct Folder : test::TempFolder {
    explicit Folder(const char* name) : TempFolder(name) {}
};

std::string Read(const fs::path& file) { return test::ReadWhole(file); }
void Put(const fs::path& file, const std::string& text) { test::WriteWhole(file, text); }

// A dump file of `state` in `folder`; a 128-Mbit unit's flash is in the
// file twice, as the dump's size wants.
fs::path WriteDump(const fs::path& folder, const sim::UnitState& state, int flashCopies = 1)
{
    uint64_t id = 0;
    for (int i = 7; i >= 0; --i)
        id = (id << 8) | state.idBlock[static_cast<std::size_t>(i)];
    char name[64];
    std::snprintf(name, sizeof name, "%016llX_1.12c0_0001.LumvikEEFlash", static_cast<unsigned long long>(id));
    const fs::path file = folder / name;
    std::ofstream out(file, std::ios::binary);
    for (int k = 0; k < flashCopies; ++k)
        out.write(reinterpret_cast<const char*>(state.flash.data()), static_cast<std::streamsize>(state.flash.size()));
    std::vector<uint8_t> eeprom(state.eeprom);
    eeprom.resize(256, 0);
    out.write(reinterpret_cast<const char*>(eeprom.data()), static_cast<std::streamsize>(eeprom.size()));
    return file;
}

test::CliProcessResult RunCli(const fs::path& dump, std::vector<std::string> args,
                              test::CliProcessOptions options = {}, const std::string& program = LUMVIK_CLI_PATH)
{
    args.insert(args.begin(), {"--from-dump", dump.string()});
    options.env.push_back("LC_ALL=sv_SE.UTF-8");
    return test::RunCliProcess(program, args, options);
}

// The command with its output file (CSV where the name has no extension).
std::vector<std::string> Writing(const std::string& command, const fs::path& file)
{
    if (command == "export")
        return {"export", "--format", "csv", "--output", file.string()};
    return {command, "--output", file.string()};
}

// Nothing of the program's own on standard error (Qt may say a word about
// its runtime folder).
bool Quiet(const std::string& err)
{
    return err.find("lumvik-cli") == std::string::npos;
}

// What the command writes begins so.
std::string HeadOf(const std::string& command)
{
    return command == "report" ? "%PDF" : "trip,start,end,";
}

// The size of the largest file `pid` has open in `folder` (its unnamed
// temporary file among them); 0 when none.
off_t LargestOpenFileIn(pid_t pid, const fs::path& folder)
{
    off_t largest = 0;
    std::error_code ec;
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& fd : fs::directory_iterator(fds, ec)) {
        const fs::path target = fs::read_symlink(fd.path(), ec);
        if (ec || target.string().rfind(folder.string() + "/", 0) != 0)
            continue;
        struct stat st{};
        if (::stat(fd.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            largest = std::max(largest, st.st_size);
    }
    return largest;
}

// Sends `signal` to the process once its output file in `folder` holds
// `bytes`, looking again whenever 5 ms pass without the process ending.
// Says whether it was sent.
class SignalWhenWritten {
public:
    SignalWhenWritten(int signal, fs::path folder, off_t bytes) : signal_(signal), folder_(std::move(folder)), bytes_(bytes) {}
    ~SignalWhenWritten()
    {
        if (watcher_.joinable())
            watcher_.join();
    }
    void Start(pid_t pid)
    {
        watcher_ = std::thread([this, pid] {
            const int process = ::pidfd_open(pid, 0);
            if (process < 0)
                return;
            for (;;) {
                if (LargestOpenFileIn(pid, folder_) >= bytes_) {
                    sent_ = ::pidfd_send_signal(process, signal_, nullptr, 0) == 0;
                    break;
                }
                pollfd ended{process, POLLIN, 0};
                if (::poll(&ended, 1, 5) > 0)
                    break;
            }
            ::close(process);
        });
    }
    bool Sent()
    {
        if (watcher_.joinable())
            watcher_.join();
        return sent_;
    }

private:
    int signal_;
    fs::path folder_;
    off_t bytes_;
    std::atomic<bool> sent_{false};
    std::thread watcher_;
};

// The whole 128-Mbit trip-log area full: about 880,000 records, a large KML
// and a report of thousands of pages.
const fs::path& FullDump()
{
    static Folder folder("lumvik-full-dump");
    static const fs::path dump = WriteDump(folder.path, sim::MakeFullTripLogSample(true), 2);
    return dump;
}

TEST(CliOutput, LinksAreWrittenThroughModesKeptAndDevicesAndPipesLeftAsTheyAre)
{
    Folder folder("lumvik-output");
    const fs::path dump = WriteDump(folder.path, UnitToChange());
    for (const std::string command : {"export", "report"}) {
        SCOPED_TRACE(command);
        Folder out("lumvik-output-files");
        const fs::path real = out.path / "real";
        fs::create_directory(real);
        Put(real / "target", "earlier");
        fs::permissions(real / "target", fs::perms(0640));
        fs::create_symlink("real/target", out.path / "link");
        Put(out.path / "private", "earlier");
        fs::permissions(out.path / "private", fs::perms(0600));
        ASSERT_EQ(::mkfifo((out.path / "pipe").c_str(), 0600), 0);
        const std::vector<std::string> names = out.Names(out.path), realNames = out.Names(real);

        for (const char* name : {"link", "private"}) {
            SCOPED_TRACE(name);
            const auto r = RunCli(dump, Writing(command, out.path / name));
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(Quiet(r.err)) << r.err;
        }
        EXPECT_TRUE(fs::is_symlink(out.path / "link"));
        EXPECT_EQ(Read(real / "target").rfind(HeadOf(command), 0), 0u);
        EXPECT_EQ(fs::status(real / "target").permissions(), fs::perms(0640));
        EXPECT_EQ(Read(out.path / "private").rfind(HeadOf(command), 0), 0u);
        EXPECT_EQ(fs::status(out.path / "private").permissions(), fs::perms(0600));

        // The reader opens the pipe at once, so the program's open returns.
        std::future<std::string> piped = std::async(std::launch::async, [&] { return Read(out.path / "pipe"); });
        auto r = RunCli(dump, Writing(command, out.path / "pipe"));
        EXPECT_EQ(r.status, 0) << r.err;
        // A program that never opened the pipe leaves the reader waiting.
        if (piped.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            ::close(::open((out.path / "pipe").c_str(), O_WRONLY | O_NONBLOCK));
        EXPECT_EQ(piped.get().rfind(HeadOf(command), 0), 0u);
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(out.path / "pipe")));

        // As root too: a device node is never replaced by a file.
        r = RunCli(dump, Writing(command, "/dev/null"));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/null")));
        EXPECT_EQ(out.Names(out.path), names);
        EXPECT_EQ(out.Names(real), realNames);
    }
}

TEST(CliOutput, AFullDeviceIsNamedAsTheReason)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    Folder folder("lumvik-output");
    const fs::path dump = WriteDump(folder.path, UnitToChange());
    for (const std::string command : {"export", "report"}) {
        SCOPED_TRACE(command);
        const auto r = RunCli(dump, Writing(command, "/dev/full"));
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE((r.out + r.err).find("No space left on device"), std::string::npos) << r.out << r.err;
    }
}

// SIGKILL in the middle of a large export leaves the earlier file and
// nothing beside it; the next export removes the temporary files of runs
// that are gone, and nothing else.
TEST(CliOutput, AKilledExportLeavesNothingBehind)
{
    Folder folder("lumvik-killed-export");
    const fs::path kml = folder.path / "k.kml";
    Put(kml, "the earlier export\n");
    SignalWhenWritten killer(SIGKILL, folder.path, 4 << 20);
    test::CliProcessOptions options;
    options.started = [&](pid_t pid) { killer.Start(pid); };
    const auto killed = RunCli(FullDump(), {"export", "--whole-memory", "--output", kml.string()}, options);
    ASSERT_TRUE(killer.Sent()) << killed.status << killed.err;
    EXPECT_EQ(killed.signal, SIGKILL);
    EXPECT_EQ(Read(kml), "the earlier export\n");
    EXPECT_EQ(folder.Names(folder.path), std::vector<std::string>{"k.kml"});

    // What a kill between naming the file and renaming it would leave, of a
    // run that is gone, and files that only look alike.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string stale = ".k.kml." + std::to_string(gone) + ".tmp";
    const std::string live = ".k.kml." + std::to_string(::getpid()) + ".tmp";
    for (const std::string& name : {stale, live, std::string(".k.kml.notes.tmp"), std::string(".other.kml.") +
                                                                                       std::to_string(gone) + ".tmp"})
        Put(folder.path / name, "x");
    const fs::path small = WriteDump(folder.path, UnitToChange());
    const auto next = RunCli(small, {"export", "--output", kml.string()});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_NE(Read(kml).find("<kml"), std::string::npos);
    std::vector<std::string> kept{"k.kml", live, ".k.kml.notes.tmp", ".other.kml." + std::to_string(gone) + ".tmp",
                                  small.filename().string()};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(folder.Names(folder.path), kept);
}

// SIGINT or SIGTERM while a long report (the 32,768 stored trips of a full
// unit, some 1,500 pages) is painted ends it at the next page: the earlier file stays, nothing is left beside it, and both
// the report and the closing line say so.
TEST(CliOutput, ASignalStopsAReportBetweenPagesAndKeepsTheEarlierFile)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sigabbrev_np(signal));
        Folder folder("lumvik-stopped-report");
        const fs::path pdf = folder.path / "r.pdf";
        Put(pdf, "the earlier report\n");
        SignalWhenWritten stopper(signal, folder.path, 256 << 10);
        test::CliProcessOptions options;
        options.started = [&](pid_t pid) { stopper.Start(pid); };
        const auto r = RunCli(FullDump(), {"report", "--output", pdf.string()}, options);
        ASSERT_TRUE(stopper.Sent()) << r.status << r.err;
        EXPECT_EQ(r.status, 128 + signal) << r.err;
        EXPECT_EQ(Read(pdf), "the earlier report\n");
        EXPECT_EQ(folder.Names(folder.path), std::vector<std::string>{"r.pdf"});
        EXPECT_NE(r.out.find("Rapporten avbröts innan den var klar; " + pdf.string() + " har inte ersatts."),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.err.find(std::string("stopped by SIG") + sigabbrev_np(signal) + "; " + pdf.string() +
                             " was not written and the unit is unchanged"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out.find("Klart!"), std::string::npos) << r.out;
    }
}

// An ordinary user's writable file in a folder where that user may not
// create files: written in place once whole, instead of refused; and
// /dev/null taken as it is. As root the program runs as nobody, from a copy
// nobody can reach.
TEST(CliOutput, AnOrdinaryUserWritesAFileInAClosedFolderInPlaceAndDevNull)
{
    Folder folder("lumvik-closed-folder");
    fs::permissions(folder.path, fs::perms(0755));
    const fs::path dump = WriteDump(folder.path, UnitToChange());
    fs::permissions(dump, fs::perms(0644));
    const bool root = ::geteuid() == 0;
    const fs::path program = folder.path / "lumvik-cli";
    test::CliProcessOptions options;
    if (root) {
        fs::copy_file(LUMVIK_CLI_PATH, program);
        fs::permissions(program, fs::perms(0755));
        options.runAs = 65534;
    }
    const fs::path closed = folder.path / "closed";
    fs::create_directory(closed);
    for (const std::string command : {"export", "report"}) {
        SCOPED_TRACE(command);
        const fs::path file = closed / ("journal-" + command);
        Put(file, "the earlier file, written by the user\n");
        fs::permissions(file, fs::perms(0666));
        fs::permissions(closed, fs::perms(0555));
        struct stat before{};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        const auto r = RunCli(dump, Writing(command, file), options, root ? program : LUMVIK_CLI_PATH);
        ASSERT_NE(r.status, 126) << "cannot run as nobody";
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Quiet(r.err)) << r.err;
        struct stat after{};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(Read(file).rfind(HeadOf(command), 0), 0u);
        fs::permissions(closed, fs::perms(0755));

        const auto null = RunCli(dump, Writing(command, "/dev/null"), options, root ? program : LUMVIK_CLI_PATH);
        EXPECT_EQ(null.status, 0) << null.err;
        EXPECT_TRUE(Quiet(null.err)) << null.err;
    }
    EXPECT_EQ(Folder::Names(closed), (std::vector<std::string>{"journal-export", "journal-report"}));
}

}  // namespace
}  // namespace lumvik::ops_test
