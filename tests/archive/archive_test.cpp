// The archive's own behaviour: where and how it is made, which files it
// refuses, migrations, import, edits, the history, seals and verify.
#include <sys/stat.h>

#include "journal/archive/archive_copy.h"
#include "journal/archive/archive_entry.h"
#include "journal/archive/archive_location.h"
#include "journal/archive/archive_schema.h"
#include "tests/archive/archive_fixture.h"

namespace lumvik::test {
namespace {

// Drives the journal archive through its public calls on a file in a temporary folder and reads
// the result back three ways: as trips, as history entries and as the verdict of a verify. A
// typical test opens the archive, imports the trips of ThreeTrips, changes something and checks
// what was recorded. Trip ids and entry numbers count from 1 in a fresh archive, and the
// expectations are written against those numbers, so the order of imports and edits inside a test
// matters. Where a file must be foreign, old or tampered with, raw SQL or plain bytes make it
// while no archive object has it open.
constexpr uint64_t kUnit = 0x0123456789ABCDEFull;

// The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type, so
// the result compares directly with 0600 or 0700.
mode_t ModeOf(const std::filesystem::path& p)
{
    // Zeroed, so a failed stat records its failure and then returns mode 0 instead of stray bits.
    struct stat st{};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

TEST_F(ArchiveTest, IsMadePrivateInWalModeWithTheLatestSchema)
{
    // The fixture's path must be the one the program picks by default, or the mode checks below
    // would say nothing about the archive a user gets.
    ASSERT_EQ(file, DefaultArchivePath());
    JournalArchive a = OpenArchive();
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(ModeOf(file.parent_path()), 0700u);
    std::string error;
    EXPECT_EQ(a.db().QueryInt("PRAGMA user_version", error), JournalArchive::kSchemaVersion);
    // SQLite keeps this setting per connection, not in the file, so it is asked on the archive's
    // own connection; the refused insert below depends on it.
    EXPECT_EQ(a.db().QueryInt("PRAGMA foreign_keys", error), 1);
    SqliteStatement mode(a.db(), "PRAGMA journal_mode");
    ASSERT_TRUE(mode.Step());
    EXPECT_EQ(mode.Text(0), "wal");
    // A trip of a unit the archive does not know is refused.
    EXPECT_FALSE(a.db().Exec("INSERT INTO trips(unit, points) VALUES(99, x'00')", error));
}

// The file and then its folder are made writable for the group. Each time the refusal must come
// both as a sentence with the whole command to run and as the separate parts of ArchiveError.
TEST_F(ArchiveTest, RefusesFilesOthersMayChangeAndNamesTheFix)
{
    // Only makes the file and its folder; the returned archive is closed again at the end of this
    // statement.
    OpenArchive();
    struct Case {
        std::filesystem::path path;
        mode_t mode;
        std::string fix;
        bool folder;
    };
    // 0620 lets the group write the file, 0770 lets it add and replace files in the folder. Either
    // one is enough for a refusal.
    for (const Case& c : {Case{file, 0620, "chmod 600", false}, Case{file.parent_path(), 0770, "chmod 700", true}}) {
        // Put back at the end of the round, so the folder's case meets a file that is private
        // again and the folder is the only thing to object to.
        const mode_t before = ModeOf(c.path);
        ::chmod(c.path.c_str(), c.mode);
        std::string error;
        ArchiveError why;
        EXPECT_FALSE(JournalArchive::Open(file, error, why));
        EXPECT_NE(error.find(c.fix + " " + c.path.string()), std::string::npos) << error;
        EXPECT_EQ(why.problem, ArchiveProblem::OpenToOthers);
        EXPECT_EQ(why.subject, c.path.string());
        // The detail holds the mode alone: "600" for the file, "700" for the folder.
        EXPECT_EQ("chmod " + why.detail, c.fix);
        EXPECT_EQ(why.folder, c.folder);
        ::chmod(c.path.c_str(), before);
    }
}

TEST_F(ArchiveTest, LeavesForeignDamagedAndNewerFilesAsTheyAre)
{
    // No archive is opened first here, so the folder is made by hand, and made private: otherwise
    // the refusal could be about the permissions instead of the content.
    std::filesystem::create_directories(file.parent_path());
    ::chmod(file.parent_path().c_str(), 0700);
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* said;
        ArchiveProblem problem;
    };
    // Three ways to be unusable: bytes without an SQLite header, a sound database that lacks the
    // archive's application id, and one that has the id but a schema number of 99.
    const Case cases[] = {
        {"text", [&] { WriteWhole(file, std::string(5000, 'x')); }, "damaged or no SQLite file",
         ArchiveProblem::Damaged},
        {"foreign", [&] { RawSql(file, "CREATE TABLE notes(x); INSERT INTO notes VALUES(1)"); }, "another program",
         ArchiveProblem::Foreign},
        {"newer", [&] { RawSql(file, "PRAGMA application_id=" + std::to_string(kArchiveApplicationId) +
                                         "; PRAGMA user_version=99; CREATE TABLE t(x)"); }, "newer version",
         ArchiveProblem::Newer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the SQL of the next case would run against the file of the case before, and
        // the foreign case would meet 5000 letters instead of an empty path.
        std::filesystem::remove(file);
        c.make();
        ::chmod(file.c_str(), 0600);
        // Taken after the file is complete and compared once Open has refused it. Even a switch to
        // WAL mode would show, since SQLite notes that in the file's header.
        const std::string before = ReadWhole(file);
        std::string error;
        ArchiveError why;
        EXPECT_FALSE(JournalArchive::Open(file, error, why));
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
        EXPECT_NE(error.find("left as it is"), std::string::npos) << error;
        EXPECT_EQ(why.problem, c.problem);
        EXPECT_EQ(why.subject, file.string());
        EXPECT_EQ(ReadWhole(file), before);
    }
}

// Four imports in a row: new trips, the same again, the same with one point altered and one trip
// more, and the same trips under another unit id. They add 3, 0, 1 and 3.
TEST_F(ArchiveTest, ImportKeepsEachTripOnceWithThePointsFirstRead)
{
    JournalArchive a = OpenArchive();
    ImportResult r;
    std::string error;
    ASSERT_TRUE(a.Import(kUnit, 1, 12, JournalOfRecords(ThreeTrips()), r, error)) << error;
    EXPECT_EQ(r.added, 3u);
    EXPECT_EQ(r.unitTrips, 3u);
    ASSERT_TRUE(a.Import(kUnit, 1, 12, JournalOfRecords(ThreeTrips()), r, error)) << error;
    EXPECT_EQ(r.added, 0u);

    // Read again after a repair changed a trip's later points and the unit
    // drove once more: the changed trip keeps its first points.
    std::vector<TripRecord> later = ThreeTrips();
    // Record 4 is the middle point of the second trip, which takes records 3 to 5. Its start is
    // untouched, so the trip is still recognised and not added a second time.
    later[4].setTripMeter(1.0f);
    AddTrip(later, 7, 7, 59.6f, 18.3f, 9);
    ASSERT_TRUE(a.Import(kUnit, 1, 12, JournalOfRecords(later), r, error)) << error;
    EXPECT_EQ(r.added, 1u);
    EXPECT_EQ(r.unitTrips, 4u);
    // The same trips from another unit are that unit's.
    ASSERT_TRUE(a.Import(kUnit + 1, 1, 12, JournalOfRecords(ThreeTrips()), r, error)) << error;
    // Identical points do not make these duplicates: the unit is part of what tells trips apart.
    EXPECT_EQ(r.added, 3u);

    // Limits the list to the first unit; without it the three trips of the other unit would be
    // counted too.
    TripQuery ofUnit;
    ofUnit.unitId = kUnit;
    const std::vector<ArchivedTrip> trips = a.Trips(ofUnit, error);
    ASSERT_EQ(trips.size(), 4u);
    const std::vector<TripRecord> first = ThreeTrips();
    ASSERT_EQ(trips[1].points.size(), 3u);
    // Compared with a fresh ThreeTrips, not with the altered list: the altered trip meter must not
    // have replaced the stored one.
    EXPECT_EQ(trips[1].points[1].Bytes(), first[4].Bytes());
    EXPECT_NEAR(*trips[3].Figures().distanceKm, 9.0, 1e-3);
    EXPECT_EQ(a.Units(error).size(), 2u);
    // The second import added nothing and so wrote no entry, which leaves three entries for four
    // imports.
    EXPECT_EQ(a.History({}, error).size(), 3u);  // the three imports that added
    EXPECT_TRUE(a.Verify(error).Intact());
}

TEST_F(ArchiveTest, EditsAreAllOrNoneAndEachChangeIsAnEntry)
{
    JournalArchive a = OpenArchive();
    ImportResult r;
    std::string error;
    ASSERT_TRUE(a.Import(kUnit, 1, 12, JournalOfRecords(ThreeTrips()), r, error));
    TripEdit edit;
    edit.tripClass = TripClass::Business;
    edit.purpose = "Kundbesök";
    // The ids follow the import: the three trips got 1, 2 and 3.
    const int64_t both[] = {1, 2};
    ASSERT_TRUE(a.Edit(both, edit, error)) << error;
    // One unknown trip refuses the whole edit.
    TripEdit other;
    other.note = "x";
    // Trip 3 exists and comes first, so an edit that wrote as it went would have changed it before
    // meeting 77. Its empty note is checked further down.
    const int64_t withUnknown[] = {3, 77};
    EXPECT_FALSE(a.Edit(withUnknown, other, error));
    EXPECT_NE(error.find("77"), std::string::npos);
    // Setting what is there already adds nothing.
    ASSERT_TRUE(a.Edit(both, edit, error));

    const std::vector<ArchivedTrip> trips = a.Trips({}, error);
    EXPECT_EQ(trips[0].tripClass, TripClass::Business);
    EXPECT_EQ(trips[1].purpose, "Kundbesök");
    EXPECT_EQ(trips[2].note, "");
    // History with a trip id gives that trip's entries alone, one for each field changed, the
    // class before the purpose.
    const std::vector<HistoryEntry> h = a.History(2, error);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].field, "class");
    EXPECT_EQ(h[0].newValue, "business");
    EXPECT_EQ(h[1].oldValue, "");
    EXPECT_EQ(h[1].newValue, "Kundbesök");
    const VerifyResult v = a.Verify(error);
    EXPECT_TRUE(v.Intact()) << v.why;
    // One import, plus two fields on each of two trips: 1 + 2 × 2 = 5. Neither the refused edit
    // nor the repeated one added to it.
    EXPECT_EQ(v.entries, 5);

    // The history refuses to be changed, even by plain SQL.
    EXPECT_FALSE(a.db().Exec("UPDATE history SET new = 'private' WHERE seq = 2", error));
    // The refusals come from triggers in the database itself; the verify test has to drop them by
    // name before it can tamper with an entry.
    EXPECT_FALSE(a.db().Exec("DELETE FROM history WHERE seq = 5", error));
}

TEST_F(ArchiveTest, ChangesAfterASealAreMarked)
{
    JournalArchive a = OpenArchive();
    ImportResult r;
    std::string error;
    std::vector<TripRecord> records = ThreeTrips();
    // A trip in April, outside the sealed month.
    records.push_back(Point(1, 8, 0, 59.3f, 18.0f, 0, 0x00));
    // Both points are moved, the start and the end, so the whole trip lies in April. It is the
    // fourth trip in the import and gets id 4.
    records.back().month = 4;
    records.push_back(Point(1, 8, 30, 59.32f, 18.03f, 10000, 0x06));
    records.back().month = 4;
    ASSERT_TRUE(a.Import(kUnit, 1, 12, JournalOfRecords(records), r, error)) << error;
    std::string hash;
    ASSERT_TRUE(a.Seal(2024, 3, std::nullopt, hash, error)) << error;
    // A hash of 32 bytes written as hex digits.
    EXPECT_EQ(hash.size(), 64u);
    std::string again;
    ASSERT_TRUE(a.Seal(2024, 3, std::nullopt, again, error));
    EXPECT_EQ(again, hash);  // nothing changed in between

    TripEdit edit;
    edit.purpose = "Leverans";
    // One edit over a trip in the sealed month and one outside it: the mark has to follow each
    // trip's own month, not the edit as a whole.
    const int64_t ids[] = {1, 4};
    ASSERT_TRUE(a.Edit(ids, edit, error)) << error;
    const std::vector<HistoryEntry> march = a.History(1, error), april = a.History(4, error);
    ASSERT_EQ(march.size(), 1u);
    EXPECT_TRUE(march[0].afterSeal);
    ASSERT_EQ(april.size(), 1u);
    EXPECT_FALSE(april[0].afterSeal);
    ASSERT_TRUE(a.Seal(2024, 3, std::nullopt, again, error));
    // The purpose of trip 1 is part of what the seal covers, so sealing March again after the edit
    // gives another hash.
    EXPECT_NE(again, hash);
    EXPECT_TRUE(a.Verify(error).Intact());
}

// Each way of changing the file behind the tool's back, and the entry verify names.
TEST_F(ArchiveTest, VerifyNamesTheFirstEntryThatDisagrees)
{
    struct Case {
        const char* name;
        std::string sql;
        // Empty when no entry can be blamed, as for a trip row that no import entry mentions.
        std::optional<int64_t> entry;
        const char* said;
        VerifyProblem problem;
        // The facts of the message as separate strings. For a trip that disagrees they are the
        // trip, the field, the value in the trip and the value in the history.
        std::vector<std::string> values;
    };
    // Every case starts from three entries: the import is 1, the class of trip 2 is 2 and its
    // purpose is 3. With entry 2 deleted, verify names 3, the first one after the gap. A changed
    // field is blamed on the entry that last set it, or on the import when no edit ever did. The
    // added row gets id 4.
    const Case cases[] = {
        {"history value", "DROP TRIGGER history_no_update; UPDATE history SET new = 'Semester' WHERE seq = 3", 3,
         "does not match its hash", VerifyProblem::EntryChanged, {"3", "edit"}},
        {"history row gone", "DROP TRIGGER history_no_delete; DELETE FROM history WHERE seq = 2", 3, "missing",
         VerifyProblem::EntriesMissing, {"3", "1"}},
        {"trip field", "UPDATE trips SET purpose = 'Semester' WHERE id = 2", 3, "history says 'Kundbesök'",
         VerifyProblem::TripDisagrees, {"2", "purpose", "Semester", "Kundbesök"}},
        {"trip field never set", "UPDATE trips SET driver = 'Eva' WHERE id = 3", 1, "trip 3's driver",
         VerifyProblem::TripDisagrees, {"3", "driver", "Eva", ""}},
        {"trip points", "UPDATE trips SET points = substr(points, 1, 38) WHERE id = 1", 1, "no longer matches",
         VerifyProblem::ImportDisagrees, {"1", "1", "3"}},
        {"trip removed", "DELETE FROM trips WHERE id = 3", 1, "no longer matches", VerifyProblem::ImportDisagrees,
         {"1", "1", "3"}},
        {"trip added", "INSERT INTO trips(unit, points) SELECT unit, zeroblob(57) FROM trips WHERE id = 1",
         std::nullopt, "in no import entry", VerifyProblem::TripWithoutImport, {"4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole folder goes, not just the database, so nothing of the case before is left and
        // ids start from 1 again.
        std::filesystem::remove_all(file.parent_path());
        {
            // The inner block closes this archive before the raw SQL touches the file.
            JournalArchive a = OpenArchive();
            ImportResult r;
            std::string error;
            ASSERT_TRUE(a.Import(kUnit, 1, 12, JournalOfRecords(ThreeTrips()), r, error));
            TripEdit edit;
            edit.tripClass = TripClass::Business;
            edit.purpose = "Kundbesök";
            const int64_t id[] = {2};
            ASSERT_TRUE(a.Edit(id, edit, error));
            // Shows the archive was sound just before, so a disagreement found later comes from
            // the case's SQL.
            ASSERT_TRUE(a.Verify(error).Intact());
        }
        RawSql(file, c.sql);
        // Opening succeeds on the altered file; the disagreement is for Verify to find.
        JournalArchive a = OpenArchive();
        std::string error;
        const VerifyResult v = a.Verify(error);
        EXPECT_FALSE(v.Intact());
        EXPECT_EQ(v.firstBadEntry, c.entry) << v.why;
        EXPECT_NE(v.why.find(c.said), std::string::npos) << v.why;
        EXPECT_EQ(v.problem, c.problem) << v.why;
        EXPECT_EQ(v.values, c.values) << v.why;
    }
}

// An archive of schema 1 (no marks, no triggers) with a trip and its entry,
// as that version wrote them.
TEST_F(ArchiveTest, MigratesFromEveryEarlierVersionAfterACopy)
{
    // Round 0 stands for a file without any schema, trip or entry, so the expectations below split
    // on from > 0.
    for (int from = 0; from < JournalArchive::kSchemaVersion; ++from) {
        SCOPED_TRACE(from);
        std::filesystem::remove_all(folder.path / "data");
        std::filesystem::create_directories(file.parent_path());
        ::chmod(file.parent_path().c_str(), 0700);
        std::string steps;
        // The first steps of the migration list build the old schema: for from = 2, steps 0 and 1
        // are run.
        for (int k = 0; k < from; ++k)
            steps += std::string(ArchiveMigrations()[static_cast<std::size_t>(k)]);
        if (from > 0) {
            // One trip and its import entry, hashed as the entry rules say.
            const Journal j = JournalOfRecords(ThreeTrips());
            // The records lie one after another in memory, and the first three of them are the
            // first trip, hence 3 * kSize bytes here and in the stored blob.
            const auto* bytes = reinterpret_cast<const uint8_t*>(j.records.data());
            QCryptographicHash content(QCryptographicHash::Sha256);
            HashTripContent(content, 1, kUnit, {bytes, 3 * TripRecord::kSize}, 0);
            // The field "1-1" is the range of trip ids the import added, here one trip, and the
            // new value is the hash of their content. The trip itself is left unset, since an
            // import entry belongs to the unit.
            HistoryEntry e{1, 1700000000, "import", kUnit, std::nullopt, "1-1", "", Hex(content.result()), false, ""};
            // The first entry has none before it, so the chain starts from an empty previous hash.
            const EntryHash hash = ChainHash({}, e);
            // SQLite integers are signed 64-bit numbers, so the unit id is written as one.
            steps += "INSERT INTO units(n, unit_id) VALUES(1, " + std::to_string(static_cast<int64_t>(kUnit)) + ");";
            steps += "INSERT INTO trips(id, unit, points) VALUES(1, 1, x'" +
                     Hex(QByteArray(reinterpret_cast<const char*>(bytes), 3 * TripRecord::kSize)) + "');";
            // These values have to be exactly those hashed above; a different time or range would
            // make verify reject the entry.
            steps += "INSERT INTO history(seq, time, kind, unit, field, new, hash) VALUES(1, 1700000000, 'import', " +
                     std::to_string(static_cast<int64_t>(kUnit)) + ", '1-1', '" + e.newValue + "', x'" +
                     Hex(QByteArray(reinterpret_cast<const char*>(hash.data()), 32)) + "');";
            // The application id makes the file count as an archive at all, and the version tells
            // which migrations it still needs.
            steps += "PRAGMA application_id=" + std::to_string(kArchiveApplicationId) +
                     "; PRAGMA user_version=" + std::to_string(from) + ";";
        }
        RawSql(file, steps);
        ::chmod(file.c_str(), 0600);

        JournalArchive a = OpenArchive();
        std::string error;
        EXPECT_EQ(a.db().QueryInt("PRAGMA user_version", error), JournalArchive::kSchemaVersion);
        const VerifyResult v = a.Verify(error);
        EXPECT_TRUE(v.Intact()) << v.why;
        // The one entry written by hand must still verify under the newest schema, so a migration
        // may not alter what its hash covers.
        EXPECT_EQ(v.entries, from > 0 ? 1 : 0);
        // A copy is due only when there was something to lose: round 0 had no archive yet.
        EXPECT_EQ(NewestArchiveCopy(file, ArchiveCopyFolder(file)).has_value(), from > 0);
        TripEdit edit;
        edit.note = "after the migration";
        const int64_t id[] = {1};
        // In round 0 there is no trip 1 and the edit is refused. Otherwise the new entry is
        // chained onto the one written by hand, which the last verify confirms.
        EXPECT_EQ(a.Edit(id, edit, error), from > 0) << error;
        EXPECT_TRUE(a.Verify(error).Intact());
    }
}

TEST_F(ArchiveTest, IsCopiedOnceADayAtFirstUse)
{
    {
        JournalArchive a = OpenArchive();  // made now: nothing to copy yet
        ImportResult r;
        std::string error;
        ASSERT_TRUE(a.Import(kUnit, 1, 12, JournalOfRecords(ThreeTrips()), r, error));
    }
    const std::filesystem::path backups = ArchiveCopyFolder(file);
    EXPECT_FALSE(NewestArchiveCopy(file, backups));
    // The first of these opens finds an archive not yet copied today and copies it; the second
    // finds that copy and makes none.
    for (int use = 0; use < 2; ++use)
        OpenArchive();
    ASSERT_EQ(TempFolder::Names(backups).size(), 1u);
    std::string error;
    // The copy is opened as an archive in its own right and must hold the trips imported before it
    // was made.
    std::optional<JournalArchive> copy = JournalArchive::Open(*NewestArchiveCopy(file, backups), error);
    ASSERT_TRUE(copy) << error;
    EXPECT_EQ(copy->Trips({}, error).size(), 3u);
}

TEST_F(ArchiveTest, KeepsTheNewestTenCopies)
{
    JournalArchive a = OpenArchive();
    const std::filesystem::path copies = folder.path / "copies";
    std::string error;
    // Two more than are kept. They follow each other at once, so copies made within moments must
    // not overwrite one another, or the count below would fall short.
    for (int k = 0; k < 12; ++k)
        ASSERT_TRUE(CopyArchive(a.db(), file, copies, error)) << error;
    const std::vector<std::string> names = TempFolder::Names(copies);
    EXPECT_EQ(names.size(), kArchiveCopiesKept);
    // A copy holds the same trips as the archive and has to be just as private.
    EXPECT_EQ(ModeOf(copies / names.back()), 0600u);
    EXPECT_TRUE(ArchiveCopiedToday(file, copies));
    // A copy is an archive of its own.
    std::optional<JournalArchive> copy = JournalArchive::Open(copies / names.back(), error);
    EXPECT_TRUE(copy) << error;
}

}  // namespace
}  // namespace lumvik::test
