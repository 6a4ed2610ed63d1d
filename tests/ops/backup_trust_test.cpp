// The backup net in its own corners: a backups folder or file someone else
// could have planted is never used, other kinds of files are passed over
// without waiting on them, pruning goes by write order rather than the clock,
// a full erase is never undone, a locked-out unit still hears of its
// interrupted write, plain undo finds the interrupted write however many
// writes came after it, and a stop while the backup is stored leaves the
// unit unchanged. Each against the virtual unit, byte for byte.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stop_token>

#include "core/backup_store.h"
#include "core/undo.h"
#include "sim/sample_triplog.h"
#include "tests/ops/ops_support.h"

namespace lumvik::ops_test {
namespace {

namespace fs = std::filesystem;

// Numeric id used as both user and group for "someone else". Giving a file away with chown takes
// root, so the cases that use it carry needsRoot.
constexpr uid_t kNobody = 65534;

// Everything a test needs: a root folder of its own, a store in it and an in-process unit. Members
// are initialised in declaration order and build on each other (root, folder, store; before, rig,
// ctx), so moving one above what it uses would read an object not yet made.
struct TrustRig {
    explicit TrustRig(const std::string& suffix = "") : TrustRig(UnitToChange(), suffix) {}
    // The folder name joins process id, test name and suffix. Two rigs alive in one test need
    // different suffixes: with the same name the second would delete the first one's files when it
    // starts.
    explicit TrustRig(sim::UnitState unit, const std::string& suffix = "")
        : before(std::move(unit)),
          root(fs::temp_directory_path() / ("lumvik-trust-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                            suffix))
    {
        fs::remove_all(root);
        // Only the root is made. The backups folder is left out, so that each test decides whether
        // the store makes it or the test sets it up with chosen modes.
        fs::create_directories(root);
        // The context points at this rig's own store, so neither it nor a copy of it may be used
        // after the rig is gone.
        ctx.backups = &store;
    }
    ~TrustRig() { fs::remove_all(root); }

    sim::UnitState before;
    fs::path root;
    fs::path folder = root / "lumvik-repair" / "backups";
    BackupStore store{folder};
    InProcessRig rig{before};
    OperationContext ctx = rig.Context();

    // Text for failure messages: first the lines, then the errors, not in the order they were
    // shown.
    std::string Report() const { return (rig.ui.lines + rig.ui.errors).join("\n").toStdString(); }
    // Looks through the letters the unit has heard since the rig was made, so it says something
    // only in tests where no earlier step wrote to the unit.
    bool Wrote() const { return HeardLetters(*rig.unit).find_first_of("df") != std::string::npos; }
    // A file beside the backups that sorts as written after all of them.
    fs::path Planted(const std::string& what) const { return folder / ("99999999_" + what + ".lvkbackup"); }
};

// Marks a stored backup as if its write had been cut short.
void MarkInterrupted(const fs::path& file)
{
    // Opening for both reading and writing keeps the content; with out alone the file would be
    // emptied. One byte changes, and the tests then expect the backup still to load and be usable
    // for undo.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(kBackupStateOffset);
    f.put(0);
}

// A backup of this unit that would put back something else than `before`.
std::vector<uint8_t> ForeignContent(const fs::path& genuine)
{
    // The file must be a backup that loads, since the result is dereferenced at once, and it must
    // hold at least one range.
    std::string error;
    UnitBackup b = *BackupStore::Load(genuine, error);
    // The zeroes fill exactly the old length, so the backup keeps its shape and only the content
    // differs. Applied to the unit, it would show up in SameMemory.
    b.ranges.at(0).bytes.assign(b.ranges[0].bytes.size(), 0x00);
    // Left incomplete, it counts as an interrupted write, the kind that a notice names and plain
    // undo prefers. That makes it the file most likely to be picked if the folder or file checks
    // let it through.
    b.complete = false;
    return SerializeBackup(b);
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes, mode_t mode = 0600)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the mode is set.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    // Sets the mode explicitly, because the mode a new file gets depends on the umask of whoever
    // runs the tests.
    fs::permissions(path, static_cast<fs::perms>(mode));
}

TEST(BackupTrust, AFolderOthersCouldChangeIsRefusedAndNoFileInItIsUsed)
{
    struct Case {
        const char* name;
        std::function<void(TrustRig&)> spoil;  // after a backup of the unit was kept
        bool needsRoot;
    } cases[] = {
        {"owned by another user", [](TrustRig& t) { ASSERT_EQ(::chown(t.folder.c_str(), kNobody, kNobody), 0); }, true},
        {"writable by the group", [](TrustRig& t) { fs::permissions(t.folder, fs::perms(0770)); }, false},
        {"parent writable by others", [](TrustRig& t) { fs::permissions(t.folder.parent_path(), fs::perms(0777)); }, false},
        {"a link to another user's open folder",
         [](TrustRig& t) {
             // The folder is moved with the planted file in it, so the link leads to a folder that
             // really holds a backup of this unit.
             const fs::path open = t.root / "open";
             fs::rename(t.folder, open);
             fs::permissions(open, fs::perms(0777));
             ASSERT_EQ(::chown(open.c_str(), kNobody, kNobody), 0);
             fs::create_directory_symlink(open, t.folder);
         },
         true},
        {"a file in the folder's place",
         [](TrustRig& t) {
             // The planted file goes with the folder; what is left at the path is a plain file of
             // one byte.
             fs::remove_all(t.folder);
             std::ofstream(t.folder) << "x";
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Skips the single case, not the test: without root three of the five cases still run.
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        TrustRig t;
        // A backup of this unit, marked interrupted, that would put back
        // something else: planted, it must be neither named nor used.
        {
            // The backup comes from a second rig because this one must stay untouched: the checks
            // below want a unit that was never written to and still equals its starting state.
            TrustRig twin("-twin");
            ASSERT_EQ(RunRepair(twin.ctx, {}), Ending::Completed);
            fs::create_directories(t.folder);
            fs::permissions(t.folder.parent_path(), fs::perms(0700));
            // Folder and parent start out private whatever the umask, so what spoil does is the
            // only reason for a refusal.
            fs::permissions(t.folder, fs::perms(0700));
            WriteFile(t.Planted("planted"), ForeignContent(twin.store.List().at(0).path));
        }
        c.spoil(t);
        fs::path target = fs::is_symlink(t.folder) ? fs::read_symlink(t.folder) : t.folder;
        // Taken after spoil, so that the comparison at the end shows whether the repair or the
        // undo changed the mode. For a link it is the mode of the folder it leads to.
        const auto modeBefore = fs::status(target).permissions();

        EXPECT_EQ(RunRepair(t.ctx, {}), Ending::Stopped);
        ASSERT_FALSE(t.rig.ui.errors.isEmpty());
        EXPECT_TRUE(t.rig.ui.errors.last().startsWith("Ingen säkerhetskopia kunde sparas")) << t.Report();
        // "Återställer" opens the progress line of a repair that has begun to write; none may
        // appear when no backup could be kept.
        EXPECT_EQ(t.rig.ui.lines.filter("Återställer").size(), 0) << t.Report();
        EXPECT_EQ(RunUndo(t.ctx, {}), Ending::Stopped);
        // "There is no backup of this unit": the planted file is treated as if it were not there,
        // although its name sorts newest and its content is marked interrupted.
        EXPECT_EQ(t.rig.ui.lines.last(), "Det finns ingen säkerhetskopia av denna enhet.") << t.Report();
        EXPECT_EQ(t.rig.ui.errors.filter("avbröts").size(), 0) << t.Report();
        EXPECT_FALSE(t.Wrote());
        EXPECT_TRUE(SameMemory(t.before, t.rig.State()));
        EXPECT_EQ(fs::status(target).permissions(), modeBefore);  // no mode changed
    }
}

TEST(BackupTrust, StrangeFilesInTheFolderArePassedOverAndUndoUsesTheGoodBackup)
{
    // Each plants a file that sorts as the newest backup of the unit and
    // returns its path.
    struct Case {
        const char* name;
        std::function<fs::path(TrustRig&, const fs::path& genuine)> plant;
        bool needsRoot;
    } cases[] = {
        {"a named pipe",
         [](TrustRig& t, const fs::path&) {
             // Opening a pipe for reading normally waits for a writer, and none ever comes here. A
             // store that opened it like a file would hang the test instead of failing it.
             EXPECT_EQ(::mkfifo(t.Planted("pipe").c_str(), 0600), 0);
             return t.Planted("pipe");
         },
         false},
        {"a symbolic link",
         [](TrustRig& t, const fs::path& g) {
             // The link leads to the good backup, so being a link is the only thing that can get
             // it refused.
             fs::create_symlink(g, t.Planted("link"));
             return t.Planted("link");
         },
         false},
        {"a damaged newest backup",
         [](TrustRig& t, const fs::path& g) {
             fs::copy_file(g, t.Planted("damaged"));
             // Only the last seven bytes are cut off, so the start of the file is still that of a
             // real backup.
             fs::resize_file(t.Planted("damaged"), fs::file_size(g) - 7);
             return t.Planted("damaged");
         },
         false},
        {"a file of another user",
         [](TrustRig& t, const fs::path& g) {
             WriteFile(t.Planted("foreign"), ForeignContent(g));
             EXPECT_EQ(::chown(t.Planted("foreign").c_str(), kNobody, kNobody), 0);
             return t.Planted("foreign");
         },
         true},
        {"a file others may change",
         [](TrustRig& t, const fs::path& g) {
             WriteFile(t.Planted("open"), ForeignContent(g), 0666);
             return t.Planted("open");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        TrustRig t;
        // What a killed backup write leaves: taken away the next time the
        // folder is used.
        fs::create_directories(t.folder);
        // The leading dot and the .tmp ending mark a backup still being written. The repair below
        // is the first use of the folder and has to remove it.
        const fs::path stale = t.folder / ".00000001_0000000000000000_20261215T120000Z_repair.lvkbackup.tmp";
        WriteFile(stale, {1, 2, 3});
        ASSERT_EQ(RunRepair(t.ctx, {}), Ending::Completed) << t.Report();
        EXPECT_FALSE(fs::exists(stale));
        const sim::UnitState repaired = t.rig.State();
        // The path is fetched before the plant runs. Afterwards the planted name would sort first,
        // and at(0) could no longer be relied on to be the repair's backup.
        const fs::path planted = c.plant(t, t.store.List().at(0).path);

        // Named by path it is refused, without waiting on it...
        EXPECT_EQ(RunUndo(t.ctx, {planted}), Ending::Stopped);
        EXPECT_TRUE(t.rig.ui.lines.last().startsWith("Säkerhetskopian kan inte läsas")) << t.Report();
        EXPECT_TRUE(SameMemory(repaired, t.rig.State()));
        // ... plain undo passes it over and takes the repair's backup...
        ASSERT_EQ(RunUndo(t.ctx, {}), Ending::Completed) << t.Report();
        EXPECT_TRUE(SameMemory(t.before, t.rig.State()));
        // ... and no notice names it.
        ASSERT_EQ(RunRepair(t.ctx, {}), Ending::Completed) << t.Report();
        // The errors pile up over all runs on this rig, so an empty list also covers the first
        // repair and both undos.
        EXPECT_TRUE(t.rig.ui.errors.isEmpty()) << t.Report();
    }
}

TEST(BackupTrust, ADamagedNewestBackupIsNamedAndPlainUndoTakesTheNewestGoodOne)
{
    TrustRig t;
    ASSERT_EQ(RunRepair(t.ctx, {}), Ending::Completed);
    const fs::path genuine = t.store.List().at(0).path;
    fs::copy_file(genuine, t.Planted("damaged"));
    fs::resize_file(t.Planted("damaged"), fs::file_size(genuine) - 7);
    // Position 0 is the newest by name. The damaged file is listed with its state, not dropped,
    // which is how the messages below can name it.
    ASSERT_EQ(t.store.List().at(0).state, BackupState::Damaged);

    // Interrupted, it is named by the notice, which names the damaged one too.
    MarkInterrupted(genuine);
    EXPECT_EQ(RunRepair(t.ctx, {}), Ending::Completed) << t.Report();
    ASSERT_EQ(t.rig.ui.errors.size(), 1) << t.Report();
    EXPECT_NE(t.rig.ui.errors[0].indexOf("avbröts (reparationen"), -1) << t.Report();
    EXPECT_NE(t.rig.ui.errors[0].indexOf("99999999_damaged.lvkbackup hoppas över (skadad)"), -1) << t.Report();

    // Reaching the state before the first repair proves which backup was used: one taken by the
    // second repair would hold the already repaired unit.
    ASSERT_EQ(RunUndo(t.ctx, {}), Ending::Completed) << t.Report();
    EXPECT_TRUE(SameMemory(t.before, t.rig.State()));
    EXPECT_EQ(t.rig.ui.lines.filter("hoppas över (skadad)").size(), 1) << t.Report();
}

TEST(BackupTrust, PruningKeepsTheBackupOfTheWriteJustRunWhenOthersAreDatedInTheFuture)
{
    TrustRig t;
    ASSERT_EQ(t.rig.device->Connect({.tryNavimotra = false}), Status::Ok);
    ASSERT_EQ(t.rig.device->ReadDeviceId(), Status::Ok);
    const uint64_t unitId = t.rig.device->deviceId();
    // The id has been read by now. The device is let go so that the repair can make its own
    // connection.
    t.rig.device->Disconnect();
    std::string error;
    // Fills the store exactly to its limit, so the one backup that the repair adds forces one
    // other out.
    for (int i = 0; i < static_cast<int>(BackupStore::kKeepPerUnit); ++i) {
        UnitBackup b;
        b.operation = "repair";
        b.createdUtc = 4'000'000'000 + i;  // the year 2096
        b.unitId = unitId;
        const auto path = t.store.Save(b, error);
        // Each must be marked complete, or it would count as an interrupted write and raise the
        // notice that the test expects not to see. The test on path comes first, so an empty
        // result is never dereferenced.
        ASSERT_TRUE(path && t.store.MarkComplete(*path, error)) << error;
    }
    ASSERT_EQ(RunRepair(t.ctx, {}), Ending::Completed) << t.Report();
    EXPECT_EQ(t.rig.ui.errors.size(), 0) << t.Report();
    const auto list = t.store.List();
    ASSERT_EQ(list.size(), BackupStore::kKeepPerUnit);
    // By date, the repair's backup would be the oldest of the kKeepPerUnit + 1 files and the first
    // to go, since the others run from 4,000,000,000 seconds upwards. By write order it is the
    // newest and stays.
    EXPECT_LT(list.front().header.createdUtc, 4'000'000'000);  // the repair's own, newest by write order
    ASSERT_EQ(RunUndo(t.ctx, {}), Ending::Completed) << t.Report();
    EXPECT_TRUE(SameMemory(t.before, t.rig.State()));
}

TEST(BackupTrust, AFullEraseIsNeverUndone)
{
    TrustRig t;
    t.rig.ui.answers = {true};
    ASSERT_EQ(RunErase(t.ctx, {true}), Ending::Completed);
    ASSERT_EQ(t.rig.ui.questions.size(), 1u);
    EXPECT_FALSE(t.rig.ui.questions[0].defaultYes);
    EXPECT_NE(t.rig.ui.questions[0].text.indexOf("kan inte återställas eller ångras"), -1);
    EXPECT_EQ(t.store.List().at(0).state, BackupState::NotUndoable);
    const sim::UnitState erased = t.rig.State();
    // The erase itself has written, so Wrote() is true from here on. Remembering the count lets
    // the check below look only at the letters that the undo attempts send.
    const std::size_t heard = HeardLetters(*t.rig.unit).size();

    EXPECT_EQ(RunUndo(t.ctx, {}), Ending::Stopped);
    EXPECT_TRUE(t.rig.ui.lines.last().startsWith("Säkerhetskopian är från före en fullständig radering")) << t.Report();
    EXPECT_EQ(RunUndo(t.ctx, {t.store.List().at(0).path}), Ending::Stopped);
    EXPECT_EQ(HeardLetters(*t.rig.unit).substr(heard).find_first_of("df"), std::string::npos);
    EXPECT_TRUE(SameMemory(erased, t.rig.State()));
}

TEST(BackupTrust, ALockedOutUnitHearsOfItsInterruptedWriteAndUndoMendsIt)
{
    TrustRig t;
    ASSERT_EQ(RunRepair(t.ctx, {}), Ending::Completed);
    MarkInterrupted(t.store.List().at(0).path);
    // The write ended with the EEPROM's check bytes wrong.
    sim::UnitState damaged = t.rig.State();
    // Flips one bit of one byte and leaves the check bytes as they were, so the two no longer
    // agree.
    damaged.eeprom[40] ^= 0x10;
    t.rig.unit->WithUnit([&](sim::VirtualUnit& unit) { unit.State() = damaged; });

    EXPECT_EQ(RunRepair(t.ctx, {}), Ending::Stopped);
    EXPECT_EQ(t.rig.ui.lines.last(), "Kontrollbytena i enhetens EEPROM stämmer inte; enheten läses inte.");
    ASSERT_EQ(t.rig.ui.errors.size(), 1) << t.Report();
    EXPECT_TRUE(t.rig.ui.errors[0].startsWith("En tidigare skrivning till denna enhet avbröts (reparationen "))
        << t.Report();

    ASSERT_EQ(RunUndo(t.ctx, {}), Ending::Completed) << t.Report();
    // Equal to the state before the repair, so undo has also put right the flipped bit and the
    // check bytes.
    EXPECT_TRUE(SameMemory(t.before, t.rig.State()));
    // Mended: the backup no longer raises the notice.
    t.rig.ui.errors.clear();
    ASSERT_EQ(RunRepair(t.ctx, {}), Ending::Completed);
    EXPECT_EQ(t.rig.ui.errors.size(), 0) << t.Report();
}

TEST(BackupTrust, PlainUndoPutsBackTheInterruptedWriteAfterLaterOnes)
{
    // Pins the time zone, so that times do not depend on the machine the test runs on.
    EnvGuard utc("TZ", "UTC");
    TrustRig t;
    ASSERT_EQ(RunRepair(t.ctx, {}), Ending::Completed);
    MarkInterrupted(t.store.List().at(0).path);
    t.rig.ui.answers = {true};
    ASSERT_EQ(RunErase(t.ctx, {}), Ending::Completed) << t.Report();
    // The erase was told of the interrupted repair, and what undo would do.
    ASSERT_EQ(t.rig.ui.errors.size(), 1) << t.Report();
    EXPECT_NE(t.rig.ui.errors[0].indexOf("\"lumvik-cli undo\" lägger tillbaka enheten som den var före reparationen"), -1)
        << t.Report();

    // The erase has left a newer backup, but that one would only lead back to the repaired unit.
    // Ending at the state before the repair shows that the interrupted write goes first.
    ASSERT_EQ(RunUndo(t.ctx, {}), Ending::Completed) << t.Report();
    EXPECT_TRUE(SameMemory(t.before, t.rig.State()));
    EXPECT_EQ(t.rig.ui.lines.filter("före den avbrutna reparationen").size(), 1) << t.Report();
    // The undo has also settled the interrupted write. If it stayed open, later runs would go on
    // raising the notice, and plain undo would choose it again.
    EXPECT_TRUE(t.store.InterruptedFor(t.ctx.device.deviceId()).empty());
}

TEST(BackupTrust, AStopWhileTheBackupIsStoredLeavesTheUnitUnchanged)
{
    TrustRig t;
    std::stop_source stop;
    t.ctx.stop = stop.get_token();
    // The ID block is read for the backup just before it is stored.
    t.rig.unit->OnCommand([&](char letter) {
        // Asking for the stop from inside the unit's command hook ties it to a fixed point in the
        // run, where a timer would hit a different step each time.
        if (letter == 'i')
            stop.request_stop();
    });
    EXPECT_EQ(RunRepair(t.ctx, {}), Outcome::Because(Reason::Interrupted));
    EXPECT_FALSE(t.Wrote());
    EXPECT_TRUE(SameMemory(t.before, t.rig.State()));
    EXPECT_TRUE(t.rig.ui.writePhases.empty());
    EXPECT_EQ(t.rig.ui.lines.filter("Återställer").size(), 0) << t.Report();
    EXPECT_TRUE(t.store.List().empty());  // a backup that guards nothing is not kept
}

TEST(BackupTrust, ARestoreWhoseBackupIsRefusedSaysNothingWasWritten)
{
    TrustRig t;
    fs::create_directories(t.folder);
    fs::permissions(t.folder, fs::perms(0777));
    t.rig.ui.answers = {true, true};
    EXPECT_EQ(RunRestore(t.ctx), Ending::Stopped);
    ASSERT_GE(t.rig.ui.lines.size(), 2);
    // The progress line is already out when the backup is refused, so a second line has to say
    // that nothing was written. The size check above keeps the start index from going negative.
    EXPECT_EQ(t.rig.ui.lines.mid(t.rig.ui.lines.size() - 2),
              (QStringList{"Återställer data...", "Inget skrevs till enheten."}))
        << t.Report();
    ASSERT_EQ(t.rig.ui.errors.size(), 1);
    EXPECT_TRUE(t.rig.ui.errors[0].startsWith("Ingen säkerhetskopia kunde sparas")) << t.Report();
    EXPECT_FALSE(t.Wrote());
    EXPECT_TRUE(SameMemory(t.before, t.rig.State()));
}

TEST(BackupTrust, UndoOfARestorePutsBackTheDatesAsTheUnitHadThem)
{
    EnvGuard utc("TZ", "UTC");
    // The sample holds a trip with dates a rollover ahead; the restore
    // writes them back corrected.
    TrustRig t(sim::MakeDamagedTripLogSample());
    t.rig.ui.answers = {true, true};
    // The erase runs without a store and so leaves no backup. The restore's backup is then the
    // only one, and undo can lead nowhere but to the erased unit.
    OperationContext noBackup = t.ctx;
    noBackup.backups = nullptr;
    ASSERT_EQ(RunErase(noBackup, {}), Ending::Completed);
    const sim::UnitState erased = t.rig.State();
    ASSERT_EQ(RunRestore(t.ctx), Ending::Completed) << t.Report();
    // Makes sure the restore changed the flash; otherwise the last comparison would hold even if
    // undo did nothing.
    ASSERT_NE(t.rig.State().flash, erased.flash);
    ASSERT_EQ(RunUndo(t.ctx, {}), Ending::Completed) << t.Report();
    EXPECT_TRUE(SameMemory(erased, t.rig.State()));
}

TEST(BackupTrust, ABackupsFolderThatCannotBeReadIsARefusalThatNamesIt)
{
    TrustRig t;
    ASSERT_EQ(RunRepair(t.ctx, {}), Ending::Completed);
    const sim::UnitState repaired = t.rig.State();
    // The folder, with the backup of the repair, replaced by a link to itself.
    fs::remove_all(t.folder);
    // The target is the bare name "backups", which is resolved in the link's own parent folder and
    // so leads to the link itself. Following it fails with the system's "Too many levels of
    // symbolic links".
    fs::create_directory_symlink(t.folder.filename(), t.folder);

    EXPECT_NE(t.store.ReadProblem().find("leads back to itself"), std::string::npos);
    // An unreadable folder also gives an empty list, so callers need ReadProblem() to tell it from
    // a folder without backups.
    EXPECT_TRUE(t.store.List().empty());
    t.rig.ui.answers = {true};
    EXPECT_EQ(RunErase(t.ctx, {}), Outcome::Because(Reason::BackupNotStored, t.store.FolderProblem()));
    ASSERT_EQ(t.rig.ui.errors.size(), 1) << t.Report();
    EXPECT_NE(t.rig.ui.errors[0].indexOf(QString::fromStdString(t.folder.string() + ": Too many levels")), -1)
        << t.Report();
    EXPECT_NE(t.rig.ui.errors[0].indexOf("remove the link"), -1) << t.Report();
    EXPECT_EQ(RunUndo(t.ctx, {}), Ending::Stopped);
    EXPECT_TRUE(t.rig.ui.lines.last().startsWith("Säkerhetskopiornas mapp kan inte läsas")) << t.Report();
    EXPECT_TRUE(SameMemory(repaired, t.rig.State()));
}

TEST(BackupTrust, TheEraseChecksTheFolderBeforeItsQuestion)
{
    TrustRig t;
    fs::create_directories(t.folder);
    fs::permissions(t.folder, fs::perms(0777));
    // A yes is ready although no question is expected. Were the question asked, the run would get
    // past it, and the check on questions would show it.
    t.rig.ui.answers = {true};
    EXPECT_EQ(RunErase(t.ctx, {}), Ending::Stopped);
    EXPECT_TRUE(t.rig.ui.questions.empty());
    ASSERT_EQ(t.rig.ui.errors.size(), 1) << t.Report();
    EXPECT_NE(t.rig.ui.errors[0].indexOf("chmod 700 " + QString::fromStdString(t.folder.string())), -1)
        << t.Report();
    EXPECT_FALSE(t.Wrote());
    EXPECT_TRUE(SameMemory(t.before, t.rig.State()));
}

TEST(BackupTrust, TheAdviceForALinkedFolderNamesWhatCanBeMadePrivate)
{
    struct Case {
        const char* name;
        fs::perms mode;        // of the folder the link leads to
        bool chmodTarget;      // advised: chmod 700 on it; else replace the link
    } cases[] = {
        {"a folder of one's own open to others", fs::perms(0777), true},
        {"a shared folder like /tmp", fs::perms(01777), false},
    };
    // Whose folder counts as one's own must not come from the test's caller.
    EnvGuard notThroughSudo("SUDO_UID", nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrustRig t;
        const fs::path target = t.root / "elsewhere";
        fs::create_directories(target);
        fs::permissions(target, c.mode);
        fs::create_directories(t.folder.parent_path());
        fs::create_directory_symlink(target, t.folder);

        EXPECT_EQ(RunRepair(t.ctx, {}), Ending::Stopped);
        ASSERT_EQ(t.rig.ui.errors.size(), 1);
        const QString error = t.rig.ui.errors[0];
        // The path of the link itself must not appear in a chmod, whichever case it is: the mode
        // to change belongs to the folder behind it.
        EXPECT_EQ(error.indexOf("chmod 700 " + QString::fromStdString(t.folder.string())), -1) << t.Report();
        // Compared with the canonical path, because the temporary folder may itself be reached
        // through links and the advice names the resolved target.
        EXPECT_EQ(error.indexOf("chmod 700 " + QString::fromStdString(fs::canonical(target).string())) != -1,
                  c.chmodTarget)
            << t.Report();
        if (!c.chmodTarget)
            EXPECT_NE(error.indexOf("replace the link " + QString::fromStdString(t.folder.string())), -1)
                << t.Report();
        EXPECT_FALSE(t.Wrote());
    }
}

TEST(BackupTrust, UndoOfANamedFileAppliesTheFolderRuleAlsoWithoutABackup)
{
    TrustRig t;
    ASSERT_EQ(RunRepair(t.ctx, {}), Ending::Completed);
    const sim::UnitState repaired = t.rig.State();
    const fs::path file = t.store.List().at(0).path;
    fs::permissions(t.folder, fs::perms(0777));
    // The state follows the folder's mode at the time of listing; the file has not changed since
    // it was stored.
    ASSERT_EQ(t.store.List().at(0).state, BackupState::NotTrusted);

    OperationContext noBackup = t.ctx;
    noBackup.backups = nullptr;
    // With a store, the open folder could also stop the undo when it keeps its own backup. The run
    // without one shows that reading the named file applies the rule by itself.
    for (const OperationContext* ctx : {&t.ctx, &noBackup}) {
        SCOPED_TRACE(ctx->backups ? "with a backup" : "without a backup");
        EXPECT_EQ(RunUndo(*ctx, {file}), Ending::Stopped);
        EXPECT_TRUE(t.rig.ui.lines.last().startsWith("Säkerhetskopian kan inte läsas")) << t.Report();
        EXPECT_NE(t.rig.ui.lines.last().indexOf("can be changed by other users"), -1) << t.Report();
        EXPECT_TRUE(SameMemory(repaired, t.rig.State()));
    }
    // Private again, the same file is put back.
    fs::permissions(t.folder, fs::perms(0700));
    ASSERT_EQ(RunUndo(noBackup, {file}), Ending::Completed) << t.Report();
    EXPECT_TRUE(SameMemory(t.before, t.rig.State()));
}

TEST(BackupTrust, ThroughSudoTheCallersFolderIsTheirsAndWhatIsMadeThereToo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    const std::string nobody = std::to_string(kNobody);
    // Uses lstat, so a link would report its own owner. A missing path gives uid_t(-1), which
    // equals none of the owners compared below.
    const auto ownerOf = [](const fs::path& p) {
        struct stat st{};
        return ::lstat(p.c_str(), &st) == 0 ? st.st_uid : uid_t(-1);
    };
    {
        SCOPED_TRACE("no folder yet: made for the caller");
        // sudo passes the caller's ids in these two variables. They are set before the rig is made
        // and outlive it, so every step of the rig sees them.
        EnvGuard uid("SUDO_UID", nobody.c_str());
        EnvGuard gid("SUDO_GID", nobody.c_str());
        TrustRig t;
        ASSERT_EQ(RunRepair(t.ctx, {}), Ending::Completed) << t.Report();
        EXPECT_EQ(ownerOf(t.folder), kNobody);
        EXPECT_EQ(ownerOf(t.folder.parent_path()), kNobody);
        ASSERT_EQ(t.store.List().size(), 1u);
        EXPECT_EQ(ownerOf(t.store.List()[0].path), kNobody);
        // The file belongs to the caller while the process runs as root, and it must still count
        // as the store's own, or the undo below would pass it over.
        EXPECT_EQ(t.store.List()[0].state, BackupState::Complete);
        ASSERT_EQ(RunUndo(t.ctx, {}), Ending::Completed) << t.Report();
        EXPECT_TRUE(SameMemory(t.before, t.rig.State()));
    }
    // The caller's own folder, as the caller left it.
    const auto callersFolder = [&](TrustRig& t) {
        // Makes both levels and hands both over, since the parent folder is checked as well as the
        // backups folder.
        fs::create_directories(t.folder);
        for (const fs::path& p : {t.folder, t.folder.parent_path()})
            ASSERT_EQ(::chown(p.c_str(), kNobody, kNobody), 0);
    };
    {
        SCOPED_TRACE("the caller's existing folder");
        EnvGuard uid("SUDO_UID", nobody.c_str());
        EnvGuard gid("SUDO_GID", nobody.c_str());
        TrustRig t;
        callersFolder(t);
        ASSERT_EQ(RunRepair(t.ctx, {}), Ending::Completed) << t.Report();
        ASSERT_EQ(t.store.List().size(), 1u);
        EXPECT_EQ(ownerOf(t.store.List()[0].path), kNobody);
    }
    {
        SCOPED_TRACE("root without sudo: the folder is another user's, and the text says how to run instead");
        // Without the variable, the same folder as in the block before counts as another user's.
        // The setting alone turns a completed repair into a refused one.
        EnvGuard uid("SUDO_UID", nullptr);
        TrustRig t;
        callersFolder(t);
        EXPECT_EQ(RunRepair(t.ctx, {}), Ending::Stopped);
        ASSERT_EQ(t.rig.ui.errors.size(), 1) << t.Report();
        EXPECT_NE(t.rig.ui.errors[0].indexOf("belongs to another user"), -1) << t.Report();
        EXPECT_NE(t.rig.ui.errors[0].indexOf("through sudo"), -1) << t.Report();
        EXPECT_FALSE(t.Wrote());
    }
}

}  // namespace
}  // namespace lumvik::ops_test
