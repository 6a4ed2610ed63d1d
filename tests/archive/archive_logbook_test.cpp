// The logbook's facts in the archive: places, fittings and readings kept and
// covered by verify; a place's class and purpose given to the trips ending in
// it; the logbook read back for the year's figures and the report.
#include "journal/date_range.h"
#include "tests/archive/archive_fixture.h"

namespace lumvik::test {
namespace {

// The leading zero digit matters: the text form below is padded to all 16 hex digits, and both the
// logbook's unit field and the subjects named by verify are compared with it in that form.
constexpr uint64_t kBookUnit = 0x0123456789ABCDEFull;
const QString kBookUnitText = "0123456789ABCDEF";

// Where ThreeTrips' first and second trips end.
Place Office()
{
    // AddTrip ends a trip 0.02 degrees north and 0.03 east of its start, so the first trip, from
    // 59.30, 18.00, ends at 59.32, 18.03, the centre of this place.
    Place p;
    p.name = "Kontoret";
    p.position = {59.32, 18.03};
    p.radiusMetres = 200;
    p.address = "Storgatan 1";
    p.tripClass = TripClass::Business;
    p.purpose = "Kontorsarbete";
    return p;
}
Place Customer()
{
    Place p;
    // The second trip starts at 59.40, 18.10 and so ends at 59.42, 18.13. The third ends at 59.52,
    // 18.23, outside both places, which keeps one trip without a class. The radius is left at the
    // default of Place.
    p.name = "Kunden";
    p.position = {59.42, 18.13};
    p.tripClass = TripClass::Business;
    p.purpose = "Kundbesök";
    return p;
}

class ArchiveLogbookTest : public ArchiveTest {
protected:
    // Three trips, trip 2 with a purpose of the user's, the two places, a
    // fitting and two readings.
    void Fill(JournalArchive& a)
    {
        // The order matters: the user's purpose is stored before the places are, so that SetPlace
        // meets a trip that already has one. Fill returns void because the ASSERT_ macros need it.
        ImportResult r;
        std::string error;
        ASSERT_TRUE(a.Import(kBookUnit, 1, 12, JournalOfRecords(ThreeTrips()), r, error)) << error;
        TripEdit own;
        own.purpose = "Leverans";
        // Trip ids count from 1 in a new archive, so id 2 is the trip the tests see as trips[1].
        const int64_t two[] = {2};
        ASSERT_TRUE(a.Edit(two, own, error)) << error;
        ASSERT_TRUE(a.SetPlace(Office(), error)) << error;
        ASSERT_TRUE(a.SetPlace(Customer(), error)) << error;
        ASSERT_TRUE(a.FitVehicle(kBookUnit, "ABC123", VehicleKind::CompanyDiesel, *MakeLocalDay(2024, 1, 1), error));
        // The two readings enclose all three trips: 45 km on the odometer against 12 + 25 + 4 = 41
        // km driven in the trips.
        ASSERT_TRUE(a.AddReading(kBookUnit, {1709528400, 3600}, 10000, error)) << error;  // 2024-03-04 06:00
        ASSERT_TRUE(a.AddReading(kBookUnit, {1709769600, 3600}, 10045, error)) << error;  // 2024-03-07 01:00
    }
};

TEST_F(ArchiveLogbookTest, APlaceGivesTripsEndingThereWhatTheyLackAsSetByThePlace)
{
    JournalArchive a = OpenArchive();
    Fill(a);
    std::string error;
    std::vector<ArchivedTrip> trips = a.Trips({}, error);
    ASSERT_EQ(trips.size(), 3u);
    EXPECT_EQ(trips[0].tripClass, TripClass::Business);
    EXPECT_EQ(trips[0].purpose, "Kontorsarbete");
    EXPECT_EQ(trips[1].tripClass, TripClass::Business);
    EXPECT_EQ(trips[1].purpose, "Leverans");  // the user's stays
    EXPECT_EQ(trips[2].tripClass, TripClass::Unset);
    // Trip 2 has exactly two entries, the user's purpose and then the class from the place; the
    // import itself adds none to a trip's history.
    const std::vector<HistoryEntry> two = a.History(2, error);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].source, "");
    EXPECT_EQ(two[1].field, "class");
    EXPECT_EQ(two[1].source, "place:Kunden");

    // A read that brings a new trip ending at the office: it takes the place's too.
    std::vector<TripRecord> later = ThreeTrips();
    // Same start as the first trip, so it also ends at the office. The whole list is imported
    // again, and r.added == 1 shows that the three known trips are not stored twice. No SetPlace
    // follows: Import applies the stored places itself.
    AddTrip(later, 8, 7, 59.30f, 18.00f, 7);
    ImportResult r;
    ASSERT_TRUE(a.Import(kBookUnit, 1, 12, JournalOfRecords(later), r, error)) << error;
    ASSERT_EQ(r.added, 1u);
    trips = a.Trips({}, error);
    EXPECT_EQ(trips[3].purpose, "Kontorsarbete");
    EXPECT_EQ(a.History(trips[3].id, error).back().source, "place:Kontoret");

    // Removing a place leaves what it gave.
    ASSERT_TRUE(a.RemovePlace("Kontoret", error)) << error;
    EXPECT_FALSE(a.RemovePlace("Kontoret", error));
    EXPECT_NE(error.find("Kontoret"), std::string::npos);
    EXPECT_EQ(a.Trips({}, error)[0].purpose, "Kontorsarbete");
    EXPECT_EQ(a.Places(error).size(), 1u);
    const VerifyResult v = a.Verify(error);
    EXPECT_TRUE(v.Intact()) << v.why;
}

TEST_F(ArchiveLogbookTest, TheLogbookIsReadBackWithOdometerAndSeals)
{
    JournalArchive a = OpenArchive();
    Fill(a);
    std::string hash, error;
    // The seal must come before the edit below, since only a change made after it is listed in
    // changedAfterSeal. The original value there is the purpose that the office gave during Fill.
    ASSERT_TRUE(a.Seal(2024, 3, kBookUnit, hash, error)) << error;
    TripEdit late;
    late.purpose = "Möte";
    const int64_t one[] = {1};
    ASSERT_TRUE(a.Edit(one, late, error));

    Logbook book;
    ASSERT_TRUE(ReadLogbook(a, kBookUnit, book, error)) << error;
    ASSERT_EQ(book.trips.size(), 3u);
    EXPECT_EQ(book.trips[0].unit, kBookUnitText);
    // AddTrip passes the distance as km * 1000, so 25 km goes in as 25000; the tolerances here and
    // on the latitude absorb float rounding.
    EXPECT_NEAR(book.trips[1].gpsKm, 25, 1e-3);
    ASSERT_TRUE(book.trips[0].to);
    EXPECT_NEAR(book.trips[0].to->latitude, 59.32, 1e-4);
    ASSERT_EQ(book.places.size(), 2u);
    ASSERT_EQ(book.fittings.size(), 1u);
    EXPECT_EQ(book.fittings[0].registration, "ABC123");
    EXPECT_EQ(book.fittings[0].kind, VehicleKind::CompanyDiesel);
    ASSERT_EQ(book.readings.size(), 2u);
    EXPECT_EQ(book.readings[1].km, 10045);
    ASSERT_EQ(book.seals.size(), 1u);
    EXPECT_EQ(book.seals[0].hash.toStdString(), hash);
    ASSERT_EQ(book.trips[0].changedAfterSeal.size(), 1u);
    EXPECT_EQ(book.trips[0].changedAfterSeal[0].original, "Kontorsarbete");
    EXPECT_EQ(book.trips[0].changedAfterSeal[0].current, "Möte");

    // Another unit's logbook holds none of these trips, readings or fittings.
    ASSERT_TRUE(ReadLogbook(a, kBookUnit + 1, book, error)) << error;
    // The same book held three trips a moment ago, so the empty lists also show that ReadLogbook
    // replaces earlier contents rather than adding to them.
    EXPECT_TRUE(book.trips.empty());
    EXPECT_TRUE(book.readings.empty());
    EXPECT_TRUE(book.fittings.empty());
    EXPECT_EQ(book.places.size(), 2u);  // places are everyone's
}

// A place, fitting or reading changed behind the tool's back breaks verify.
// What the archive refuses, each as its kind and what it names, and the
// archive as it was before.
TEST_F(ArchiveLogbookTest, RefusalsNameTheirKind)
{
    JournalArchive a = OpenArchive();
    Fill(a);
    std::string error;
    const std::size_t entries = a.History(std::nullopt, error).size();
    Place unnamed = Office();
    unnamed.name = "  ";
    // Trip 2 exists and trip 7 does not. The edit must be refused as a whole, which the check of
    // trip 2's note after the loop confirms.
    const int64_t ids[] = {2, 7};
    TripEdit edit;
    edit.note = "x";
    std::string hash;
    struct Case {
        const char* what;
        std::function<bool(std::string&)> change;
        ArchiveProblem problem;
        std::string subject;
    };
    // The lambdas capture the locals above by reference, so those must be declared first. A name
    // of blanks counts as no name, and May has nothing to seal because the trips are all in March.
    const Case cases[] = {
        {"unknown trip", [&](std::string& e) { return a.Edit(ids, edit, e); }, ArchiveProblem::NoSuchTrip, "7"},
        {"unknown place", [&](std::string& e) { return a.RemovePlace("Borta", e); }, ArchiveProblem::NoSuchPlace,
         "Borta"},
        {"unnamed place", [&](std::string& e) { return a.SetPlace(unnamed, e); }, ArchiveProblem::PlaceWithoutName,
         ""},
        {"no registration",
         [&](std::string& e) { return a.FitVehicle(kBookUnit, " ", VehicleKind::Own, 0, e); },
         ArchiveProblem::VehicleWithoutRegistration, ""},
        {"negative reading", [&](std::string& e) { return a.AddReading(kBookUnit, JournalTime{1709280000, 3600}, -2, e); },
         ArchiveProblem::NegativeReading, "-2.0"},
        {"empty month", [&](std::string& e) { return a.Seal(2024, 5, std::nullopt, hash, e); },
         ArchiveProblem::NothingToSeal, "2024-05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string e;
        EXPECT_FALSE(c.change(e));
        EXPECT_FALSE(e.empty());
        // Read straight after the refused call, because a later successful change resets lastError
        // to None.
        EXPECT_EQ(a.lastError().problem, c.problem) << e;
        EXPECT_EQ(a.lastError().subject, c.subject) << e;
    }
    EXPECT_EQ(a.History(std::nullopt, error).size(), entries);
    EXPECT_EQ(a.Trips({}, error)[1].note, "");
    // A change that succeeds leaves no refusal behind.
    EXPECT_TRUE(a.AddReading(kBookUnit, JournalTime{1709280000, 3600}, 2, error)) << error;
    EXPECT_EQ(a.lastError().problem, ArchiveProblem::None);
}

TEST_F(ArchiveLogbookTest, VerifyCoversPlacesFittingsAndReadings)
{
    struct Case {
        const char* name;
        const char* sql;
        const char* said;
    };
    // The SQL relies on values from Fill, such as the place Kunden and the reading 10045; if those
    // change, the statements match no row and verify stays intact.
    const Case cases[] = {
        {"place moved", "UPDATE places SET radius = 5000 WHERE name = 'Kunden'", "place Kunden"},
        {"place added", "INSERT INTO places(name, latitude, longitude, radius) VALUES('Hemma', 59, 18, 100)",
         "in no entry"},
        {"fitting changed", "UPDATE fittings SET kind = 0", "vehicle 0123456789ABCDEF 2024-01-01"},
        {"reading removed", "DELETE FROM readings WHERE km = 10045", "odometer 0123456789ABCDEF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new archive: the previous case's altered tables would otherwise fail
        // the first Verify below.
        std::filesystem::remove_all(file.parent_path());
        {
            // The inner block closes the archive before RawSql opens its own connection to the
            // file. The intact result here ties the later failure to the SQL alone.
            JournalArchive a = OpenArchive();
            Fill(a);
            std::string error;
            const VerifyResult v = a.Verify(error);
            ASSERT_TRUE(v.Intact()) << v.why;
        }
        RawSql(file, c.sql);
        // Opening the altered file still succeeds; it is Verify that finds the difference between
        // the tables and the recorded entries.
        JournalArchive a = OpenArchive();
        std::string error;
        const VerifyResult v = a.Verify(error);
        EXPECT_FALSE(v.Intact());
        EXPECT_NE(v.why.find(c.said), std::string::npos) << v.why;
    }
}

}  // namespace
}  // namespace lumvik::test
