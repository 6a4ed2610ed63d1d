// lumvik-cli as a whole process when it is interrupted or not alone: a signal
// before the first write leaves the unit unchanged, one during a write waits
// for the write's end; a closed output pipe does not cut a full erase short;
// a second program on the port is refused before it sends anything; undo
// brings the unit back.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "tests/ops/ops_support.h"
#include "tests/support/cli_process.h"

namespace lumvik::ops_test {
namespace {


test::CliProcessResult RunOn(PtyRig& rig, std::vector<std::string> args, test::CliProcessOptions options = {})
{
    args.insert(args.begin(), {"--port", rig.unit->SlavePath()});
    return test::RunCliProcess(LUMVIK_CLI_PATH, args, options);
}

sim::UnitState StateAfter(const std::vector<std::string>& args)
{
    PtyRig twin(UnitToChange());
    const auto r = RunOn(twin, args);
    EXPECT_EQ(r.status, 0) << r.err;
    return twin.State();
}

// Waits (bounded) until no signal is pending for the whole process: its
// watcher thread has taken it.
void WaitUntilTaken(pid_t pid)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        bool pending = false;
        while (std::getline(status, line))
            if (line.rfind("ShdPnd:", 0) == 0)
                pending = line.find_first_not_of("0\t ", 7) != std::string::npos;
        if (!pending)
            return;
        std::this_thread::yield();
    }
}

TEST(CliSafety, ASignalBeforeTheWriteStopsAndOneDuringItWaitsForItsEnd)
{
    const sim::UnitState before = UnitToChange();
    const sim::UnitState repaired = StateAfter({"repair"});
    const sim::UnitState restored = StateAfter({"--yes", "restore"});
    struct Case {
        const char* name;
        std::vector<std::string> args;
        char at;       // the command on which the signal is sent
        int signal;
        bool written;  // the write had begun: it runs to its end
    } cases[] = {
        {"SIGINT while a repair reads the log", {"repair"}, 'e', SIGINT, false},
        {"SIGINT at a repair's first program command", {"repair"}, 'd', SIGINT, true},
        {"SIGTERM at a repair's first program command", {"repair"}, 'd', SIGTERM, true},
        {"SIGHUP while a restore reads the area", {"--yes", "restore"}, 'e', SIGHUP, false},
        {"SIGINT at a restore's first write", {"--yes", "restore"}, 'f', SIGINT, true},
        {"SIGINT at a restore's first program command", {"--yes", "restore"}, 'd', SIGINT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyRig rig(before);
        std::atomic<pid_t> pid{0};
        std::atomic<bool> sent{false};
        rig.unit->OnCommand([&](char letter) {
            if (letter == c.at && !sent.exchange(true)) {
                kill(pid, c.signal);
                // Before the write, the answer waits until the program has
                // taken the signal, so that it is seen before the write can
                // begin however the threads are scheduled.
                if (!c.written)
                    WaitUntilTaken(pid);
            }
        });
        test::CliProcessOptions options;
        options.started = [&](pid_t p) { pid = p; };
        const auto r = RunOn(rig, c.args, options);
        ASSERT_TRUE(sent);
        EXPECT_EQ(r.status, 128 + c.signal) << r.err;
        const sim::UnitState after = rig.State();
        if (c.written) {
            EXPECT_TRUE(SameMemory(after, c.args.back() == "repair" ? repaired : restored));
            EXPECT_NE(r.err.find("finishing the write to the unit, please wait"), std::string::npos) << r.err;
        } else {
            EXPECT_TRUE(SameMemory(after, before));
            EXPECT_NE(r.err.find("before anything was written; the unit is unchanged"), std::string::npos) << r.err;
            EXPECT_EQ(HeardLetters(*rig.unit).find_first_of("df"), std::string::npos);
        }
        EXPECT_EQ(HeardLetters(*rig.unit).back(), 'b');  // disconnected
    }
}

TEST(CliSafety, AClosedOutputPipeDoesNotStopAFullErase)
{
    PtyRig rig(UnitToChange());
    test::CliProcessOptions options;
    options.closeOutputAfterLines = 2;  // as `| head -2`
    const auto r = RunOn(rig, {"--yes", "erase", "--full"}, options);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 0) << r.err;
    const sim::UnitState after = rig.State();
    EXPECT_EQ(StoredCount(after), 0);
    const auto areaBegin = after.flash.begin() + 0x1000;
    EXPECT_TRUE(std::all_of(areaBegin, areaBegin + 2000 * TripRecord::kSize, [](uint8_t b) { return b == 0xFF; }));
}

TEST(CliSafety, ASecondProgramOnThePortIsRefusedBeforeItSendsAnything)
{
    const sim::UnitState repaired = StateAfter({"repair"});
    PtyRig rig(UnitToChange());
    std::promise<void> secondDone;
    std::shared_future<void> released = secondDone.get_future().share();
    std::promise<void> firstReading;
    std::atomic<bool> held{false};
    // The unit holds the first program at its first flash read until the
    // second has come and gone.
    rig.unit->OnCommand([&](char letter) {
        if (letter == 'e' && !held.exchange(true)) {
            firstReading.set_value();
            released.wait();
        }
    });
    test::CliProcessResult first;
    std::thread firstRun([&] { first = RunOn(rig, {"repair"}); });
    firstReading.get_future().wait();
    const auto second = RunOn(rig, {"repair"});
    secondDone.set_value();
    firstRun.join();

    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("port in use by another program"), std::string::npos) << second.err;
    EXPECT_EQ(second.out, "Hittar ingen Navimotra eller Lumvik\n");
    EXPECT_EQ(first.status, 0) << first.err;
    const std::string heard = HeardLetters(*rig.unit);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), 'a'), 1) << heard;
    EXPECT_TRUE(SameMemory(rig.State(), repaired));
}

TEST(CliSafety, UndoPutsTheUnitBackAndBackupsListsWhatWasKept)
{
    const sim::UnitState before = UnitToChange();
    PtyRig rig(before);
    const std::string data = test::OwnTempPath("safety-data");
    std::filesystem::remove_all(data);
    test::CliProcessOptions options;
    options.env = {"XDG_DATA_HOME=" + data};
    ASSERT_EQ(RunOn(rig, {"repair"}, options).status, 0);
    ASSERT_FALSE(SameMemory(rig.State(), before));

    const auto undo = RunOn(rig, {"undo"}, options);
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_TRUE(SameMemory(rig.State(), before));
    EXPECT_NE(undo.out.find("Flash written back: 57 bytes from address 001000h"), std::string::npos) << undo.out;

    const auto list = test::RunCliProcess(LUMVIK_CLI_PATH, {"backups"}, options);
    EXPECT_EQ(list.status, 0);
    const std::string& text = list.out;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    EXPECT_LT(text.find(" undo "), text.find(" repair ")) << text;  // newest first
    EXPECT_EQ(text.find("interrupted"), std::string::npos) << text;
    std::filesystem::remove_all(data);
}

// A folder of the test's own, gone at the end.
struct TestFolder {
    explicit TestFolder(const std::string& name)
        : path(std::filesystem::path(::testing::TempDir()) / (name + "-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TestFolder() { std::filesystem::remove_all(path); }
    std::vector<std::string> Names(const std::filesystem::path& under) const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(under))
            names.push_back(e.path().filename().string());
        return names;
    }
    std::filesystem::path path;
};

std::string Read(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CliSafety, AFailedOrInterruptedExportKeepsTheEarlierFile)
{
    TestFolder folder("lumvik-export-keep");
    const auto journal = folder.path / "journal.csv";
    std::ofstream(journal) << "the earlier export\n";
    const std::vector<std::string> onlyJournal{"journal.csv"};
    test::CliProcessOptions fast;
    fast.env = {"LUMVIK_TEST_TIME_SCALE=0.1"};

    // No unit on the port.
    auto r = test::RunCliProcess(LUMVIK_CLI_PATH, {"--port", "/nonexistent/port", "export", "--output", journal}, fast);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(Read(journal), "the earlier export\n");
    EXPECT_EQ(folder.Names(folder.path), onlyJournal);

    // Ctrl-C while the log is read.
    {
        PtyRig rig(UnitToChange());
        std::atomic<pid_t> pid{0};
        std::atomic<bool> sent{false};
        rig.unit->OnCommand([&](char letter) {
            if (letter == 'e' && !sent.exchange(true)) {
                kill(pid, SIGINT);
                WaitUntilTaken(pid);
            }
        });
        test::CliProcessOptions options = fast;
        options.started = [&](pid_t p) { pid = p; };
        r = RunOn(rig, {"export", "--output", journal}, options);
        ASSERT_TRUE(sent);
        EXPECT_EQ(r.status, 130) << r.err;
        EXPECT_EQ(Read(journal), "the earlier export\n");
        EXPECT_EQ(folder.Names(folder.path), onlyJournal);
    }

    // A complete export takes its place.
    PtyRig rig(UnitToChange());
    r = RunOn(rig, {"export", "--output", journal}, fast);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Read(journal).rfind("trip,start,end,", 0), 0u);
    EXPECT_EQ(folder.Names(folder.path), onlyJournal);
}

// An export into a pipe (or a device such as /dev/null) writes into it: a
// file renamed over it would replace the node, and a temporary file would be
// left beside it in a folder such as /dev.
TEST(CliSafety, AnExportIntoAPipeWritesIntoItAndLeavesItAPipe)
{
    TestFolder folder("lumvik-export-pipe");
    const auto pipe = folder.path / "journal.csv";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The reader opens the pipe at once, so the export's open returns.
    std::future<std::string> read = std::async(std::launch::async, [&] { return Read(pipe); });
    test::CliProcessOptions fast;
    fast.env = {"LUMVIK_TEST_TIME_SCALE=0.1"};
    PtyRig rig(UnitToChange());
    const auto r = RunOn(rig, {"export", "--output", pipe}, fast);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read.get().rfind("trip,start,end,", 0), 0u);
    struct stat st{};
    ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(folder.Names(folder.path), std::vector<std::string>{"journal.csv"});
}

// SIGKILL while the backup is being stored (as soon as its temporary file
// appears) and at the first write command: the next run names the
// interrupted write where a backup was stored, undo gives back the unit as it
// was, and nothing but backups is left in the folder.
TEST(CliSafety, AKilledWriteIsReportedNextTimeAndUndone)
{
    const sim::UnitState before = UnitToChange();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        char at;  // the first write command, or 0: kill while the backup is stored
    } cases[] = {
        {"repair, at the first write command", {"repair"}, 'd'},
        {"restore, at the first write command", {"--yes", "restore"}, 'f'},
        {"repair, while the backup is stored", {"repair"}, 0},
        {"restore, while the backup is stored", {"--yes", "restore"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder data("lumvik-kill-data");
        const auto backups = data.path / "lumvik-repair" / "backups";
        std::filesystem::create_directories(backups);
        std::filesystem::permissions(data.path / "lumvik-repair", std::filesystem::perms::owner_all);
        std::filesystem::permissions(backups, std::filesystem::perms::owner_all);
        test::CliProcessOptions options;
        options.env = {"XDG_DATA_HOME=" + data.path.string(), "LUMVIK_TEST_TIME_SCALE=0.1"};

        PtyRig rig(before);
        std::atomic<pid_t> pid{0};
        std::atomic<bool> sent{false};
        const auto killNow = [&] {
            if (!sent.exchange(true))
                kill(pid, SIGKILL);
        };
        // The storing rows: a watcher kills at the temporary file's creation.
        const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, backups.c_str(), IN_CREATE), 0);
        std::atomic<bool> done{false};
        std::thread watcher([&] {
            alignas(inotify_event) char buffer[4096];
            while (!done && c.at == 0) {
                pollfd p{watch, POLLIN, 0};
                if (poll(&p, 1, 20) <= 0)
                    continue;
                const ssize_t n = read(watch, buffer, sizeof buffer);
                for (ssize_t at = 0; at < n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                    if (e->len && std::string(e->name).ends_with(".tmp"))
                        killNow();
                    at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                }
            }
        });
        rig.unit->OnCommand([&](char letter) {
            if (c.at != 0 && letter == c.at)
                killNow();
        });
        options.started = [&](pid_t p) { pid = p; };
        const auto killed = RunOn(rig, c.args, options);
        done = true;
        watcher.join();
        close(watch);
        rig.unit->OnCommand({});
        ASSERT_TRUE(sent);
        EXPECT_EQ(killed.signal, SIGKILL);

        options.started = {};
        const bool stored = std::any_of(std::filesystem::directory_iterator(backups), {}, [](const auto& e) {
            return e.path().extension() == ".lvkbackup";
        });
        const auto next = RunOn(rig, {"export", "--output", (data.path / "journal.csv").string()}, options);
        const bool reported = next.err.find("An earlier write to this unit was interrupted") != std::string::npos;
        if (c.at != 0) {
            // Killed inside the write: the backup is there and the next run says so.
            EXPECT_TRUE(stored);
            EXPECT_TRUE(reported) << next.err;
        } else {
            // Killed as the backup is stored: on a busy machine the kill may
            // land only after the backup is whole, before the write begins;
            // never is a write reported that has no backup behind it.
            EXPECT_TRUE(!reported || stored) << next.err;
        }
        const auto undo = RunOn(rig, {"undo"}, options);
        EXPECT_EQ(undo.status, stored ? 0 : 1) << undo.out << undo.err;
        EXPECT_TRUE(SameMemory(rig.State(), before));
        // Backups and the journal archive's daily copies, and no temporary file.
        for (const std::string& name : data.Names(backups))
            EXPECT_TRUE(name.ends_with(".lvkbackup") || (name.starts_with("journal-") && name.ends_with(".sqlite")))
                << name;
    }
}

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// lumvik-cli run as an ordinary user, for whom modes count: the test's own
// user when it is one, else nobody, with a copy of the program nobody can
// reach, a data folder of its own and the unit's port handed to it.
struct OrdinaryUserRun {
    explicit OrdinaryUserRun(PtyRig& rig) : slave(rig.unit->SlavePath()), top(test::OwnTempPath("ordinary-user"))
    {
        fs::remove_all(top);
        fs::create_directories(data);
        options.env = {"XDG_DATA_HOME=" + data.string()};
        if (::geteuid() != 0)
            return;
        fs::permissions(top, fs::perms(0755));
        program = top / "lumvik-cli";
        fs::copy_file(LUMVIK_CLI_PATH, program);
        fs::permissions(program, fs::perms(0755));
        EXPECT_EQ(::chown(data.c_str(), kNobody, kNobody), 0);
        EXPECT_EQ(::chown(slave.c_str(), kNobody, kNobody), 0);
        options.runAs = kNobody;
    }
    ~OrdinaryUserRun()
    {
        std::error_code ec;
        fs::permissions(folder, fs::perms(0700), fs::perm_options::replace | fs::perm_options::nofollow, ec);
        fs::remove_all(top, ec);
    }
    test::CliProcessResult Run(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"--port", slave});
        return test::RunCliProcess(program.string(), args, options);
    }
    // Makes the backups folder, its owner's as the tool would make it.
    void MakeFolder() const
    {
        fs::create_directories(folder);
        for (const fs::path& p : {folder, folder.parent_path()}) {
            fs::permissions(p, fs::perms(0700));
            if (options.runAs) {
                EXPECT_EQ(::chown(p.c_str(), kNobody, kNobody), 0);
            }
        }
    }
    std::size_t FilesInFolder() const
    {
        std::size_t n = 0;
        for (const auto& e : fs::directory_iterator(folder))
            n += e.path().filename().string().front() != '.';
        return n;
    }

    std::string slave;
    fs::path top;
    fs::path data = top / "data";
    fs::path folder = data / "lumvik-repair" / "backups";
    fs::path program = LUMVIK_CLI_PATH;
    test::CliProcessOptions options;
};

bool Runnable(const test::CliProcessResult& r) { return r.status != 126 && r.status != 127; }

TEST(CliSafety, ABackupsFolderThatCannotBeReadIsARefusalNotACrash)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> spoil;
        std::string reason;
    } cases[] = {
        {"no search permission", [](const fs::path& f) { fs::permissions(f, fs::perms(0600)); }, "Permission denied"},
        {"a link to itself",
         [](const fs::path& f) {
             fs::remove_all(f);
             fs::create_directory_symlink(f.filename(), f);
         },
         "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sim::UnitState before = UnitToChange();
        PtyRig rig(before);
        OrdinaryUserRun user(rig);
        user.MakeFolder();
        const auto repaired = user.Run({"repair"});
        if (!Runnable(repaired))
            GTEST_SKIP() << "nobody cannot run " << user.program;
        ASSERT_EQ(repaired.status, 0) << repaired.err;
        const sim::UnitState after = rig.State();
        c.spoil(user.folder);

        const std::string named = "cannot read the backup folder " + user.folder.string() + ": " + c.reason;
        const auto list = user.Run({"backups"});
        EXPECT_EQ(list.status, 1) << list.out << list.err;
        EXPECT_NE(list.err.find(named), std::string::npos) << list.err;
        EXPECT_EQ(list.out.find("No backups"), std::string::npos) << list.out;
        const auto undo = user.Run({"undo"});
        EXPECT_EQ(undo.status, 1) << undo.out << undo.err;
        EXPECT_NE((undo.out + undo.err).find(named), std::string::npos) << undo.out << undo.err;
        EXPECT_EQ((undo.out + undo.err).find("no backup of this unit"), std::string::npos) << undo.out;
        const auto erase = user.Run({"--yes", "erase"});
        EXPECT_EQ(erase.status, 1) << erase.out << erase.err;
        EXPECT_NE(erase.err.find("No backup could be stored, so nothing was written to the unit: " + named),
                  std::string::npos)
            << erase.err;
        EXPECT_TRUE(SameMemory(rig.State(), after));

        // No run left the port locked.
        const auto again = user.Run({"--no-backup", "repair"});
        EXPECT_EQ(again.status, 0) << again.err;
    }
}

TEST(CliSafety, ABackupThatCouldNotBeStoredIsNotReportedAsInterrupted)
{
    PtyRig rig(UnitToChange());
    OrdinaryUserRun user(rig);
    user.MakeFolder();
    fs::permissions(user.folder, fs::perms(0300));  // files can be made, the folder cannot be read
    const auto erase = user.Run({"--yes", "erase"});
    if (!Runnable(erase))
        GTEST_SKIP() << "nobody cannot run " << user.program;
    EXPECT_EQ(erase.status, 1) << erase.err;
    EXPECT_TRUE(SameMemory(rig.State(), UnitToChange()));

    fs::permissions(user.folder, fs::perms(0700));
    EXPECT_EQ(user.FilesInFolder(), 0u);
    const auto repair = user.Run({"repair"});
    EXPECT_EQ(repair.status, 0) << repair.err;
    EXPECT_EQ((repair.out + repair.err).find("interrupted"), std::string::npos) << repair.err;
}

}  // namespace
}  // namespace lumvik::ops_test
