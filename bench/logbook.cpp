// How fast the logbook's pieces are: 220,700 trips (a full 128-Mbit area)
// labelled at both ends against 200 named places, and the logbook report of
// a year of 4,000 trips written as a PDF. Each runs a few times and the
// fastest counts (the machine may be shared).
//
// The last lines are `label-ms: X` and `report-ms: Y` (goals: X < 1000,
// Y < 2000).
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "journal/logbook/places.h"
#include "journal/view/logbook_report.h"

namespace {

using namespace lumvik;

// Odd or even makes no difference here, because the smallest time is kept rather than a median.
constexpr int kRuns = 3;

// Calls `f` kRuns times and returns the shortest wall time in milliseconds. `f` has to be
// repeatable: whatever it captures by reference carries over from one run to the next.
template <typename F>
double FastestMs(F&& f)
{
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// Places over a region of about 60 × 60 km, and trips between random
// points of it, a third of them starting or ending at a place.
Logbook MakeBook(std::size_t tripCount, std::size_t placeCount, int year)
{
    // The fixed seed makes both books repeatable, so adding or reordering a draw below changes all
    // the data after it.
    std::mt19937 random(1);
    std::uniform_real_distribution<double> lat(59.0, 59.55), lon(17.6, 18.6), unit(0, 1);
    Logbook book;
    for (std::size_t i = 0; i < placeCount; ++i)
        book.places.push_back({QStringLiteral("Plats %1").arg(i), {lat(random), lon(random)}, 150 + 50.0 * (i % 5),
                               i % 2 ? QStringLiteral("Gatan %1").arg(i) : QString(), TripClass::Unset, {}});
    const QString unitId = QStringLiteral("00A1B2C3D4E5F607");
    book.fittings.push_back({unitId, QStringLiteral("ABC123"), VehicleKind::CompanyDiesel, *MakeLocalDay(year - 1, 1, 1)});
    const int64_t yearStart = *MakeLocalDay(year, 1, 1) * 86400;
    // Spreads the trips evenly over 365 days: 4,000 trips start 7,884 s apart, while 220,700 start
    // 142 s apart and so overlap, each lasting 1,500 s. The max keeps an empty book from dividing
    // by zero.
    const int64_t step = 365LL * 86400 / static_cast<int64_t>(std::max<std::size_t>(tripCount, 1));
    // Each end of a trip is drawn on its own, with a 0.33 chance of lying about 56 m north of a
    // place's position. This needs at least one place, since the remainder by zero is undefined.
    const auto point = [&]() -> GeoPoint {
        if (unit(random) < 0.33) {
            const GeoPoint p = book.places[random() % book.places.size()].position;
            return {p.latitude + 0.0005, p.longitude};
        }
        return {lat(random), lon(random)};
    };
    for (std::size_t i = 0; i < tripCount; ++i) {
        LogbookTrip t;
        t.id = static_cast<int64_t>(i + 1);
        t.unit = unitId;
        t.start = {yearStart + static_cast<int64_t>(i) * step + 3600, 3600};
        t.end = {t.start.utcSeconds + 1500, 3600};
        t.from = point();
        t.to = point();
        t.gpsKm = 5 + 40 * unit(random);
        t.tripClass = static_cast<TripClass>(i % 3);
        t.purpose = t.tripClass == TripClass::Business ? QStringLiteral("Kundbesök") : QString();
        t.driver = QStringLiteral("Eva");
        // Trip 0 meets this condition and the next; in the 4,000-trip book 42 trips are marked
        // here and 19 get a change after the seal.
        t.repairWouldDrop = i % 97 == 0;
        if (i % 211 == 0)
            t.changedAfterSeal.push_back({QStringLiteral("purpose"), QStringLiteral("Möte"), t.purpose, t.start.utcSeconds});
        book.trips.push_back(std::move(t));
    }
    for (int month = 1; month <= 12; ++month)
        book.readings.push_back({unitId, {*MakeLocalDay(year, month, 1) * 86400, 3600}, 10000.0 + month * 2000});
    return book;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const Logbook whole = MakeBook(220700, 200, 2024);
    // Pointers into `whole.trips`, valid because `whole` is const and outlives them.
    std::vector<const LogbookTrip*> trips;
    for (const LogbookTrip& t : whole.trips)
        trips.push_back(&t);
    std::size_t labelled = 0;
    // Building the place index and counting the labels are part of the measured time; collecting
    // the pointers is not.
    const double labelMs = FastestMs([&] {
        const PlaceIndex index(whole.places);
        const std::vector<TripPlaces> labels = LabelTrips(trips, index);
        labelled = std::count_if(labels.begin(), labels.end(), [](const TripPlaces& l) { return l.from || l.to; });
    });
    std::printf("labelled trips: %zu of %zu\n", labelled, trips.size());

    const Logbook year = MakeBook(4000, 200, 2024);
    char folder[] = "/tmp/bench-logbook-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const QString path = QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("logbook.pdf"));
    bool written = true;
    const double reportMs = FastestMs([&] {
        QString error;
        // After a failed run the && skips the later ones, which would then look very fast; the
        // check of `written` below ends the program before such a time is printed.
        written = written && WriteLogbookReportPdf(path, year, {{}, YearRange(2024), QDateTime::currentDateTime()},
                                                   Catalogue(Language::Swedish), QLocale(QLocale::Swedish, QLocale::Sweden),
                                                   {}, error) == ReportWrite::Written;
    });
    std::printf("report bytes: %lld\n", static_cast<long long>(QFileInfo(path).size()));
    // The PDF goes first because rmdir removes only an empty folder, and both go before the
    // failure exit.
    QFile::remove(path);
    QDir().rmdir(QString::fromLocal8Bit(folder));
    if (!written)
        return 1;
    std::printf("label-ms: %.0f\nreport-ms: %.0f\n", labelMs, reportMs);
    return 0;
}
