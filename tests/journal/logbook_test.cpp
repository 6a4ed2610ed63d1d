// The logbook on plain values: places label trips as the nearest circle that
// holds them (the grid finds what measuring every place would), the
// odometer follows the readings scaled by GPS km, the rates follow their
// dates, and the period's figures and the CSV add up what a tax office asks.

#include <gtest/gtest.h>

#include <QLocale>
#include <random>

#include "journal/logbook/logbook_csv.h"
#include "journal/logbook/logbook_rows.h"
#include "journal/logbook/logbook_texts.h"
#include "journal/logbook/odometer.h"
#include "journal/logbook/places.h"
#include "journal/logbook/rates.h"
#include "journal/logbook/year_figures.h"

namespace lumvik {
namespace {

// Feeds hand-made trips, places, readings and fittings to the logbook's calculations and compares
// the results with figures worked out by hand. PlaceIndex turns positions into places,
// OdometerModel turns GPS km and readings into odometer values, and the period's figures, summary
// lines and CSV are checked on top of a complete Logbook. Noon, Trip and Reading build the values,
// and SampleYear is the shared book, which several tests alter in their own copy. Its distances
// and dates are tied to the expected sums, so a change there touches the figure, summary and CSV
// tests alike.
const QString kUnit = QStringLiteral("00A1B2C3D4E5F607");

// Noon UTC (offset 0) on a day, plus minutes: far from any midnight, so the
// process's time zone does not move a trip to another day.
JournalTime Noon(int year, int month, int day, int minutes = 0)
{
    // With offset 0 local time equals UTC. The minutes place a second trip on the same day: 120
    // gives 14:00.
    return {*MakeLocalDay(year, month, day) * 86400 + 12 * 3600 + minutes * 60, 0};
}

// Every trip lasts half an hour and has no from or to; a test that needs the ends sets them
// itself.
LogbookTrip Trip(int64_t id, JournalTime start, double km, TripClass c = TripClass::Unset, QString purpose = {})
{
    LogbookTrip t;
    t.id = id;
    t.unit = kUnit;
    t.start = start;
    t.end = {start.utcSeconds + 1800, start.offsetSeconds};
    t.gpsKm = km;
    t.tripClass = c;
    t.purpose = std::move(purpose);
    return t;
}

// The pointers lead into the given vector, so it must outlive whatever uses them and must not grow
// or shrink meanwhile. Changing a trip in place is fine.
std::vector<const LogbookTrip*> Pointers(const std::vector<LogbookTrip>& trips)
{
    std::vector<const LogbookTrip*> out;
    for (const LogbookTrip& t : trips)
        out.push_back(&t);
    return out;
}

// ---- places ------------------------------------------------------------------

// North of a position by metres.
GeoPoint North(GeoPoint p, double metres) { return {p.latitude + metres / 111195.08, p.longitude}; }

TEST(LogbookPlaces, ThePointIsLabelledByTheNearestCircleThatHoldsIt)
{
    // The office and the store are 200 m apart with radii of 150 m, so their circles overlap
    // between 50 and 150 m north of the office, and at 100 m the nearer centre changes.
    const GeoPoint office{59.33, 18.06};
    std::vector<Place> places{
        {QStringLiteral("Kontoret"), office, 150, QStringLiteral("Storgatan 1"), TripClass::Unset, {}},
        // Overlaps the office's circle; its centre 200 m north.
        {QStringLiteral("Lagret"), North(office, 200), 150, {}, TripClass::Unset, {}},
        {QStringLiteral("Kunden"), {57.7, 11.97}, 2000, {}, TripClass::Unset, {}},
    };
    const PlaceIndex index(places);
    // The expected place is a position in the vector above, and empty means that no circle holds
    // the point. At 90 m north of the office the store is 110 m away, so the office wins; at 110 m
    // it is the other way round.
    struct Case {
        GeoPoint point;
        std::optional<std::size_t> place;
    } cases[] = {
        {office, 0},
        {North(office, 90), 0},        // in both circles, nearer the office
        {North(office, 110), 1},       // in both, nearer the store
        {North(office, -149), 0},      // just inside the default radius
        {North(office, -151), {}},     // just outside it
        {North({57.7, 11.97}, 1990), 2},  // a wide circle reaches over cells
        {{57.7, 11.97 + 0.04}, {}},    // 2.4 km east: outside
    };
    for (const Case& c : cases)
        EXPECT_EQ(index.PlaceAt(c.point), c.place) << c.point.latitude << ", " << c.point.longitude;
}

// Random places of many sizes, near cell borders, the date line and the
// pole: the grid answers exactly what measuring against every place does.
TEST(LogbookPlaces, TheGridAgreesWithMeasuringEveryPlace)
{
    // A fixed seed, so a failure comes back on the next run with the same points.
    std::mt19937 random(7);
    // The area is about 22 km each way and the radii run from 20 m to 3 km, so the 150 circles
    // overlap often and many points have several candidates.
    std::uniform_real_distribution<double> lat(59.0, 59.2), lon(17.9, 18.3), radius(20, 3000);
    std::vector<Place> places;
    for (int i = 0; i < 150; ++i)
        places.push_back({QString::number(i), {lat(random), lon(random)}, radius(random), {}, TripClass::Unset, {}});
    // The point tested against this place is 0.0015 degrees away across the date line, about 160
    // m, although the longitudes differ by nearly 360.
    places.push_back({QStringLiteral("dateline"), {10.0, 179.999}, 500, {}, TripClass::Unset, {}});
    // About 1.1 km from the pole. The two points tested near it are some 560 m from the pole on
    // other meridians, roughly 1.5 km and 1 km from this centre: inside the circle despite
    // longitudes 120 and 60 degrees off.
    places.push_back({QStringLiteral("north"), {89.99, 0.0}, 2000, {}, TripClass::Unset, {}});
    const PlaceIndex index(places);

    std::vector<GeoPoint> points;
    for (int i = 0; i < 20000; ++i)
        points.push_back({lat(random), lon(random)});
    points.push_back({10.0, -179.9995});  // across the date line from its place
    points.push_back({89.995, 120.0});    // across the pole's meridians
    points.push_back({89.995, -60.0});
    int labelled = 0;
    for (const GeoPoint& p : points) {
        // The reference answer, found by measuring every place without the grid.
        std::optional<std::size_t> best;
        double bestMetres = 0;
        for (std::size_t i = 0; i < places.size(); ++i) {
            const double d = DistanceMetres(p, places[i].position);
            // The edge belongs to the circle, and the strict comparison keeps the earlier place
            // when two are equally near. The grid has to follow both rules to agree.
            if (d <= places[i].radiusMetres && (!best || d < bestMetres))
                best = i, bestMetres = d;
        }
        // An assertion rather than an expectation, so a broken grid reports its first wrong point
        // instead of thousands.
        ASSERT_EQ(index.PlaceAt(p), best) << p.latitude << ", " << p.longitude;
        labelled += best.has_value();
    }
    EXPECT_GT(labelled, 1000);  // the case is not all misses
}

TEST(LogbookPlaces, EndsAreWrittenAsPlaceAndAddressElseCoordinates)
{
    std::vector<Place> places{
        {QStringLiteral("Kontoret"), {59.33, 18.06}, 150, QStringLiteral("Storgatan 1, Stockholm"), TripClass::Unset, {}},
        {QStringLiteral("Hemma"), {59.40, 18.10}, 150, {}, TripClass::Unset, {}},
    };
    const PlaceIndex index(places);
    EXPECT_EQ(EndpointText(index, GeoPoint{59.33, 18.06}), QStringLiteral("Kontoret, Storgatan 1, Stockholm"));
    EXPECT_EQ(EndpointText(index, GeoPoint{59.40, 18.10}), QStringLiteral("Hemma"));
    // Coordinates are rounded to five decimals and padded to them: 58.123456 becomes 58.12346 and
    // 17.5 becomes 17.50000.
    EXPECT_EQ(EndpointText(index, GeoPoint{58.123456, 17.5}), QStringLiteral("58.12346, 17.50000"));
    // A trip without a known position gets a dash, not an empty text.
    EXPECT_EQ(EndpointText(index, std::nullopt), QStringLiteral("–"));
}

TEST(LogbookPlaces, APlaceClassifiesOnlyTheTripsEndingThereThatLackWhatItGives)
{
    // The second point is 0.0009 degrees north of the first, about 100 m. That is inside the
    // customer's 150 m circle, while the customer is outside the kiosk's 50 m one.
    const GeoPoint customer{59.33, 18.06}, nearby{59.3309, 18.06};
    std::vector<Place> places{
        {QStringLiteral("Kunden"), customer, 150, {}, TripClass::Business, QStringLiteral("Service")},
        // Nearer for a trip ending right at it.
        {QStringLiteral("Kiosken"), nearby, 50, {}, TripClass::Unset, {}},
    };
    const PlaceIndex index(places);
    std::vector<LogbookTrip> trips{
        Trip(1, Noon(2024, 3, 1), 10),                                           // unset, no purpose
        Trip(2, Noon(2024, 3, 2), 10, TripClass::Private),                       // class kept, purpose given
        Trip(3, Noon(2024, 3, 3), 10, TripClass::Business, QStringLiteral("Möte")),  // nothing to give
        Trip(4, Noon(2024, 3, 4), 10),                                           // ends at the kiosk
        Trip(5, Noon(2024, 3, 5), 10),                                           // only starts there
    };
    // All trips end at the customer first; the lines below then send trip 4 to the kiosk and make
    // trip 5 only start at the customer.
    for (LogbookTrip& t : trips)
        t.to = customer;
    trips[3].to = nearby;
    trips[4].from = customer;
    trips[4].to = GeoPoint{59.5, 18.5};

    // The 0 is the customer's position in places. Trip 4 is left out because its end belongs to
    // the kiosk, even though the customer's circle holds it too.
    const std::vector<PlaceAssignment> got = TripsPlaceWouldClassify(Pointers(trips), index, 0);
    // Trip 3 already has both class and purpose, so it gets no entry at all rather than an empty
    // one.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].tripId, 1);
    EXPECT_EQ(got[0].tripClass, TripClass::Business);
    EXPECT_EQ(got[0].purpose, QStringLiteral("Service"));
    EXPECT_EQ(got[1].tripId, 2);
    // Trip 2 is already private. The class stays empty in the assignment, so the user's choice is
    // not replaced, but the missing purpose is still offered.
    EXPECT_FALSE(got[1].tripClass.has_value());
    EXPECT_EQ(got[1].purpose, QStringLiteral("Service"));
}

// ---- odometer ----------------------------------------------------------------

OdometerReading Reading(JournalTime at, double km, QString unit = kUnit) { return {std::move(unit), at, km}; }

TEST(LogbookOdometer, TripsFollowTheReadingBeforeScaledToTheNextAndGoOnAfterTheLast)
{
    // 100 GPS km between readings 105 odometer km apart: 1.05 each; after the
    // last reading GPS km count as they are; before the first, backwards at
    // the first two readings' ratio.
    std::vector<LogbookTrip> trips{
        Trip(1, Noon(2024, 1, 1), 5),  Trip(2, Noon(2024, 1, 3), 10), Trip(3, Noon(2024, 1, 4), 20),
        Trip(4, Noon(2024, 1, 5), 70), Trip(5, Noon(2024, 1, 8), 40),
    };
    const std::vector<OdometerReading> readings{Reading(Noon(2024, 1, 2), 10000), Reading(Noon(2024, 1, 6), 10105)};
    // No fittings are given, and both readings are still compared with each other.
    const OdometerModel model(kUnit, Pointers(trips), readings, {});
    // Worked through with the ratio 1.05: trip 1 is 5 km before the first reading, so it starts at
    // 10000 - 5.25 = 9994.75. Trips 2 to 4 add 10.5, 21 and 73.5 and land exactly on 10105. Trip 5
    // comes after the last reading and adds its plain 40.
    struct Expect {
        double start, end;
    } expected[] = {{9994.75, 10000}, {10000, 10010.5}, {10010.5, 10031.5}, {10031.5, 10105}, {10105, 10145}};
    for (std::size_t i = 0; i < trips.size(); ++i) {
        const TripOdometer o = model.Of(trips[i]);
        ASSERT_TRUE(o.start && o.end) << i;
        EXPECT_NEAR(*o.start, expected[i].start, 1e-9) << "trip " << i + 1;
        EXPECT_NEAR(*o.end, expected[i].end, 1e-9) << "trip " << i + 1;
    }
    // The 7th lies between the last reading and trip 5, and nothing was driven in between, so the
    // value stands still.
    EXPECT_NEAR(*model.At(Noon(2024, 1, 7)), 10105, 1e-9);
    // 5 % more on the odometer than by GPS: more than 3 %.
    ASSERT_EQ(model.disagreements().size(), 1u);
    EXPECT_NEAR(model.disagreements()[0].gpsKm, 100, 1e-9);
    EXPECT_NEAR(model.disagreements()[0].odometerKm, 105, 1e-9);

    // Without readings there is no odometer at all.
    EXPECT_FALSE(OdometerModel(kUnit, Pointers(trips), {}, {}).Of(trips[0]).start);
}

TEST(LogbookOdometer, AgreementWithinThreePercentIsNotFlagged)
{
    std::vector<LogbookTrip> trips{Trip(1, Noon(2024, 1, 3), 100)};
    // The GPS distance is 100 km, so each value is also a percentage: 2.9 over and 2.5 under pass,
    // 3.5 over and 4 under are flagged. An odometer that has not moved at all is flagged too. The
    // limit of exactly 3 % is not tried.
    for (const auto& [odometerKm, flagged] : {std::pair{102.9, false}, std::pair{97.5, false},
                                              std::pair{103.5, true}, std::pair{96.0, true}, std::pair{0.0, true}}) {
        const std::vector<OdometerReading> readings{Reading(Noon(2024, 1, 2), 5000),
                                                    Reading(Noon(2024, 1, 4), 5000 + odometerKm)};
        EXPECT_EQ(OdometerModel(kUnit, Pointers(trips), readings, {}).disagreements().size(), flagged ? 1u : 0u)
            << odometerKm;
    }
}

TEST(LogbookOdometer, AUnitMovedToAnotherVehicleCountsFromThatVehiclesReadings)
{
    // A fitting holds from its date until the unit's next one, so the January trip belongs to
    // ABC123 and the February trip to XYZ789.
    const std::vector<VehicleFitting> fittings{
        {kUnit, QStringLiteral("ABC123"), VehicleKind::Own, *MakeLocalDay(2024, 1, 1)},
        {kUnit, QStringLiteral("XYZ789"), VehicleKind::CompanyDiesel, *MakeLocalDay(2024, 2, 1)},
    };
    std::vector<LogbookTrip> trips{Trip(1, Noon(2024, 1, 10), 30), Trip(2, Noon(2024, 2, 10), 25)};
    // The other unit's reading of 7 km lies between this unit's February reading and its February
    // trip; if it were counted, trip 2 would start from 7 instead of 1200.
    const std::vector<OdometerReading> readings{Reading(Noon(2024, 1, 5), 80000), Reading(Noon(2024, 2, 2), 1200),
                                                // Another unit's reading is no concern of this one.
                                                Reading(Noon(2024, 2, 5), 7, QStringLiteral("other"))};
    const OdometerModel model(kUnit, Pointers(trips), readings, fittings);
    EXPECT_NEAR(*model.Of(trips[0]).end, 80030, 1e-9);
    // Taken from the new vehicle's own reading. Scaling from 80000 to 1200 across the change would
    // run the odometer backwards.
    EXPECT_NEAR(*model.Of(trips[1]).start, 1200, 1e-9);
    EXPECT_NEAR(*model.Of(trips[1]).end, 1225, 1e-9);
    EXPECT_TRUE(model.disagreements().empty());  // the two vehicles' readings are never compared
}

// ---- rates -------------------------------------------------------------------

TEST(LogbookRates, EachKindTakesTheRateInForceOnTheDay)
{
    // The first two rows are neighbouring days on either side of a change of rate, which pins the
    // day from which the new one counts.
    struct Case {
        VehicleKind kind;
        int year, month, day;
        int orePerMil;  // 0: no rate
    } cases[] = {
        {VehicleKind::Own, 2022, 12, 31, 1850},          {VehicleKind::Own, 2023, 1, 1, 2500},
        {VehicleKind::CompanyDiesel, 2022, 6, 1, 650},   {VehicleKind::CompanyDiesel, 2024, 6, 1, 1200},
        {VehicleKind::CompanyPetrol, 2022, 6, 1, 950},   {VehicleKind::CompanyPetrol, 2025, 6, 1, 1200},
        {VehicleKind::CompanyElectric, 2022, 6, 1, 950}, {VehicleKind::CompanyElectric, 2024, 6, 1, 950},
        {VehicleKind::Own, 2008, 12, 31, 0},
    };
    for (const Case& c : cases) {
        // Null when no rate covers the day, as for 2008; the check below turns that into 0. The
        // rates are in öre, so 2500 means 25 kr per mil.
        const AllowanceRate* rate = AllowanceRateOn(c.kind, *MakeLocalDay(c.year, c.month, c.day));
        EXPECT_EQ(rate ? rate->orePerMil : 0, c.orePerMil) << static_cast<int>(c.kind) << " " << c.year;
    }
}

// ---- the period's figures ----------------------------------------------------

// A year of a company diesel car fitted in March (an own car before), with
// readings at both ends of the year.
Logbook SampleYear()
{
    Logbook book;
    // The first fitting starts before 2024, so the January trip has a vehicle; the second takes
    // over on 1 March.
    book.fittings = {{kUnit, QStringLiteral("ABC123"), VehicleKind::Own, *MakeLocalDay(2023, 6, 1)},
                     {kUnit, QStringLiteral("XYZ789"), VehicleKind::CompanyDiesel, *MakeLocalDay(2024, 3, 1)}};
    // The trips of 2024 add up to 500 km: 350 business, 90 private and 60 without class. Trip 8 is
    // large on purpose to stand out if the next year leaks into a sum.
    book.trips = {
        Trip(1, Noon(2024, 1, 15), 100, TripClass::Business, QStringLiteral("Kundbesök")),  // own car, 25 kr
        Trip(2, Noon(2024, 3, 10), 200, TripClass::Business, QStringLiteral("Service")),    // company diesel, 12 kr
        Trip(3, Noon(2024, 3, 11), 50, TripClass::Business),                               // no purpose
        Trip(4, Noon(2024, 4, 1), 30, TripClass::Private),
        Trip(5, Noon(2024, 4, 1, 120), 20, TripClass::Private),  // the same day: one occasion
        Trip(6, Noon(2024, 5, 2), 40, TripClass::Private),
        Trip(7, Noon(2024, 6, 2), 60),                          // no class
        Trip(8, Noon(2025, 1, 3), 999, TripClass::Business),    // next year
    };
    // The difference is the same 500 km as by GPS, so the odometer at both ends of the year agrees
    // whether it is counted from one reading or the other.
    book.readings = {Reading(Noon(2023, 12, 31), 50000), Reading(Noon(2024, 12, 31), 50500)};
    return book;
}

TEST(LogbookFigures, TheYearAddsUpClassesOccasionsAllowanceAndWhatIsMissing)
{
    const YearFigures f = YearFiguresFor(SampleYear(), kUnit, 2024);
    EXPECT_NEAR(*f.odometerStart, 50000, 1e-6);
    EXPECT_NEAR(*f.odometerEnd, 50500, 1e-6);
    // Trips 1 to 7; trip 8 starts in January 2025.
    EXPECT_EQ(f.trips, 7u);
    EXPECT_NEAR(f.businessKm, 350, 1e-6);
    EXPECT_NEAR(f.privateKm, 90, 1e-6);
    EXPECT_NEAR(f.unsetKm, 60, 1e-6);
    // Occasions are days, not trips: 1 April with two private trips counts once, 2 May once.
    EXPECT_EQ(f.privateOccasions, 2);
    EXPECT_EQ(f.withoutClass, 1u);
    // Only trip 3, a business trip. The private trips and the one without class have no purpose
    // either but are not counted as missing one.
    EXPECT_EQ(f.withoutPurpose, 1u);
    // True although the company car was fitted only from March.
    EXPECT_TRUE(f.companyCar);
    EXPECT_EQ(f.registrations, (std::vector<QString>{QStringLiteral("ABC123"), QStringLiteral("XYZ789")}));
    // 10 mil at 25 kr, 25 mil at 12 kr.
    ASSERT_EQ(f.allowance.size(), 2u);
    // The allowance is split by the vehicle in use on the trip's day: 100 km with the own car are
    // 10 mil × 25 kr = 250 kr, and 250 km with the company diesel are 25 mil × 12 kr = 300 kr.
    EXPECT_EQ(f.allowance[0].kind, VehicleKind::Own);
    EXPECT_NEAR(f.allowance[0].kronor, 250, 1e-6);
    EXPECT_EQ(f.allowance[1].kind, VehicleKind::CompanyDiesel);
    EXPECT_NEAR(f.allowance[1].kronor, 300, 1e-6);
    EXPECT_NEAR(f.allowanceKronor, 550, 1e-6);
    // Each vehicle has a single reading here, so there is no pair to compare.
    EXPECT_TRUE(f.disagreements.empty());
}

TEST(LogbookFigures, TheSummarySaysWhatTheFiguresMeanInBothLanguages)
{
    Logbook book = SampleYear();
    const QLocale swedish(QLocale::Swedish, QLocale::Sweden), english(QLocale::English, QLocale::UnitedKingdom);
    // The summary is joined into one text so that a piece can be searched for without knowing its
    // line. In the benefit line the 350 km driven and the 29650 km still to go make 30000.
    const QString sv = YearSummaryLines(YearFiguresFor(book, kUnit, 2024), Catalogue(Language::Swedish), swedish)
                           .join(QLatin1Char('\n'));
    for (const char* piece : {"Mätarställning vid periodens början: 50000 km", "Tjänstekörning: 350,0 km på 3 resor",
                              "2 av 10 tillfällen, 90,0 av 1000 km", "ingen bilförmån",
                              "29650,0 km tjänstekörning till", "förmånsbil, diesel: 250,0 km × 12,00 kr/mil = 300,00 kr",
                              "totalt: 550,00 kr", "Resor utan klass (tjänst eller privat): 1",
                              "Tjänsteresor utan ärende: 1"})
        EXPECT_TRUE(sv.contains(QString::fromUtf8(piece))) << piece << "\n" << sv.toStdString();

    // Eleven private days, and the private limit is passed; an own car has none.
    for (int d = 1; d <= 11; ++d)
        book.trips.push_back(Trip(100 + d, Noon(2024, 8, d), 5, TripClass::Private));
    // The eleven new days join the two private occasions of the sample, which gives 13. They add
    // only 55 km, 145 in all and far below 1000, so it is the number of occasions that passes the
    // limit.
    const QString en = YearSummaryLines(YearFiguresFor(book, kUnit, 2024), Catalogue(Language::English), english)
                           .join(QLatin1Char('\n'));
    EXPECT_TRUE(en.contains(QStringLiteral("13 of 10 occasions"))) << en.toStdString();
    EXPECT_TRUE(en.contains(QStringLiteral("taxed as a car benefit"))) << en.toStdString();
    // Takes the company car away, so the own car counts for the whole year and the limits on
    // private use no longer apply.
    book.fittings.pop_back();
    const QString own = YearSummaryLines(YearFiguresFor(book, kUnit, 2024), Catalogue(Language::English), english)
                            .join(QLatin1Char('\n'));
    EXPECT_TRUE(own.contains(QStringLiteral("apply to company cars"))) << own.toStdString();
}

TEST(LogbookFigures, ReadingsThatDisagreeWithTheGpsAreNamedAndTheUnknownOdometerSaid)
{
    Logbook book = SampleYear();
    book.fittings.pop_back();         // one vehicle all year, so its readings compare
    // The last reading is the one at the end of 2024. It is 40 % above the GPS distance, well past
    // the 3 % limit.
    book.readings.back().km = 50700;  // 700 km on the odometer for 500 by GPS
    const QString lines = YearSummaryLines(YearFiguresFor(book, kUnit, 2024), Catalogue(Language::English),
                                           QLocale(QLocale::English, QLocale::UnitedKingdom))
                              .join(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("differ by more than 3 % between the readings of 2023-12-31 and "
                                              "2024-12-31: 500.0 km against 700.0 km")))
        << lines.toStdString();
    // With no reading left there is nothing to count from, and the summary has to say so instead
    // of printing a number.
    book.readings.clear();
    const QString none = YearSummaryLines(YearFiguresFor(book, kUnit, 2024), Catalogue(Language::English),
                                          QLocale(QLocale::English, QLocale::UnitedKingdom))
                             .join(QLatin1Char('\n'));
    EXPECT_TRUE(none.contains(QStringLiteral("Odometer at the start of the period: unknown"))) << none.toStdString();
}

TEST(LogbookFigures, TheSummaryCoversEachUnitWithTripsThatYearOrTheOneAskedFor)
{
    Logbook book = SampleYear();
    // This unit has neither a fitting nor a reading, so the summary must also manage with trips
    // alone.
    LogbookTrip other = Trip(50, Noon(2024, 7, 1), 12, TripClass::Business, QStringLiteral("Leverans"));
    other.unit = QStringLiteral("FFFF000011112222");
    book.trips.push_back(other);
    const Catalogue english(Language::English);
    const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    // An empty unit asks for every unit with trips in that year.
    const QStringList both = JournalSummaryLines(book, 2024, {}, english, locale);
    // The filter counts heading lines, one for each unit.
    EXPECT_EQ(both.filter(QStringLiteral("Figures for 2024-01-01 – 2024-12-31, unit ")).size(), 2) << both.join('\n').toStdString();
    EXPECT_TRUE(both.contains(QStringLiteral("Business driving: 12.0 km in 1 trips")));
    const QStringList one = JournalSummaryLines(book, 2024, QStringLiteral("FFFF000011112222"), english, locale);
    EXPECT_EQ(one.filter(QStringLiteral("Figures for")).size(), 1);
    EXPECT_TRUE(one.contains(QStringLiteral("Business driving: 12.0 km in 1 trips")));
    // A year without trips gives no lines at all, not even a heading.
    EXPECT_TRUE(JournalSummaryLines(book, 2019, {}, english, locale).isEmpty());
}

// ---- CSV ---------------------------------------------------------------------

TEST(LogbookCsv, ColumnsInTheToolsOrderWithPlacesOdometerAndVehicle)
{
    Logbook book = SampleYear();
    book.places = {{QStringLiteral("Kontoret"), {59.33, 18.06}, 150, QStringLiteral("Storgatan 1, Stockholm"),
                    TripClass::Unset, {}}};
    // trips[1] is trip 2, the only one on 10 March, so these values land in the single row the CSV
    // is expected to have.
    book.trips[1].from = GeoPoint{59.33, 18.06};
    // Outside the only place in the book, so this end is written as coordinates.
    book.trips[1].to = GeoPoint{59.5, 18.25};
    // Quotes inside a field have to be doubled and the field itself quoted.
    book.trips[1].contact = QStringLiteral("Firma \"Kund\" AB");
    book.trips[1].driver = QStringLiteral("Eva");
    book.trips[1].note = QStringLiteral("Parkering");
    // Both ends of the range are included: the same day twice selects that day's trips.
    const QByteArray csv = LogbookCsv(MakeLogbookRows(book, kUnit, {MakeLocalDay(2024, 3, 10), MakeLocalDay(2024, 3, 10)}));
    // Fields with a comma or a quote are quoted, the rest stay bare, and the header and row end
    // with CR LF. Distances have one decimal with a point, the odometer is in whole km. The row
    // starts at 50100, which is 50500 less the 400 km driven from this trip to the year's end, and
    // XYZ789 is the vehicle fitted since 1 March.
    EXPECT_EQ(csv,
              "date,start,end,category,from,to,km,odometer start,odometer end,purpose,contact,driver,notes,vehicle\r\n"
              "2024-03-10,12:00,12:30,business,\"Kontoret, Storgatan 1, Stockholm\",\"59.50000, 18.25000\",200.0,"
              "50100,50300,Service,\"Firma \"\"Kund\"\" AB\",Eva,Parkering,XYZ789\r\n");
}

}  // namespace
}  // namespace lumvik
