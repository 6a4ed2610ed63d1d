// The journal window's logbook, offscreen, on an archive of its own: a place
// added at a spot of the map is kept with its radius and drawn as a circle
// by the map's worker; the places list changes and removes places; the
// vehicle and odometer dialogs keep what is entered; the year's figures
// read as `lumvik-cli journal summary --year` prints them; and the year
// report is written as a PDF beside the window.

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "app/window/journal_window.h"
#include "app/window/odometer_dialog.h"
#include "app/window/place_dialog.h"
#include "app/window/places_dialog.h"
#include "app/window/trip_map_view.h"
#include "app/window/vehicle_dialog.h"
#include "app/window/year_panel.h"
#include "device/hex_text.h"
#include "journal/archive/archive.h"
#include "journal/archive/archive_location.h"
#include "tests/support/march_trips.h"
#include "tests/window/window_test_support.h"

using namespace lumvik;
using namespace lumvik::window_test;

namespace {

const QLocale kSwedish(QLocale::Swedish, QLocale::Sweden);
// The unit the imported trips are filed under. Fittings, readings and the command line's --unit
// argument use the same id, so a different one in any of them would find none of these trips.
constexpr uint64_t kUnit = 0x532D'4B49'564D'554Cull;
// Where the fixture's trips end: a place named here takes them.
constexpr GeoPoint kOffice{59.32, 18.03};

// `count` trips in March 2024 of 12 km each, one a day from the 4th, from
// 59.30,18.00 to the office (lat + 0.02, 18.03).
void ImportTrips(int count)
{
    // The archive is opened where the environment points, so a test needs its FreshDataHome in
    // place before this call. It is closed again on return, before any window opens it.
    JournalArchive archive = OpenArchive();
    ImportJournal(archive, kUnit, test::MarchTrips(4, count, 59.30f));
}

// Opens the archive anew on each call, so a test compares what was really stored and not what a
// dialog or the window still holds in memory.
std::vector<Place> ArchivedPlaces()
{
    std::string error;
    return OpenArchive().Places(error);
}

Logbook ArchivedLogbook()
{
    JournalArchive archive = OpenArchive();
    Logbook book;
    std::string error;
    // QVERIFY leaves a function with a bare return, which does not fit one that returns a value,
    // so a failed read ends the whole run here.
    if (!ReadLogbook(archive, kUnit, book, error))
        qFatal("logbook: %s", error.c_str());
    return book;
}

// Finds the button box by type alone, without a name. The dialog must contain one, as the result
// is used unchecked.
QPushButton* OkOf(QDialog* dialog)
{
    return dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}

// Looks a widget up by object name and type at any depth below `parent`. The object names set in
// the dialogs are therefore part of what these tests rely on: a renamed field, or one of another
// widget class, stops the run with the name that was sought.
template <typename T>
T* Field(QObject* parent, const char* name)
{
    T* field = parent->findChild<T*>(QString::fromLatin1(name));
    if (!field)
        qFatal("no field %s", name);
    return field;
}

// The window in Swedish over the fixture's archive, shown, its map drawn.
struct Rig {
    // Declared before the window, which is constructed with it: members are built in this order
    // and destroyed in reverse, so the catalogue outlives the window.
    Catalogue catalogue{Language::Swedish};
    JournalWindow window;

    explicit Rig(JournalHost host = {}) : window(catalogue, kSwedish, std::move(host))
    {
        window.show();
    }
    // Waiting this way keeps the event loop running, which lets the worker's finished picture
    // reach the map. The result is false if that takes more than ten seconds.
    bool MapDrawn() { return QTest::qWaitFor([&] { return window.map().TracksDrawn(); }, 10000); }
    std::vector<QString> DrawnNames()
    {
        std::vector<QString> names;
        for (const DrawnPlace& p : window.map().DrawnPlaces())
            names.push_back(p.name);
        // Sorted so that tests can compare with a fixed list whatever order the map drew the
        // places in.
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace

// The class holds no state between tests. Each one sets up its own FreshDataHome, fills the
// archive and only then builds the window, so they can run alone or in any order.
class WindowLogbookTest : public QObject {
    Q_OBJECT

private slots:
    void aPlaceAddedOnTheMapIsKeptAndDrawn();
    void thePlacesListChangesAndRemovesPlaces();
    void vehicleAndReadingsEnteredLandInTheArchive();
    void yearFiguresReadAsTheCommandLinePrintsThem_data();
    void yearFiguresReadAsTheCommandLinePrintsThem();
    void theYearReportIsWritten();
};

void WindowLogbookTest::aPlaceAddedOnTheMapIsKeptAndDrawn()
{
    // Declared first so that it is destroyed last, after the window that works on the archive in
    // it.
    FreshDataHome home;
    ImportTrips(3);
    Rig rig;
    QVERIFY(rig.MapDrawn());
    // Checked only once the map is drawn; before that an empty list would prove nothing.
    QVERIFY(rig.window.map().DrawnPlaces().empty());

    // The map's menu offers it at the spot the menu was opened on.
    TripMapView& map = rig.window.map();
    auto* action = rig.window.findChild<QAction*>(QStringLiteral("addPlaceAction"));
    QVERIFY(action && map.actions().contains(action));
    // Away from the middle in both directions, so a position taken from the map's centre instead
    // of the click would not match.
    const QPoint spot(map.width() / 3, map.height() / 4);
    // Queued before the menu opens: a menu running its own event loop would hold sendEvent until
    // it closed, and the timer fires inside that loop to close it. With no popup open it does
    // nothing.
    QTimer::singleShot(0, &map, [] {
        if (QWidget* menu = QApplication::activePopupWidget())
            menu->close();
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, spot, map.mapToGlobal(spot));
    QApplication::sendEvent(&map, &menuEvent);
    // Triggered after the menu has gone, so the window must have remembered the spot from the menu
    // event. The trigger returns with the dialog still open, which is why it can be looked up as a
    // child of the window.
    action->trigger();
    auto* fromMenu = rig.window.findChild<PlaceDialog*>();
    QVERIFY(fromMenu);
    const GeoPoint there = map.PositionAt(spot);
    QVERIFY(std::abs(there.latitude - kOffice.latitude) > 1e-4);  // not where the slot is called below
    // The field holds six decimals, so the expected value is rounded alike: 59.3123456 becomes
    // 59.312346. QCOMPARE's tolerance for doubles is far too narrow to absorb that rounding.
    QCOMPARE(Field<QDoubleSpinBox>(fromMenu, "placeLatitude")->value(), std::round(there.latitude * 1e6) / 1e6);
    QCOMPARE(Field<QDoubleSpinBox>(fromMenu, "placeLongitude")->value(), std::round(there.longitude * 1e6) / 1e6);
    fromMenu->reject();
    QVERIFY(ArchivedPlaces().empty());

    PlaceDialog* dialog = rig.window.AddPlaceAt(kOffice);
    // 150 m is what a new place starts with. The test then enters 300, so the stored radius can
    // only come from the field.
    QCOMPARE(Field<QSpinBox>(dialog, "placeRadius")->value(), 150);
    QVERIFY(!OkOf(dialog)->isEnabled());  // no name yet
    Field<QLineEdit>(dialog, "placeName")->setText(QStringLiteral("Kontoret"));
    Field<QSpinBox>(dialog, "placeRadius")->setValue(300);
    Field<QLineEdit>(dialog, "placeAddress")->setText(QStringLiteral("Kungsgatan 4"));
    auto* tripClass = Field<QComboBox>(dialog, "placeClass");
    // The entry is found by its stored value, so neither the order of the list nor the language of
    // its texts matters.
    tripClass->setCurrentIndex(tripClass->findData(static_cast<int>(TripClass::Business)));
    Field<QLineEdit>(dialog, "placePurpose")->setText(QStringLiteral("Arbete"));
    // The archive is read straight after this without waiting, so the dialog has to store the
    // place before the click returns.
    OkOf(dialog)->click();

    const std::vector<Place> places = ArchivedPlaces();
    QCOMPARE(places.size(), std::size_t{1});
    QCOMPARE(places[0].name, QStringLiteral("Kontoret"));
    QCOMPARE(places[0].radiusMetres, 300.0);
    QCOMPARE(places[0].address, QStringLiteral("Kungsgatan 4"));
    // A millionth of a degree of latitude is about 11 cm, one step of the dialog's last decimal.
    QVERIFY(std::abs(places[0].position.latitude - kOffice.latitude) < 1e-6);
    QVERIFY(std::abs(places[0].position.longitude - kOffice.longitude) < 1e-6);
    // The trips ending there took its class and purpose.
    for (const LogbookTrip& trip : ArchivedLogbook().trips) {
        QCOMPARE(trip.tripClass, TripClass::Business);
        QCOMPARE(trip.purpose, QStringLiteral("Arbete"));
    }

    // Drawn by the worker: centred on the spot, 300 m across at the map's scale.
    QVERIFY(QTest::qWaitFor([&] { return rig.window.map().TracksDrawn() && !rig.window.map().DrawnPlaces().empty(); },
                            10000));
    const DrawnPlace drawn = rig.window.map().DrawnPlaces().front();
    const MapViewport& view = rig.window.map().viewport();
    QCOMPARE(drawn.name, QStringLiteral("Kontoret"));
    const QPointF centre = view.ToScreen(Project(kOffice.latitude, kOffice.longitude));
    QVERIFY(std::abs(drawn.centre.x() - centre.x()) < 0.5 && std::abs(drawn.centre.y() - centre.y()) < 0.5);
    // The 300 m are the circle's radius, turned into pixels at the office's own latitude. A small
    // circle is held at 4 pixels: at 6 m per pixel the radius is 50, at 100 m per pixel it would
    // be 3 and is drawn as 4.
    const double radius = 300 / view.MetresPerPixel(kOffice.latitude);
    QVERIFY2(std::abs(drawn.radiusPixels - std::max(radius, 4.0)) < 0.01,
             qPrintable(QStringLiteral("%1 px, not %2").arg(drawn.radiusPixels).arg(radius)));

    // A second place of the same name is refused, not put over the first.
    dialog = rig.window.AddPlaceAt({59.0, 18.0});
    Field<QLineEdit>(dialog, "placeName")->setText(QStringLiteral("Kontoret"));
    OkOf(dialog)->click();
    // The refused dialog stays open with the name in its message, so the entry can be corrected.
    // The position given here differs from the first place's, which makes an overwrite visible in
    // the check of the latitude below.
    QVERIFY(dialog->isVisible());
    QVERIFY(Field<QLabel>(dialog, "placeProblem")->text().contains(QStringLiteral("Kontoret")));
    QCOMPARE(ArchivedPlaces().size(), std::size_t{1});
    QCOMPARE(ArchivedPlaces()[0].position.latitude, places[0].position.latitude);
}

void WindowLogbookTest::thePlacesListChangesAndRemovesPlaces()
{
    FreshDataHome home;
    ImportTrips(2);
    {
        // Scoped so that this archive is closed before the window opens its own.
        JournalArchive archive = OpenArchive();
        std::string error;
        QVERIFY(archive.SetPlace({QStringLiteral("Hemma"), {59.30, 18.00}, 150, {}, TripClass::Private, {}}, error));
        QVERIFY(archive.SetPlace({QStringLiteral("Kontoret"), kOffice, 200, QStringLiteral("Kungsgatan 4"),
                                  TripClass::Unset, {}},
                                 error));
    }
    std::vector<QString> asked;
    bool answer = false;
    JournalHost host;
    // The lambda refers to `asked` and `answer` themselves, so the copies of the host handed on
    // still see the answer change later in the test. Both are declared before the rig and outlive
    // it.
    host.confirm = [&](const QString& question) {
        asked.push_back(question);
        return answer;
    };
    Rig rig(host);
    QVERIFY(QTest::qWaitFor([&] { return rig.DrawnNames().size() == 2; }, 10000));

    PlacesDialog* list = rig.window.OpenPlaces();
    auto* rows = Field<QTableWidget>(list, "placesList");
    QCOMPARE(rows->rowCount(), 2);
    // The row is looked up by name because the order of the list is not assumed.
    const int office = rows->findItems(QStringLiteral("Kontoret"), Qt::MatchExactly).front()->row();
    QCOMPARE(rows->item(office, 3)->text(), QStringLiteral("Kungsgatan 4"));

    // Changed under a new name: the old name is gone, not left beside it.
    PlaceDialog* edit = list->EditRow(office);
    QVERIFY(edit);
    // 200 is the archived radius, not the 150 of a new place, so the form was filled from the row
    // being edited.
    QCOMPARE(Field<QSpinBox>(edit, "placeRadius")->value(), 200);
    Field<QLineEdit>(edit, "placeName")->setText(QStringLiteral("Jobbet"));
    Field<QSpinBox>(edit, "placeRadius")->setValue(500);
    OkOf(edit)->click();
    std::vector<Place> places = ArchivedPlaces();
    QCOMPARE(places.size(), std::size_t{2});
    const auto job = std::find_if(places.begin(), places.end(), [](const Place& p) { return p.name == "Jobbet"; });
    QVERIFY(job != places.end());
    QCOMPARE(job->radiusMetres, 500.0);
    // The address was not touched in the form and must survive the change of name and radius.
    QCOMPARE(job->address, QStringLiteral("Kungsgatan 4"));
    QVERIFY(!rows->findItems(QStringLiteral("Jobbet"), Qt::MatchExactly).isEmpty());
    // Compares the names and not their number: there were two places before the change as well, so
    // a count of two would already be met by the old picture.
    QVERIFY(QTest::qWaitFor([&] { return rig.DrawnNames() == std::vector<QString>{"Hemma", "Jobbet"}; }, 10000));

    // Removing asks first; no keeps it.
    const int home_ = rows->findItems(QStringLiteral("Hemma"), Qt::MatchExactly).front()->row();
    list->RemoveRow(home_);
    QCOMPARE(asked.size(), std::size_t{1});
    QVERIFY(asked[0].contains(QStringLiteral("Hemma")));
    QCOMPARE(ArchivedPlaces().size(), std::size_t{2});
    answer = true;
    list->RemoveRow(home_);
    places = ArchivedPlaces();
    QCOMPARE(places.size(), std::size_t{1});
    QCOMPARE(places[0].name, QStringLiteral("Jobbet"));
    QCOMPARE(rows->rowCount(), 1);
    QVERIFY(QTest::qWaitFor([&] { return rig.DrawnNames() == std::vector<QString>{"Jobbet"}; }, 10000));
}

void WindowLogbookTest::vehicleAndReadingsEnteredLandInTheArchive()
{
    FreshDataHome home;
    ImportTrips(2);
    Rig rig;

    VehicleDialog* vehicle = rig.window.OpenVehicle();
    auto* kind = Field<QComboBox>(vehicle, "vehicleKind");
    // Entered with spaces and in small letters; it is stored trimmed and in capitals, as the
    // comparison with ABC123 below shows.
    Field<QLineEdit>(vehicle, "vehicleRegistration")->setText(QStringLiteral(" abc123 "));
    kind->setCurrentIndex(kind->findData(static_cast<int>(VehicleKind::CompanyDiesel)));
    // A day that does not exist is refused and nothing is kept.
    Field<QLineEdit>(vehicle, "vehicleFrom")->setText(QStringLiteral("2024-02-30"));
    // Called directly for its result, while the valid entry further down goes through the button.
    // 2024 is a leap year, so 29 February would pass and the 30th does not.
    QVERIFY(!vehicle->Fit());
    QVERIFY(ArchivedLogbook().fittings.empty());
    Field<QLineEdit>(vehicle, "vehicleFrom")->setText(QStringLiteral("2024-01-01"));
    Field<QPushButton>(vehicle, "fitVehicleButton")->click();
    const std::vector<VehicleFitting> fittings = ArchivedLogbook().fittings;
    QCOMPARE(fittings.size(), std::size_t{1});
    QCOMPARE(fittings[0].unit, QString::fromStdString(UnitIdText(kUnit)));
    QCOMPARE(fittings[0].registration, QStringLiteral("ABC123"));
    QCOMPARE(fittings[0].kind, VehicleKind::CompanyDiesel);
    QCOMPARE(fittings[0].from, *MakeLocalDay(2024, 1, 1));
    QCOMPARE(Field<QTableWidget>(vehicle, "fittingsList")->rowCount(), 1);

    OdometerDialog* odometer = rig.window.OpenOdometer();
    // Fills all three fields each time, so nothing left from an earlier attempt affects the next,
    // and returns whether the reading was taken.
    const auto enter = [&](const char* date, const char* time, const char* km) {
        Field<QLineEdit>(odometer, "odometerDate")->setText(QString::fromUtf8(date));
        Field<QLineEdit>(odometer, "odometerTime")->setText(QString::fromUtf8(time));
        Field<QLineEdit>(odometer, "odometerKm")->setText(QString::fromUtf8(km));
        return odometer->AddReading();
    };
    // Refused: no day, no such time, no number.
    QVERIFY(!enter("", "07:00", "41250"));
    QVERIFY(!enter("2024-03-01", "25:00", "41250"));
    QVERIFY(!enter("2024-03-01", "07:00", "41 2x0"));
    QVERIFY(ArchivedLogbook().readings.empty());
    // A time in Stockholm's winter (UTC+1), and the Swedish decimal comma.
    QVERIFY(enter("2024-03-01", "07:00", "41250"));
    // An empty time means the start of that local day. Summer time begins in Sweden on this very
    // date, but only at 02:00, so midnight is still UTC+1; the later offset of two hours would
    // give 22:00 UTC instead of 23:00.
    QVERIFY(enter("2024-03-31", "", "41408,5"));
    std::vector<OdometerReading> readings = ArchivedLogbook().readings;
    std::sort(readings.begin(), readings.end(), [](const auto& a, const auto& b) { return a.km < b.km; });
    QCOMPARE(readings.size(), std::size_t{2});
    QCOMPARE(readings[0].km, 41250.0);
    QCOMPARE(readings[0].at.utcSeconds, int64_t{1709272800});  // 2024-03-01 06:00 UTC
    QCOMPARE(readings[1].km, 41408.5);
    QCOMPARE(readings[1].at.utcSeconds, int64_t{1711839600});  // 2024-03-30 23:00 UTC: local midnight, still winter time
    QCOMPARE(Field<QTableWidget>(odometer, "readingsList")->rowCount(), 2);
}

void WindowLogbookTest::yearFiguresReadAsTheCommandLinePrintsThem_data()
{
    // The language travels as an int, which QFETCH can carry without registering the enum as a
    // metatype, and is cast back in the test.
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("locale");
    QTest::newRow("Swedish") << static_cast<int>(Language::Swedish) << QStringLiteral("sv_SE");
    QTest::newRow("English") << static_cast<int>(Language::English) << QStringLiteral("en_GB");
}

void WindowLogbookTest::yearFiguresReadAsTheCommandLinePrintsThem()
{
    QFETCH(int, language);
    QFETCH(QString, locale);
    FreshDataHome home;
    ImportTrips(4);
    {
        // A company car, a place that classes the trips, and two readings
        // that disagree with the GPS by more than the tolerance.
        JournalArchive archive = OpenArchive();
        std::string error;
        QVERIFY(archive.FitVehicle(kUnit, QStringLiteral("ABC123"), VehicleKind::CompanyPetrol, *MakeLocalDay(2024, 1, 1),
                                   error));
        QVERIFY(archive.SetPlace({QStringLiteral("Kontoret"), kOffice, 300, {}, TripClass::Business, QStringLiteral("Arbete")},
                                 error));
        QVERIFY(archive.AddReading(kUnit, {1709449200 /* 2024-03-03 07:00 UTC */, 3600}, 41250, error));
        // The trips of 4 to 7 March lie between the two readings: 4 × 12 = 48 km by GPS against
        // 41320 − 41250 = 70 km on the odometer, far more than 3 % apart.
        QVERIFY(archive.AddReading(kUnit, {1709881200 /* 2024-03-08 07:00 UTC */, 3600}, 41320, error));
    }
    Catalogue catalogue(static_cast<Language>(language));
    // Built without Rig, which is fixed to Swedish.
    JournalWindow window(catalogue, QLocale(locale), JournalHost{});
    window.show();
    // No year is set here, yet the text must equal the command line's for 2024, so the panel has
    // to open on the year of the trips.
    YearPanel* panel = window.OpenYearFigures();
    const QString figures = panel->FiguresText();
    QVERIFY2(figures.contains(QStringLiteral("41250")) && figures.contains(QStringLiteral("ABC123")), qPrintable(figures));

    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrides LANG and the other LC_ variables, so the machine's own locale does not
    // decide the output: sv_SE becomes sv_SE.UTF-8. The rest of the environment is passed on
    // unchanged.
    env.insert(QStringLiteral("LC_ALL"), locale + QStringLiteral(".UTF-8"));
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(LUMVIK_CLI_PATH),
              {QStringLiteral("--journal"), QString::fromStdString(ArchivePathFromEnvironment().string()),
               QStringLiteral("journal"), QStringLiteral("summary"), QStringLiteral("--year"), QStringLiteral("2024"),
               QStringLiteral("--unit"), QString::fromStdString(UnitIdText(kUnit))});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);
    const QString printed = QString::fromUtf8(cli.readAllStandardOutput()).trimmed();
    // The whole text is compared, so a change of wording, order or number format must reach the
    // panel and the command line together. Only the white space around the printed text is
    // trimmed.
    QCOMPARE(figures, printed);
    // The disagreement sentence is among them (more than 3 % apart).
    QVERIFY2(figures.contains(QStringLiteral("3 %")), qPrintable(figures));

    // Another year: its own period, none of this year's trips.
    panel->SetYear(2023);
    // Read without waiting: SetYear must have renewed the text by the time it returns.
    const QString before = panel->FiguresText();
    QVERIFY2(before.contains(QStringLiteral("2023")) && !before.contains(QStringLiteral("2024")), qPrintable(before));
}

void WindowLogbookTest::theYearReportIsWritten()
{
    FreshDataHome home;
    ImportTrips(3);
    {
        JournalArchive archive = OpenArchive();
        std::string error;
        QVERIFY(archive.SetPlace({QStringLiteral("Kontoret"), kOffice, 300, QStringLiteral("Kungsgatan 4"),
                                  TripClass::Business, QStringLiteral("Arbete")},
                                 error));
        // Taken the day before the first trip, so that trip of 12 km starts at 41250 and ends at
        // 41262, the two figures looked for in the PDF.
        QVERIFY(archive.AddReading(kUnit, {1709449200 /* 2024-03-03 07:00 UTC */, 3600}, 41250, error));
    }
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("årsrapport.pdf"));
    QString chosen = folder.filePath(QStringLiteral("saknas/årsrapport.pdf"));
    JournalHost host;
    // Returns the variable as it stands at each click, so the same window is first given the
    // missing folder and then the real path.
    host.chooseReportFile = [&] { return chosen; };
    Rig rig(host);
    YearPanel* panel = rig.window.OpenYearFigures();
    QSignalSpy done(panel, &YearPanel::ReportDone);

    // A folder that is not there: the line says the report was not written.
    Field<QPushButton>(panel, "yearPrintButton")->click();
    // The spy's wait counts only signals that arrive while it waits, so a failure too must be
    // reported later from the event loop and not within the click.
    QVERIFY(done.wait(30000));
    QVERIFY2(panel->StatusText().startsWith(Catalogue(Language::Swedish).Text(Msg::ReportWriteFailed).arg(QString())),
             qPrintable(panel->StatusText()));
    QVERIFY(!panel->Printing());

    chosen = pdf;
    Field<QPushButton>(panel, "yearPrintButton")->click();
    // Asked before the event loop runs again: the click has only started the work, and the panel
    // already says it is printing.
    QVERIFY(panel->Printing());
    QVERIFY(done.wait(30000));
    QVERIFY2(panel->StatusText().contains(pdf), qPrintable(panel->StatusText()));

    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(20000));
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    // The first trip's odometer from the reading, the place it ended at.
    for (const QString& part : {QStringLiteral("41250"), QStringLiteral("41262"), QStringLiteral("Kontoret")})
        QVERIFY2(page.contains(part), qPrintable(part + QStringLiteral(" missing in\n") + page));
    // The bar went through the report's pages: it ended at the last one.
    const int pages = static_cast<int>(page.count(QLatin1Char('\f')));
    auto* bar = Field<QProgressBar>(panel, "yearProgress");
    // With two pages or more, a bar that stopped after the first would be noticed.
    QVERIFY(pages >= 2);
    QCOMPARE(bar->maximum(), pages);
    QCOMPARE(bar->value(), pages);
}

// With the widgets module in use this creates the QApplication that windows need. The moc file is
// included after it because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(WindowLogbookTest)
#include "window_logbook_test.moc"
