// lumvik-cli as a whole process when it is interrupted or not alone: a signal
// before the first write leaves the unit unchanged, one during a write waits
// for the write's end; a closed output pipe does not cut a full erase short;
// a second program on the port is refused before it sends anything; undo
// brings the unit back.

#include <gtest/gtest.h>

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
    const std::string data = ::testing::TempDir() + "lumvik-cli-safety-data";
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

}  // namespace
}  // namespace lumvik::ops_test
