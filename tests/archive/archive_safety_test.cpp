// A kill at any moment of an import, an edit or a seal leaves the archive
// before or after it: the chain verifies, the trips agree with it, and
// SQLite finds the file whole.
#include <chrono>
#include <random>

#include "tests/archive/archive_fixture.h"

namespace lumvik::test {
namespace {

// Imports, edits and seals without end, each step new work.
[[noreturn]] void Work(const std::filesystem::path& file, int round, int ready)
{
    std::string error;
    std::optional<JournalArchive> a = JournalArchive::Open(file, error);
    if (!a)
        _exit(3);
    const char byte = 1;
    if (::write(ready, &byte, 1) != 1)
        _exit(4);
    for (int step = 0;; ++step) {
        std::vector<TripRecord> records;
        for (int t = 0; t < 200; ++t)
            AddTrip(records, 1 + (round + step) % 28, t % 24, 50.0f + 0.001f * static_cast<float>(round * 1000 + step),
                    10.0f + 0.01f * static_cast<float>(t), 5);
        ImportResult r;
        a->Import(0xABCDull + static_cast<uint64_t>(step % 3), 1, 12, JournalOfRecords(std::move(records)), r, error);
        std::vector<int64_t> ids;
        for (int64_t id = 1; id <= 150; id += 3)
            ids.push_back(id + step);
        TripEdit edit;
        edit.purpose = "round " + std::to_string(round) + " step " + std::to_string(step);
        edit.tripClass = step % 2 ? TripClass::Business : TripClass::Private;
        a->Edit(ids, edit, error);
        std::string hash;
        a->Seal(2024, 3, std::nullopt, hash, error);
        // One byte a finished step, so the parent can place its kill
        // inside the work whatever the machine's speed.
        if (::write(ready, &byte, 1) != 1)
            _exit(5);
    }
}

TEST_F(ArchiveTest, SurvivesAKillAtAnyMoment)
{
    OpenArchive();  // made once, so each child only opens it
    std::mt19937 random(20240301);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    // How long one step (an import, an edit and a seal) takes here, as last
    // seen: the kill falls at a random point within a step's length, so a
    // slow build (the sanitizers) is killed inside its work as a fast one.
    auto stepTime = std::chrono::microseconds(60000);
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            Work(file, round, ready[1]);
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the child could not open the archive";
        // Every other round lets one step finish first: a kill in the
        // first step and one in a later step, each somewhere within it.
        if (round % 2 == 1) {
            const auto begun = std::chrono::steady_clock::now();
            ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the child ended before its first step was done";
            stepTime = std::max(std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now() - begun),
                                std::chrono::microseconds(1000));
        }
        ::usleep(static_cast<useconds_t>(fraction(random) * static_cast<double>(stepTime.count())));
        ::kill(child, SIGKILL);
        ::close(ready[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;

        JournalArchive a = OpenArchive();
        std::string error;
        const VerifyResult v = a.Verify(error);
        EXPECT_TRUE(error.empty()) << error;
        EXPECT_TRUE(v.Intact()) << v.why;
        SqliteStatement check(a.db(), "PRAGMA integrity_check");
        ASSERT_TRUE(check.Step());
        EXPECT_EQ(check.Text(0), "ok");
    }
    std::string error;
    JournalArchive a = OpenArchive();
    EXPECT_GT(a.Verify(error).entries, 25) << "the kills came before any work was done";
}

// Another program in the middle of a change: an edit waits for it rather
// than failing, and neither change is lost.
TEST_F(ArchiveTest, AnEditWaitsForAnotherProgramsChange)
{
    {
        JournalArchive a = OpenArchive();
        ImportResult r;
        std::string error;
        ASSERT_TRUE(a.Import(0xABCDull, 1, 12, JournalOfRecords(ThreeTrips()), r, error)) << error;
    }
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        std::string error;
        std::optional<JournalArchive> other = JournalArchive::Open(file, error);
        if (!other)
            _exit(3);
        SqliteTransaction tx(other->db());
        SqliteStatement set(other->db(), "UPDATE trips SET note = 'held' WHERE id = 1");
        if (!tx.begun() || !set.Run())
            _exit(4);
        const char byte = 1;
        if (::write(ready[1], &byte, 1) != 1)
            _exit(5);
        // The other program's change takes its time while the lock is held.
        ::usleep(400000);
        _exit(tx.Commit() ? 0 : 6);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);

    JournalArchive a = OpenArchive();
    TripEdit edit;
    edit.purpose = "Kundbesök";
    const int64_t id[] = {2};
    std::string error;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(a.Edit(id, edit, error)) << error;
    EXPECT_GT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100)) << "the edit did not wait";
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::vector<ArchivedTrip> trips = a.Trips({}, error);
    EXPECT_EQ(trips[0].note, "held");
    EXPECT_EQ(trips[1].purpose, "Kundbesök");
}

}  // namespace
}  // namespace lumvik::test
