// The output file of exports and reports in process: what FILE is before and
// after the commit for a new file, a private file, a link and a dangling
// link; devices and pipes written into; the named temporary file's way and
// the stale files of killed runs; kept owners; writes that fail with the
// system's reason; a folder that takes no new files.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "core/output_file.h"
#include "tests/support/env_guard.h"
#include "tests/support/temp_folder.h"

namespace lumvik {
namespace {

namespace fs = std::filesystem;

struct Folder : test::TempFolder {
    Folder() : TempFolder("lumvik-output") {}
};

std::string Read(const fs::path& file) { return test::ReadWhole(file); }
void Put(const fs::path& file, const std::string& text) { test::WriteWhole(file, text); }

mode_t ModeOf(const fs::path& file)
{
    struct stat st{};
    return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A process id that is certainly gone: a child that has ended and been
// reaped.
pid_t GonePid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Writes `text` and commits; the folder holds nothing new while the output
// is not whole.
TEST(OutputFile, ReplacesFileOnlyWhenCommittedAndFollowsLinks)
{
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary file" : "unnamed temporary file");
        Folder folder;
        const fs::path inside = folder.path / "real";
        fs::create_directory(inside);
        struct Case {
            const char* what;
            std::string open;       // the name given
            fs::path written;       // where the text lands
            std::string before;     // its earlier text; empty: none
            mode_t mode;            // the mode afterwards
        } cases[] = {
            {"a new file", "new.csv", folder.path / "new.csv", "", static_cast<mode_t>(0666 & ~0022)},
            {"a private file", "private.csv", folder.path / "private.csv", "earlier", 0600},
            {"a link into another folder", "link.csv", inside / "target.csv", "earlier", 0640},
            {"a link to a link", "link2.csv", inside / "target2.csv", "earlier", 0644},
            {"a link to nothing", "dangling.csv", inside / "dangling-target.csv", "", static_cast<mode_t>(0666 & ~0022)},
        };
        const mode_t mask = ::umask(0022);
        Put(folder.path / "private.csv", "earlier");
        fs::permissions(folder.path / "private.csv", fs::perms(0600));
        Put(inside / "target.csv", "earlier");
        fs::permissions(inside / "target.csv", fs::perms(0640));
        fs::create_symlink("real/target.csv", folder.path / "link.csv");
        Put(inside / "target2.csv", "earlier");
        fs::permissions(inside / "target2.csv", fs::perms(0644));
        fs::create_symlink(inside / "target2.csv", inside / "hop.csv");
        fs::create_symlink("real/hop.csv", folder.path / "link2.csv");
        fs::create_symlink("real/dangling-target.csv", folder.path / "dangling.csv");
        const std::vector<std::string> outside = folder.Names(folder.path);

        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const std::vector<std::string> namesBefore = folder.Names(c.written.parent_path());
            OutputFile file;
            if (named)
                file.AvoidUnnamedTemporary();
            std::string error;
            ASSERT_TRUE(file.Open((folder.path / c.open).string(), error)) << error;
            EXPECT_EQ(file.way(), OutputFile::Way::Replace);
            file.stream() << "trip,start\r\n" << std::string(200000, 'x');
            file.stream().flush();
            EXPECT_EQ(Read(c.written), c.before);
            EXPECT_FALSE(file.TargetTouched());
            if (!named) {
                EXPECT_EQ(folder.Names(c.written.parent_path()), namesBefore);
            }
            ASSERT_TRUE(file.Commit(error)) << error;
            EXPECT_TRUE(file.committed());
            EXPECT_EQ(Read(c.written), "trip,start\r\n" + std::string(200000, 'x'));
            EXPECT_EQ(ModeOf(c.written), c.mode);
        }
        ::umask(mask);
        // Every link is still a link, and nothing but the new file came.
        for (const char* link : {"link.csv", "link2.csv", "dangling.csv"})
            EXPECT_TRUE(fs::is_symlink(folder.path / link)) << link;
        std::vector<std::string> expected = outside;
        expected.push_back("new.csv");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(folder.Names(folder.path), expected);
        EXPECT_EQ(folder.Names(inside), (std::vector<std::string>{"dangling-target.csv", "hop.csv", "target.csv",
                                                                  "target2.csv"}));
    }
}

TEST(OutputFile, WhatIsNotCommittedLeavesTheEarlierFileAndNothingBesideIt)
{
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary file" : "unnamed temporary file");
        Folder folder;
        const fs::path journal = folder.path / "journal.csv";
        Put(journal, "the earlier export\n");
        {
            OutputFile file;
            if (named)
                file.AvoidUnnamedTemporary();
            std::string error;
            ASSERT_TRUE(file.Open(journal.string(), error)) << error;
            file.stream() << std::string(100000, 'y');
            file.stream().flush();
            const std::vector<std::string> during = folder.Names(folder.path);
            if (named)
                EXPECT_EQ(during, (std::vector<std::string>{OutputFile::TemporaryName("journal.csv", ::getpid()),
                                                            "journal.csv"}));
            else
                EXPECT_EQ(during, std::vector<std::string>{"journal.csv"});
        }
        EXPECT_EQ(Read(journal), "the earlier export\n");
        EXPECT_EQ(folder.Names(folder.path), std::vector<std::string>{"journal.csv"});
    }
}

// A run killed while it writes its named temporary file leaves it; the next
// run on the same FILE removes it, and only the stale ones of FILE.
TEST(OutputFile, AKilledRunsTemporaryFileIsRemovedByTheNext)
{
    Folder folder;
    const fs::path journal = folder.path / "journal.csv";
    Put(journal, "the earlier export\n");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
        OutputFile file;
        file.AvoidUnnamedTemporary();
        std::string error;
        if (!file.Open(journal.string(), error))
            ::_exit(1);
        file.stream() << std::string(100000, 'z');
        file.stream().flush();
        (void)!::write(ready[1], "1", 1);
        ::pause();
        ::_exit(2);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::kill(writer, SIGKILL);
    int status = 0;
    ::waitpid(writer, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string killed = OutputFile::TemporaryName("journal.csv", writer);
    ASSERT_TRUE(fs::exists(folder.path / killed));

    // Another stale one, one of a live process (this one's parent), another
    // FILE's, and names that only look alike: all but the first two stay.
    const std::string stale = OutputFile::TemporaryName("journal.csv", GonePid());
    const std::string live = OutputFile::TemporaryName("journal.csv", ::getppid());
    const std::string otherFile = OutputFile::TemporaryName("other.csv", GonePid());
    for (const std::string& name : {stale, live, otherFile, std::string(".journal.csv.backup.tmp"),
                                    std::string(".journal.csv.tmp"), std::string(".journal.csv.123456")})
        Put(folder.path / name, "x");
    std::vector<std::string> kept{"journal.csv", live, otherFile, ".journal.csv.backup.tmp", ".journal.csv.tmp",
                                  ".journal.csv.123456"};
    std::sort(kept.begin(), kept.end());

    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(journal.string(), error)) << error;
    EXPECT_EQ(folder.Names(folder.path), kept);
    file.stream() << "new\n";
    ASSERT_TRUE(file.Commit(error)) << error;
    EXPECT_EQ(Read(journal), "new\n");
    EXPECT_EQ(folder.Names(folder.path), kept);
}

// A device or a pipe is written into and stays what it is; a device that
// refuses the write names the system's reason.
TEST(OutputFile, DevicesAndPipesAreWrittenIntoAndAFullDeviceNamesTheReason)
{
    {
        OutputFile file;
        std::string error;
        ASSERT_TRUE(file.Open("/dev/null", error)) << error;
        EXPECT_EQ(file.way(), OutputFile::Way::ThroughDevice);
        file.stream() << std::string(100000, 'n');
        EXPECT_TRUE(file.Commit(error)) << error;
        struct stat st{};
        ASSERT_EQ(::lstat("/dev/null", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    {
        Folder folder;
        const fs::path pipe = folder.path / "journal.csv";
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        std::future<std::string> read = std::async(std::launch::async, [&] { return Read(pipe); });
        {
            OutputFile file;
            std::string error;
            ASSERT_TRUE(file.Open(pipe.string(), error)) << error;
            file.stream() << "through the pipe\n";
            EXPECT_TRUE(file.Commit(error)) << error;
        }
        EXPECT_EQ(read.get(), "through the pipe\n");
        struct stat st{};
        ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        EXPECT_EQ(folder.Names(folder.path), std::vector<std::string>{"journal.csv"});
    }
    if (::access("/dev/full", W_OK) == 0) {
        OutputFile file;
        std::string error;
        ASSERT_TRUE(file.Open("/dev/full", error)) << error;
        file.stream() << std::string(200000, 'f');
        EXPECT_FALSE(file.stream().good());
        EXPECT_EQ(file.error(), "No space left on device");
        EXPECT_FALSE(file.Commit(error));
        EXPECT_EQ(error, "No space left on device");
    }
}

TEST(OutputFile, PlacesThatCannotBeWrittenAreRefusedAtOpen)
{
    Folder folder;
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {folder.path.string(), "Is a directory"},
        {(folder.path / "missing" / "journal.csv").string(), "No such directory"},
        {"", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        OutputFile file;
        std::string error;
        EXPECT_FALSE(file.Open(c.path, error));
        EXPECT_EQ(error, c.reason);
    }
    fs::create_symlink("loop.csv", folder.path / "loop.csv");
    OutputFile loop;
    std::string error;
    EXPECT_FALSE(loop.Open((folder.path / "loop.csv").string(), error));
    EXPECT_EQ(error, std::strerror(ELOOP));
    EXPECT_EQ(folder.Names(folder.path), std::vector<std::string>{"loop.csv"});
}

// Root's rows: the owner of a replaced file is kept; a new file under sudo
// belongs to the sudo caller.
TEST(OutputFile, KeepsTheOwnerAndGivesANewFileToTheSudoCaller)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing owners needs root";
    Folder folder;
    const fs::path theirs = folder.path / "theirs.csv";
    Put(theirs, "earlier");
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(theirs.c_str(), 0640), 0);
    test::EnvGuard env("SUDO_UID", "4242");
    env.Set("SUDO_GID", "4343");
    for (const char* name : {"theirs.csv", "new.csv"}) {
        OutputFile file;
        std::string error;
        ASSERT_TRUE(file.Open((folder.path / name).string(), error)) << error;
        file.stream() << "new\n";
        ASSERT_TRUE(file.Commit(error)) << error;
    }
    struct stat st{};
    ASSERT_EQ(::stat(theirs.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Read(theirs), "new\n");
    ASSERT_EQ(::stat((folder.path / "new.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4242u);
    EXPECT_EQ(st.st_gid, 4343u);
}

// An ordinary user's writable file in a folder that takes no new files, and
// one owned by another user: written in place, and only when whole. Runs in
// a child process as nobody when the test runs as root.
TEST(OutputFile, AWritableFileInAClosedFolderIsWrittenInPlaceWhenWhole)
{
    Folder folder;
    const fs::path journal = folder.path / "journal.csv";
    Put(journal, "the earlier export, longer than the new one\n");
    ::chmod(journal.c_str(), 0666);
    ::chmod(folder.path.c_str(), 0555);
    struct stat before{};
    ASSERT_EQ(::stat(journal.c_str(), &before), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(10);
        OutputFile file;
        std::string error;
        if (!file.Open(journal.string(), error))
            ::_exit(11);
        if (file.way() != OutputFile::Way::InPlace)
            ::_exit(12);
        file.stream() << "new\n";
        file.stream().flush();
        if (Read(journal) != "the earlier export, longer than the new one\n")
            ::_exit(13);
        if (!file.Commit(error))
            ::_exit(14);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    struct stat after{};
    ASSERT_EQ(::stat(journal.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Read(journal), "new\n");
    EXPECT_EQ(folder.Names(folder.path), std::vector<std::string>{"journal.csv"});
}

}  // namespace
}  // namespace lumvik
