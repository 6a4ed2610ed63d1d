// The journal window's map, table and speed profile together, offscreen, on
// a journal of forty trips along parallel roads (no unit needed): with
// nothing selected the map fits the trips the table shows, a click on a
// track (selected or beneath the selection) selects its row and scrolls to it, the pointer resting on a track
// names the trip, the two fitting actions, and the profile following the
// selection; the map's labels in the locale's numbers never overlapping,
// and the profile's axis in days and limit labels clear of its line.

#include <QAction>
#include <QHelpEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include "app/window/journal_window.h"
#include "app/window/speed_profile_view.h"
#include "app/window/trip_map_view.h"
#include "journal/speed_profile.h"
#include "tests/support/march_trips.h"

using namespace lumvik;

namespace {

const QLocale kSwedish(QLocale::Swedish, QLocale::Sweden);
constexpr int kTrips = 40;
constexpr float kWest = 17.0f, kEast = 17.2f;

float RoadLatitude(int trip) { return 59.0f + 0.02f * static_cast<float>(trip); }

// Trip k on 2024-03-(k % 28 + 1), driving east along its own road in ten minutes.
std::vector<TripRecord> Roads()
{
    std::vector<TripRecord> records;
    for (int k = 0; k < kTrips; ++k) {
        const float lat = RoadLatitude(k);
        const int day = k % 28 + 1, hour = 6 + k / 28;
        records.push_back(test::Point(day, hour, 0, lat, kWest, 0, 0x01));
        records.push_back(test::Point(day, hour, 5, lat, (kWest + kEast) / 2, 5000, 0x0C));
        records.push_back(test::Point(day, hour, 10, lat, kEast, 10000, 0x07));
    }
    return records;
}

struct Shown {
    std::shared_ptr<const Journal> journal;
    std::shared_ptr<const RepairPreview> checks;
};

Shown RoadsJournal(const Catalogue& catalogue)
{
    const RepairOptions options;
    std::vector<TripRecord> asRead = Roads();
    Journal journal = BuildJournal(asRead, options, SystemClock());
    auto checks = std::make_shared<RepairPreview>(
        PreviewRepair(journal, std::move(asRead), options, catalogue, kSwedish, SystemClock()));
    return {std::make_shared<const Journal>(std::move(journal)), checks};
}

bool InView(const TripMapView& map, float latitude, float longitude)
{
    return QRectF(map.rect()).contains(map.viewport().ToScreen(Project(latitude, longitude)));
}

QPointF OnRoad(const TripMapView& map, int trip)
{
    return map.viewport().ToScreen(Project(RoadLatitude(trip), kWest + 0.3f * (kEast - kWest)));
}

}  // namespace

class WindowJournalMapTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void nothingSelectedFitsTheTableAndEmptiesTheProfile();
    void aTrackClickedOrPointedAtNamesItsTrip();
    void fitToSelectionAndToAll();
    void mapLabelsInTheLocaleNeverOverlap();
    void profileAxisByDaysAndLabelsClearOfTheLine();

private:
    Catalogue catalogue_{Language::Swedish};
    Shown shown_;
    std::unique_ptr<JournalWindow> window_;
};

void WindowJournalMapTest::init()
{
    shown_ = RoadsJournal(catalogue_);
    QCOMPARE(shown_.journal->TripCount(), std::size_t{kTrips});
    window_ = std::make_unique<JournalWindow>(catalogue_, kSwedish, JournalHost{});
    window_->resize(1180, 760);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->ShowJournal(shown_.journal, shown_.checks, RepairLimits{});
}

void WindowJournalMapTest::cleanup()
{
    window_.reset();
}

void WindowJournalMapTest::nothingSelectedFitsTheTableAndEmptiesTheProfile()
{
    JournalWindow& w = *window_;
    TripMapView& map = w.map();
    // The first trip, selected when the journal is shown, on map and profile.
    QCOMPARE(map.PointCount(), std::size_t{3});
    QCOMPARE(w.profile().steps().size(), std::size_t{2});
    const double oneTrip = map.viewport().worldPixels();

    // Nothing selected: every trip of the table in view, the profile empty.
    w.table().clearSelection();
    QVERIFY(!map.HasSelection());
    QCOMPARE(map.PointCount(), std::size_t{3 * kTrips});
    for (int k : {0, kTrips - 1})
        for (float lon : {kWest, kEast})
            QVERIFY(InView(map, RoadLatitude(k), lon));
    QVERIFY(map.viewport().worldPixels() < oneTrip);
    QVERIFY(map.viewport().worldPixels() > 10000);  // not the whole world
    QVERIFY(w.profile().steps().empty());

    // The profile follows the selection.
    w.table().selectRow(6);
    const uint32_t trip = w.model().RowAt(6).trip;
    QCOMPARE(w.profile().steps().size(), SpeedProfileOf(*shown_.journal, trip).size());
    QCOMPARE(w.profile().steps().front().kmh, SpeedProfileOf(*shown_.journal, trip).front().kmh);

    // Filtered to one day (trips 4 and 32), nothing selected: the map fits those two.
    auto* from = w.findChild<QLineEdit*>(QStringLiteral("fromDate"));
    auto* to = w.findChild<QLineEdit*>(QStringLiteral("toDate"));
    from->setText(QStringLiteral("2024-03-05"));
    to->setText(QStringLiteral("2024-03-05"));
    QCOMPARE(w.model().rowCount(), 2);
    QVERIFY(!map.HasSelection());
    QCOMPARE(map.PointCount(), std::size_t{6});
    QVERIFY(InView(map, RoadLatitude(4), kWest) && InView(map, RoadLatitude(32), kEast));
    QVERIFY(!InView(map, RoadLatitude(0), kWest));
    QVERIFY(w.profile().steps().empty());
}

void WindowJournalMapTest::aTrackClickedOrPointedAtNamesItsTrip()
{
    JournalWindow& w = *window_;
    TripMapView& map = w.map();
    QTableView& table = w.table();
    // Trip 2 sorted to the bottom of the table, out of sight.
    table.sortByColumn(TripTableModel::Number, Qt::DescendingOrder);
    table.clearSelection();
    table.scrollToTop();
    const std::optional<int> row = w.model().RowOfTrip(2);
    QCOMPARE(row, std::optional<int>(kTrips - 3));
    QVERIFY(!table.viewport()->rect().intersects(table.visualRect(w.model().index(*row, 0))));
    QTRY_VERIFY(map.TracksDrawn());

    const QPointF on = OnRoad(map, 2);
    const double zoom = map.viewport().worldPixels();
    QTest::mouseClick(&map, Qt::LeftButton, {}, on.toPoint());
    const QModelIndexList selected = table.selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.front().row(), *row);
    QCOMPARE(table.currentIndex().row(), *row);
    QVERIFY(table.viewport()->rect().intersects(table.visualRect(w.model().index(*row, 0))));
    // The map stays where it was, the clicked trip drawn over the others.
    QCOMPARE(map.viewport().worldPixels(), zoom);
    QCOMPARE(map.PointCount(), std::size_t{3});

    // Between two roads nothing is picked: the selection stays.
    QTest::mouseClick(&map, Qt::LeftButton, {}, ((OnRoad(map, 2) + OnRoad(map, 3)) / 2).toPoint());
    QCOMPARE(table.selectionModel()->selectedRows().front().row(), *row);

    // The pointer resting on trip 2: its number, date, times and distance as the table shows them.
    QTRY_VERIFY(map.TracksDrawn());
    const auto cell = [&](int column) { return w.model().index(*row, column).data().toString(); };
    QCOMPARE(cell(TripTableModel::Distance), QStringLiteral("10,00"));
    QHelpEvent help(QEvent::ToolTip, on.toPoint(), map.mapToGlobal(on.toPoint()));
    QApplication::sendEvent(&map, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Resa 3: %1 %2–%3, 10,00 km")
                                   .arg(cell(TripTableModel::Date), cell(TripTableModel::Start),
                                        cell(TripTableModel::End)));
    QToolTip::hideText();

    // A faint track beneath the selection is picked too.
    QTest::mouseClick(&map, Qt::LeftButton, {}, OnRoad(map, 5).toPoint());
    QCOMPARE(table.selectionModel()->selectedRows().size(), 1);
    QCOMPARE(table.selectionModel()->selectedRows().front().row(), *w.model().RowOfTrip(5));
}

void WindowJournalMapTest::fitToSelectionAndToAll()
{
    JournalWindow& w = *window_;
    TripMapView& map = w.map();
    auto* fitAll = w.findChild<QAction*>(QStringLiteral("fitAllAction"));
    auto* fitSelection = w.findChild<QAction*>(QStringLiteral("fitSelectionAction"));
    QVERIFY(fitAll && fitSelection);

    w.table().selectRow(10);
    const uint32_t trip = w.model().RowAt(10).trip;
    const double oneTrip = map.viewport().worldPixels();
    QVERIFY(!InView(map, RoadLatitude(0), kWest));

    fitAll->trigger();
    QVERIFY(map.viewport().worldPixels() < oneTrip);
    for (int k : {0, kTrips - 1})
        QVERIFY(InView(map, RoadLatitude(k), kEast));
    QCOMPARE(map.PointCount(), std::size_t{3});  // still the selection drawn in full

    fitSelection->trigger();
    QCOMPARE(map.viewport().worldPixels(), oneTrip);
    QVERIFY(InView(map, RoadLatitude(static_cast<int>(trip)), kWest));

    w.table().clearSelection();
    QVERIFY(!fitSelection->isEnabled());
}

void WindowJournalMapTest::mapLabelsInTheLocaleNeverOverlap()
{
    TripMapView& map = window_->map();
    window_->table().clearSelection();
    const QPointF middle(map.width() / 2.0, map.height() / 2.0);
    // From the whole journal in to a few streets, and small.
    for (int step = 0; step < 6; ++step) {
        if (step == 5)
            map.resize(230, 170);
        map.grab();
        const std::vector<MapLabel>& labels = map.GridLabels();
        QVERIFY(!labels.empty());
        for (std::size_t i = 0; i < labels.size(); ++i) {
            QVERIFY(QRectF(map.rect()).contains(labels[i].rect));
            QVERIFY2(!labels[i].text.contains(QLatin1Char('.')), qPrintable(labels[i].text));
            for (std::size_t j = i + 1; j < labels.size(); ++j)
                QVERIFY2(!labels[i].rect.intersects(labels[j].rect),
                         qPrintable(labels[i].text + QStringLiteral(" / ") + labels[j].text));
        }
        if (step == 0)  // the whole journal: tenths of a degree, with a comma
            QVERIFY(std::any_of(labels.begin(), labels.end(),
                                [](const MapLabel& l) { return l.text.contains(QLatin1Char(',')); }));
        QWheelEvent wheel(middle, map.mapToGlobal(middle), {}, {0, 480}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&map, &wheel);
    }
}

void WindowJournalMapTest::profileAxisByDaysAndLabelsClearOfTheLine()
{
    // One trip over three days; its speeds a little above each limit, where
    // the limits' first label spots are.
    const RepairLimits limits;
    const auto at = [](int day, int hour, float metres, uint8_t flags) {
        return test::Point(day, hour, 0, 59.0f, 17.0f + metres / 1e6f, metres, flags);
    };
    const double lowKmh = limits.minSpeedKmh + 10, highKmh = limits.maxSpeedKmh + 10;
    Journal journal;
    journal.tripStarts = {0};
    journal.records = {at(1, 0, 0, 0x01), at(2, 0, static_cast<float>(24 * highKmh * 1000), 0x0C),
                       at(4, 0, static_cast<float>(24 * highKmh * 1000 + 48 * lowKmh * 1000), 0x07)};
    journal.tripFailures.resize(1);

    SpeedProfileView profile;
    profile.SetTexts(QStringLiteral("profile"), QStringLiteral("none"),
                     {QStringLiteral("%1 min"), QStringLiteral("%1 tim"), QStringLiteral("%1 d")});
    profile.SetLocale(kSwedish);
    for (const QSize size : {QSize(420, 160), QSize(260, 130), QSize(700, 220)}) {
        profile.resize(size);
        profile.SetTrip(&journal, 0, limits);
        profile.grab();
        QVERIFY(!profile.TimeLabels().isEmpty());
        for (const QString& label : profile.TimeLabels())
            QVERIFY2(label.endsWith(QStringLiteral(" d")), qPrintable(label));
        QCOMPARE(profile.LimitLabels().size(), std::size_t{2});
        for (const QRectF& label : profile.LimitLabels())
            QVERIFY(!LineCrosses(profile.Line(), label));
        QVERIFY(!profile.LimitLabels()[0].intersects(profile.LimitLabels()[1]));
    }
    profile.SetTrip(&journal, std::nullopt, limits);
    profile.grab();
    QVERIFY(profile.Line().isEmpty());
}

QTEST_MAIN(WindowJournalMapTest)
#include "window_journal_map_test.moc"
