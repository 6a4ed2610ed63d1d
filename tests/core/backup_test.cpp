// Unit backups: the file format survives a round trip and refuses damage; the
// store writes durably with private modes, lists newest first, keeps the
// newest 50 per unit, and reports a folder it cannot write.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "core/backup_state.h"
#include "core/backup_store.h"
#include "core/unit_operation.h"
#include "device/hex_text.h"

namespace lumvik {
namespace {

namespace fs = std::filesystem;

// A backup with recognisable contents. The complete flag is left at its default, which the store
// treats as interrupted until MarkComplete is called.
UnitBackup Sample(uint64_t unitId = 0x1122334455667788ull, int64_t created = 1'765'000'000)
{
    UnitBackup b;
    b.operation = "repair";
    b.createdUtc = created;
    b.unitId = unitId;
    b.identity = {1, 12, 528, 8192, 528u * 8192u, 128};
    // Because 7 is odd, the products modulo 256 are all different (i = 37 gives 259, stored as 3),
    // so a shifted or swapped byte in the block would be noticed.
    for (int i = 0; i < 256; ++i)
        b.idBlock[i] = static_cast<uint8_t>(i * 7);
    b.eeprom.assign(128, 0x5A);
    b.eeprom[26] = 3;
    b.ranges.push_back({0x1000, std::vector<uint8_t>(19 * 3, 0x42)});
    // The damage cases below count back from the end of the file and rely on this being the last
    // range, with exactly three data bytes.
    b.ranges.push_back({0x20000, {1, 2, 3}});
    return b;
}

void ExpectSame(const UnitBackup& a, const UnitBackup& b)
{
    EXPECT_EQ(a.operation, b.operation);
    EXPECT_EQ(a.createdUtc, b.createdUtc);
    EXPECT_EQ(a.complete, b.complete);
    EXPECT_EQ(a.unitId, b.unitId);
    EXPECT_EQ(a.identity.flashSize, b.identity.flashSize);
    EXPECT_EQ(a.identity.eepromSize, b.identity.eepromSize);
    EXPECT_EQ(a.identity.firmwareMinor, b.identity.firmwareMinor);
    EXPECT_EQ(a.idBlock, b.idBlock);
    EXPECT_EQ(a.eeprom, b.eeprom);
    // ASSERT leaves this function when the counts differ, so the loop below can't index past the
    // end of b.ranges. The calling test carries on.
    ASSERT_EQ(a.ranges.size(), b.ranges.size());
    for (std::size_t i = 0; i < a.ranges.size(); ++i) {
        EXPECT_EQ(a.ranges[i].address, b.ranges[i].address);
        EXPECT_EQ(a.ranges[i].bytes, b.ranges[i].bytes);
    }
}

TEST(BackupFile, RoundTripKeepsEveryField)
{
    UnitBackup b = Sample();
    std::string error;
    auto back = ParseBackup(SerializeBackup(b), error);
    ASSERT_TRUE(back) << error;
    ExpectSame(b, *back);

    // The first pass covered a backup not yet complete; this one covers the other value of the
    // flag.
    b.complete = true;
    back = ParseBackup(SerializeBackup(b), error);
    ASSERT_TRUE(back) << error;
    EXPECT_TRUE(back->complete);
}

TEST(BackupFile, DamagedFilesAreRefusedWithAReason)
{
    const std::vector<uint8_t> good = SerializeBackup(Sample());
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* reason;
    };
    // The offsets follow the file's tail: a four-byte length, the last range's three data bytes,
    // then a four-byte checksum. So size - 5 is the last data byte, and size - 4 - 3 - 4 + 3 is
    // the fourth byte of the length, where 0x7F claims far more data than follows. That case must
    // report truncation, so a length is checked against the remaining bytes before the checksum is
    // judged.
    const Case cases[] = {
        {"empty", [](auto& v) { v.clear(); }, "not a backup"},
        {"wrong magic", [](auto& v) { v[0] = 'X'; }, "not a backup"},
        {"unknown version", [](auto& v) { v[8] = 9; }, "version"},
        {"cut in the header", [](auto& v) { v.resize(40); }, "truncated"},
        {"cut in a range", [&](auto& v) { v.resize(good.size() - 10); }, "truncated"},
        {"checksum missing", [&](auto& v) { v.resize(good.size() - 4); }, "truncated"},
        {"a flipped data byte", [&](auto& v) { v[good.size() - 5] ^= 0x01; }, "checksum"},
        {"a flipped ID byte", [](auto& v) { v[60] ^= 0x80; }, "checksum"},
        {"bytes after the end", [](auto& v) { v.push_back(0); }, "after its end"},
        {"unknown state", [](auto& v) { v[kBackupStateOffset] = 7; }, "state"},
        {"range longer than the file", [&](auto& v) { v[good.size() - 4 - 3 - 4 + 3] = 0x7F; }, "truncated"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so damage doesn't add up and good keeps the size the
        // lambdas measure from.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        std::string error;
        EXPECT_FALSE(ParseBackup(bytes, error)) << c.name;
        // Only a fragment of the message is matched, which leaves its wording free but ties each
        // kind of damage to its own reason.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

class BackupStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process ID and test name together give each test its own folder, even when tests run in
        // parallel processes.
        root = fs::temp_directory_path() /
               ("lumvik-backup-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same process ID may have left, since the tests count
        // files.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(BackupStoreTest, SavesPrivatelyAndMarksComplete)
{
    // Neither of the two folder levels exists yet, so the store has to create both, and the modes
    // of both are checked below.
    BackupStore store(root / "lumvik-repair" / "backups");
    std::string error;
    const auto path = store.Save(Sample(), error);
    ASSERT_TRUE(path) << error;

    struct stat st{};
    ASSERT_EQ(::stat(store.folder().c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries, leaving only the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((root / "lumvik-repair").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(path->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Nothing but the backup is left in the folder (no temporary file).
    EXPECT_EQ(std::distance(fs::directory_iterator(store.folder()), fs::directory_iterator()), 1);

    // A freshly saved backup counts as interrupted; it leaves that list only through MarkComplete,
    // so a write that breaks off midway stays visible.
    ASSERT_EQ(store.InterruptedFor(Sample().unitId).size(), 1u);
    ASSERT_TRUE(store.MarkComplete(*path, error)) << error;
    EXPECT_TRUE(store.InterruptedFor(Sample().unitId).empty());

    auto loaded = BackupStore::Load(*path, error);
    ASSERT_TRUE(loaded) << error;
    // Marking may change the flag and nothing else: the loaded file is compared with the original
    // sample with only complete altered.
    UnitBackup expected = Sample();
    expected.complete = true;
    ExpectSame(expected, *loaded);
}

// Backups of earlier versions name their operation with these words, in
// the file and in its name: they must keep reading as the same operations.
TEST(UnitOperation, EveryOperationKeepsItsStoredWord)
{
    const struct {
        UnitOperation operation;
        const char* stored;
    } cases[] = {
        {UnitOperation::Repair, "repair"},   {UnitOperation::Erase, "erase"}, {UnitOperation::FullErase, "erase-full"},
        {UnitOperation::Restore, "restore"}, {UnitOperation::Undo, "undo"},
    };
    for (const auto& c : cases) {
        // Both directions are checked, so a word can't be written that would not be read back as
        // the same operation.
        EXPECT_EQ(StoredName(c.operation), c.stored);
        EXPECT_EQ(OperationNamed(c.stored), c.operation);
    }
    // The lookup is exact: no case folding, no trimming, and an underscore doesn't stand in for
    // the hyphen.
    for (const char* unknown : {"", "Repair", "erase_full", "repair "})
        EXPECT_FALSE(OperationNamed(unknown)) << unknown;
}

TEST(BackupState, DistrustOutranksDamageAndAFullEraseIsNeverUndone)
{
    // The rows pin the order of the tests. The first is neither trusted nor intact and must come
    // out as NotTrusted; the second is a damaged full erase and must be Damaged, not NotUndoable.
    // For an intact full erase the complete flag makes no difference, while for other operations
    // it alone decides between Complete and Interrupted.
    const struct {
        BackupFacts facts;
        BackupState expected;
    } cases[] = {
        {{.trusted = false, .intact = false, .complete = true, .operation = "repair"}, BackupState::NotTrusted},
        {{.trusted = true, .intact = false, .complete = true, .operation = "erase-full"}, BackupState::Damaged},
        {{.trusted = true, .intact = true, .complete = true, .operation = "erase-full"}, BackupState::NotUndoable},
        {{.trusted = true, .intact = true, .complete = false, .operation = "erase-full"}, BackupState::NotUndoable},
        {{.trusted = true, .intact = true, .complete = true, .operation = "restore"}, BackupState::Complete},
        {{.trusted = true, .intact = true, .complete = false, .operation = "undo"}, BackupState::Interrupted},
        // A word the tool never wrote is still a backup of some write.
        {{.trusted = true, .intact = true, .complete = true, .operation = "later-tool"}, BackupState::Complete},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyBackup(c.facts), c.expected) << c.facts.operation;
}

TEST_F(BackupStoreTest, TheFileNameCarriesTheUnitIdAndTheStoredWord)
{
    BackupStore store(root / "backups");
    // The ID begins with a zero byte, so the name shows whether leading zeros are kept: always 16
    // upper-case digits.
    UnitBackup b = Sample(0x00A1B2C3D4E5F607ull);
    b.operation = std::string(StoredName(UnitOperation::FullErase));
    std::string error;
    const auto path = store.Save(b, error);
    ASSERT_TRUE(path) << error;
    // Underscores separate the fields: eight digits, the unit ID, a UTC time and the operation
    // word, whose own separator is a hyphen.
    EXPECT_TRUE(std::regex_match(path->filename().string(),
                                 std::regex(R"(\d{8}_00A1B2C3D4E5F607_\d{8}T\d{6}Z_erase-full\.lvkbackup)")))
        << path->filename();
    EXPECT_EQ(UnitIdText(0), "0000000000000000");
    EXPECT_EQ(UnitIdText(0xFFFFFFFFFFFFFFFFull), "FFFFFFFFFFFFFFFF");
}

TEST_F(BackupStoreTest, ListsInWriteOrderAndPrunesByItWhateverTheClockSaid)
{
    BackupStore store(root / "backups");
    std::string error;
    const uint64_t unitA = 0xA, unitB = 0xB;
    // Saves and marks in one step. On a failed save it records the failure and returns an empty
    // path instead of dereferencing nothing.
    const auto saveComplete = [&](uint64_t unit, int64_t created) {
        const auto path = store.Save(Sample(unit, created), error);
        EXPECT_TRUE(path && store.MarkComplete(*path, error)) << error;
        return path.value_or(fs::path());
    };
    // Written first, so it is the oldest entry of all and shows that pruning unit A leaves other
    // units alone.
    saveComplete(unitB, 100);
    // The second of unit A's backups stays interrupted; the rest are stamped
    // ever earlier, as by a clock that was set back.
    fs::path interrupted;
    // Of these 55 backups 54 are complete. With the one saved after the loop unit A has 55
    // complete and one interrupted, so keeping 50 drops the five oldest complete ones: i = 0, 2,
    // 3, 4 and 5. The interrupted one, i = 1, lies among them and must stay.
    for (int i = 0; i < 55; ++i) {
        if (i == 1)
            interrupted = *store.Save(Sample(unitA, 2'000'000'000 - i), error);
        else
            saveComplete(unitA, 2'000'000'000 - i);
    }
    // Written last but stamped 5, earlier than even unit B's 100: sorting by time would put it at
    // the very end and prune it first.
    const fs::path newest = saveComplete(unitA, 5);
    store.Prune(unitA, newest);

    const auto all = store.List();
    // Strictly falling sequence numbers also rule out two entries sharing one.
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_GT(all[i - 1].sequence, all[i].sequence);
    std::size_t ofA = 0;
    for (const auto& e : all)
        ofA += e.header.unitId == unitA;
    // The newest 50 by write order, and the interrupted one besides.
    EXPECT_EQ(ofA, BackupStore::kKeepPerUnit + 1);
    EXPECT_EQ(all.front().path, newest);
    EXPECT_TRUE(fs::exists(interrupted));
    EXPECT_EQ(all.back().header.unitId, unitB);  // unit B's one backup survives
    // NewestFor goes by write order alone, whereas ChooseForUndo passes over newer complete
    // backups in favour of an interrupted one.
    EXPECT_EQ(store.NewestFor(unitA)->path, newest);
    EXPECT_EQ(store.ChooseForUndo(unitA).backup->path, interrupted);  // the interrupted one first
    EXPECT_EQ(store.NewestFor(unitB)->header.createdUtc, 100);
    // A unit without backups gives an empty result, not an error.
    EXPECT_FALSE(store.NewestFor(0xC));
}

TEST_F(BackupStoreTest, AFolderThatCannotBeMadeIsReportedAndNothingIsWritten)
{
    // A regular file where a parent folder is needed makes creation fail even for root, which mere
    // permissions would not.
    std::ofstream(root / "a-file") << "x";
    BackupStore store(root / "a-file" / "backups");
    std::string error;
    EXPECT_FALSE(store.Save(Sample(), error));
    EXPECT_NE(error.find("backup folder"), std::string::npos) << error;
    // Listing a folder that doesn't exist yields an empty list.
    EXPECT_TRUE(store.List().empty());
}

TEST_F(BackupStoreTest, DefaultFolderFollowsXdgDataHome)
{
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied because the setenv calls below may invalidate the pointer getenv returned; afterwards
    // saved only tells whether the variable was set.
    const std::string keep = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", "/some/where", 1);
    EXPECT_EQ(BackupStore::DefaultFolder(), fs::path("/some/where/lumvik-repair/backups"));
    ::setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
    // The fallback depends on the environment running the test, so only its last component is
    // checked, and that it doesn't start with the relative value.
    EXPECT_EQ(BackupStore::DefaultFolder().filename(), "backups");
    EXPECT_NE(BackupStore::DefaultFolder().string().rfind("relative", 0), 0u);
    // Unset and empty are different states, so the variable is put back exactly as found for later
    // tests in this process.
    if (saved)
        ::setenv("XDG_DATA_HOME", keep.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace lumvik
