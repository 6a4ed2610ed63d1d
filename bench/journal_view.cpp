// The journal window's pieces with the largest journals, offscreen:
//  - a log of 65,535 stored records (about 16,000 trips): from the records
//    read to the trip table shown (journal, the repair's checks for the
//    verdicts, the table model and its view painted); goal under 1 s;
//  - on that journal, scrolling the table, selecting 1,000 trips for the map
//    and redrawing the map after a zoom, each under 50 ms;
//  - the journal window itself on the journal of a full 128-Mbit area read
//    whole (the benchmark unit's 882,796 records, 441,398 trips): shown
//    (its table rows made first, as the read's job makes them), select
//    all, click one row after that, sort by distance, filter to one month,
//    scroll, zoom and pan the map, show a preview, each timed on the
//    window's thread, and the map of all trips until it is on screen; each
//    printed as "NAME-ms: N", goal each under 50;
//  - a whole-memory search of a 128-Mbit area (882,795 records): the same
//    opening, goal under 3 s with memory under 3 x the record bytes (the
//    records themselves included).
// The last line is "dump-open-seconds: <time>".

#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/window/journal_window.h"
#include "app/window/trip_map_view.h"
#include "sim/sample_triplog.h"
#include "core/catalogue.h"
#include "triplog/record_time.h"
#include "journal/repair_preview.h"
#include "journal/view/trip_table_model.h"

namespace {

using namespace lumvik;
using Stopwatch = std::chrono::steady_clock;

constexpr std::size_t kAreaRecords = (4096u * 4096u - 0x1000) / TripRecord::kSize;  // 128 Mbit after the index

double Ms(Stopwatch::time_point since) { return std::chrono::duration<double, std::milli>(Stopwatch::now() - since).count(); }

// Resident bytes now and at the peak.
int64_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<int64_t>(resident) * 4096;
}
int64_t PeakBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<int64_t>(usage.ru_maxrss) * 1024;
}

void SetTime(TripRecord& r, double utcDayCount)
{
    const DateTimeParts p = DecodeDateTime(utcDayCount);
    r.setTimeBytes({static_cast<uint8_t>(p.year - 2000), static_cast<uint8_t>(p.month), static_cast<uint8_t>(p.day),
                    static_cast<uint8_t>(p.hour), static_cast<uint8_t>(p.minute), static_cast<uint8_t>(p.second)});
}

// `count` records of trips one every 20 minutes from `startDay`: a start
// point, zero to four special points and an end point at 60 km/h, wandering
// about southern Sweden; every 97th trip too short.
std::vector<TripRecord> Trips(std::size_t count, double startDay)
{
    std::vector<TripRecord> records;
    records.reserve(count);
    for (unsigned trip = 0; records.size() < count; ++trip) {
        const double t0 = startDay + trip * (20.0 / 1440.0);
        const float lat = 55.5f + 0.0003f * static_cast<float>(trip % 9000);
        const float lon = 12.5f + 0.0005f * static_cast<float>((trip * 7) % 9000);
        TripRecord p{};
        p.setLatitude(lat);
        p.setLongitude(lon);
        p.setTripMeter(0);
        SetTime(p, t0);
        p.pointFlags = 0x01;
        records.push_back(p);
        const unsigned following = 1 + trip % 5;
        for (unsigned k = 1; k <= following && records.size() < count; ++k) {
            p.setLatitude(lat + 0.006f * static_cast<float>(k));
            p.setLongitude(lon + 0.004f * static_cast<float>(k % 2));
            p.setTripMeter(trip % 97 == 0 ? 30.0f * static_cast<float>(k) : 1000.0f * static_cast<float>(k));
            SetTime(p, t0 + k / 1440.0);
            p.pointFlags = k == following ? 0x07 : 0x0C;
            records.push_back(p);
        }
    }
    return records;
}

struct Shown {
    std::shared_ptr<const Journal> journal;
    std::shared_ptr<const RepairPreview> checks;
};

// What the window does once the records are read: the journal, the checks
// for the verdicts, the model, the table painted.
Shown Open(std::vector<TripRecord> records, const RepairOptions& limits, const Catalogue& catalogue,
           const QLocale& locale, TripTableModel& model, QTableView& table)
{
    Journal journal = BuildJournal(records, limits, SystemClock());
    auto checks =
        std::make_shared<RepairPreview>(PreviewRepair(journal, std::move(records), limits, catalogue, locale, SystemClock()));
    Shown shown{std::make_shared<Journal>(std::move(journal)), checks};
    model.SetJournal(shown.journal, shown.checks);
    table.repaint();
    QApplication::processEvents();
    return shown;
}

// Runs the event loop until the map's picture is of the present view.
void WaitForMap(const TripMapView& map)
{
    while (!map.TracksDrawn())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The benchmark unit's whole area and its current point, as a whole-memory read finds them.
std::vector<TripRecord> FullAreaRecords()
{
    const sim::UnitState unit = sim::MakeFullTripLogSample(true);
    std::vector<TripRecord> records(kAreaRecords + 1);
    std::memcpy(records.data(), unit.flash.data() + 0x1000, kAreaRecords * TripRecord::kSize);
    TripRecord& current = records.back();
    std::memcpy(current.latitudeBytes, &unit.eeprom[0], 8);
    std::memcpy(current.tripMeterBytes, &unit.eeprom[20], 4);
    std::memcpy(&current.year, &unit.eeprom[10], 6);
    current.pointFlags = kCurrentPointFlags;
    return records;
}

// The processor time of the calling thread: on a busy machine the wall
// clock also counts the other programs' turns.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_nsec) / 1e6;
}
double lastCpuMs = 0;

// One action on the window's thread: `act`, then every event it caused
// handled and the table painted. Wall time; lastCpuMs the thread's own.
double Timed(QTableView& table, const std::function<void()>& act)
{
    const double cpu = ThreadCpuMs();
    const auto begin = Stopwatch::now();
    act();
    QApplication::processEvents();
    table.viewport()->repaint();
    lastCpuMs = ThreadCpuMs() - cpu;
    return Ms(begin);
}

void Report(const char* name, double ms)
{
    std::printf("%s-ms: %.0f\n", name, std::ceil(ms));
    std::fflush(stdout);
}

// An action timed and reported, with the window thread's own processor time.
double ReportTimed(const char* name, QTableView& table, const std::function<void()>& act)
{
    const double ms = Timed(table, act);
    std::printf("%s-ms: %.0f  # window thread's processor time %.0f\n", name, std::ceil(ms), std::ceil(lastCpuMs));
    std::fflush(stdout);
    return ms;
}

// The journal window on a full area's journal.
void BigJournal(const Catalogue& catalogue, const QLocale& locale)
{
    RepairOptions whole;
    whole.wholeMemory = true;
    std::vector<TripRecord> asRead = FullAreaRecords();
    Journal built = BuildJournal(asRead, whole, SystemClock());
    auto checks = std::make_shared<RepairPreview>(
        PreviewRepair(built, std::move(asRead), whole, catalogue, locale, SystemClock()));
    auto journal = std::make_shared<const Journal>(std::move(built));
    std::printf("full area: %zu records, %zu trips\n", journal->records.size(), journal->TripCount());

    JournalWindow window(catalogue, locale, JournalHost{});
    window.resize(1180, 760);
    window.show();
    QApplication::processEvents();
    QTableView& table = window.table();
    TripMapView& map = window.map();
    // The table's rows are made by the read's job, off the window's thread.
    const auto rowsBegin = Stopwatch::now();
    std::vector<TripRow> rows = MakeTripRows(*journal, *checks);
    std::printf("rows-in-the-read-job-ms: %.0f\n", std::ceil(Ms(rowsBegin)));
    ReportTimed("show", table, ([&] { window.ShowJournal(journal, checks, whole.limits, std::move(rows)); }));
    WaitForMap(map);

    // Ctrl+A, then the map of every trip until it is on screen.
    auto begin = Stopwatch::now();
    ReportTimed("select-all", table, ([&] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
        QApplication::sendEvent(&table, &key);
    }));
    WaitForMap(map);
    std::printf("map-all-ms: %.0f  # map worker's processor time %.0f\n", std::ceil(Ms(begin)), std::ceil(map.LastDrawMs()));
    if (table.selectionModel()->selection().size() != 1 || !map.HasSelection())
        std::printf("select-all did not select every row\n");

    const auto click = [&](int row) {
        const QRect cell = table.visualRect(window.model().index(row, 1));
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, cell.center(), table.viewport()->mapToGlobal(cell.center()), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(table.viewport(), &event);
        }
    };
    ReportTimed("click-row", table, ([&] { click(3); }));
    WaitForMap(map);

    ReportTimed("sort-km", table, ([&] { table.sortByColumn(TripTableModel::Distance, Qt::DescendingOrder); }));
    ReportTimed("select-all-sorted", table, ([&] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
        QApplication::sendEvent(&table, &key);
    }));
    ReportTimed("sort-date-selected", table, ([&] { table.sortByColumn(TripTableModel::Date, Qt::AscendingOrder); }));
    ReportTimed("click-row-sorted", table, ([&] { click(5); }));

    double scrollMs = 0, scrollCpu = 0;
    for (int step = 0; step < 20; ++step) {
        scrollMs = std::max(scrollMs, Timed(table, [&] {
                                table.verticalScrollBar()->setValue(table.verticalScrollBar()->maximum() * step / 19);
                            }));
        scrollCpu = std::max(scrollCpu, lastCpuMs);
    }
    std::printf("scroll-ms: %.0f  # window thread's processor time %.0f\n", std::ceil(scrollMs), std::ceil(scrollCpu));

    auto* from = window.findChild<QLineEdit*>(QStringLiteral("fromDate"));
    auto* to = window.findChild<QLineEdit*>(QStringLiteral("toDate"));
    // Each field's last keystroke filters; the slower of the two.
    const double fromMs = Timed(table, [&] { from->setText(QStringLiteral("2021-03-01")); });
    const double fromCpu = lastCpuMs;
    const double toMs = Timed(table, [&] { to->setText(QStringLiteral("2021-03-31")); });
    std::printf("filter-month-ms: %.0f  # window thread's processor time %.0f\n", std::ceil(std::max(fromMs, toMs)),
                std::ceil(std::max(fromCpu, lastCpuMs)));
    std::printf("one month: %d trips\n", window.model().rowCount());
    ReportTimed("filter-clear", table, ([&] {
        from->clear();
        to->clear();
    }));

    // The map of every trip: zoomed, then dragged.
    Timed(table, [&] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
        QApplication::sendEvent(&table, &key);
    });
    WaitForMap(map);
    const QPointF middle(map.width() / 2.0, map.height() / 2.0);
    begin = Stopwatch::now();
    QWheelEvent wheel(middle, map.mapToGlobal(middle), {}, {0, 480}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(&map, &wheel);
    map.repaint();
    Report("zoom", Ms(begin));
    WaitForMap(map);
    std::printf("zoom-drawn-ms: %.0f  # map worker's processor time %.0f\n", std::ceil(Ms(begin)), std::ceil(map.LastDrawMs()));
    double panMs = 0;
    begin = Stopwatch::now();
    {
        QMouseEvent press(QEvent::MouseButtonPress, middle, map.mapToGlobal(middle), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&map, &press);
        for (int step = 1; step <= 10; ++step) {
            const auto moveBegin = Stopwatch::now();
            const QPointF at = middle + QPointF(8.0 * step, 5.0 * step);
            QMouseEvent move(QEvent::MouseMove, at, map.mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&map, &move);
            map.repaint();
            panMs = std::max(panMs, Ms(moveBegin));
        }
        QMouseEvent release(QEvent::MouseButtonRelease, middle, map.mapToGlobal(middle), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&map, &release);
    }
    Report("pan", panMs);
    WaitForMap(map);
    std::printf("pan-drawn-ms: %.0f  # map worker's processor time %.0f\n", std::ceil(Ms(begin)), std::ceil(map.LastDrawMs()));

    ReportTimed("preview", table, ([&] { window.ShowPreview(checks, whole.limits); }));
    WaitForMap(map);
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The journal window opens its archive (and copies it to the backups
    // folder): a data folder of the run's own, not the user's.
    char archiveFolder[] = "/tmp/bench-journal-view-XXXXXX";
    if (!::mkdtemp(archiveFolder))
        return 1;
    setenv("XDG_DATA_HOME", archiveFolder, 1);
    struct RemoveAtExit {
        const char* folder;
        ~RemoveAtExit()
        {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        }
    } removeAtExit{archiveFolder};
    QApplication app(argc, argv);
    const Catalogue catalogue(Language::Swedish);
    const QLocale locale(QLocale::Swedish, QLocale::Sweden);
    TripTableModel model(catalogue, locale);
    QTableView table;
    table.setModel(&model);
    table.resize(760, 700);
    table.show();
    TripMapView map;
    map.resize(480, 420);
    map.show();
    QApplication::processEvents();
    // --full-area: only the journal window on the full area.
    if (argc > 1 && std::strcmp(argv[1], "--full-area") == 0) {
        BigJournal(catalogue, locale);
        return 0;
    }

    // 65,535 stored records and the current point.
    const RepairOptions limits;
    auto begin = Stopwatch::now();
    Shown shown = Open(Trips(65536, EncodeDateTime(2024, 1, 2, 6, 0, 0)), limits, catalogue, locale, model, table);
    const double showMs = Ms(begin);
    std::printf("65,536 records, %zu trips shown in %.1f ms (goal: under 1000)\n", shown.journal->TripCount(), showMs);

    double scrollMs = 0;
    for (int step = 0; step < 20; ++step) {
        begin = Stopwatch::now();
        table.verticalScrollBar()->setValue(table.verticalScrollBar()->maximum() * step / 19);
        table.viewport()->repaint();
        scrollMs = std::max(scrollMs, Ms(begin));
    }
    begin = Stopwatch::now();
    table.selectionModel()->select(QItemSelection(model.index(5000, 0), model.index(5999, TripTableModel::Check)),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    std::vector<uint32_t> trips;
    for (const QModelIndex& index : table.selectionModel()->selectedRows())
        trips.push_back(model.RowAt(index.row()).trip);
    std::sort(trips.begin(), trips.end());
    map.SetJournal(shown.journal, shown.checks);
    map.SetTrips({}, trips);
    map.repaint();
    const double selectMs = Ms(begin);
    WaitForMap(map);
    begin = Stopwatch::now();
    QWheelEvent wheel(QPointF(240, 210), map.mapToGlobal(QPointF(240, 210)), {}, {0, 240}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&map, &wheel);
    map.repaint();
    WaitForMap(map);
    const double redrawMs = Ms(begin);
    std::printf("scroll (worst of 20): %.1f ms; select %zu trips for the map: %.1f ms; zoom and redraw: %.1f ms "
                "(goal: each under 50)\n",
                scrollMs, trips.size(), selectMs, redrawMs);
    model.SetJournal(nullptr, nullptr);
    map.SetJournal(nullptr, nullptr);
    shown = {};

    // The whole area searched, with the current point; first, so that the
    // window part's peak memory does not count here.
    const int64_t before = ResidentBytes();
    std::vector<TripRecord> area = Trips(kAreaRecords + 1, EncodeDateTime(2012, 1, 2, 6, 0, 0));
    const int64_t recordBytes = static_cast<int64_t>(area.size() * TripRecord::kSize);
    RepairOptions whole;
    whole.wholeMemory = true;
    begin = Stopwatch::now();
    shown = Open(std::move(area), whole, catalogue, locale, model, table);
    const double openSeconds = Ms(begin) / 1000;
    const double memory = static_cast<double>(PeakBytes() - before) / static_cast<double>(recordBytes);
    const std::size_t wholeTrips = shown.journal->TripCount();
    model.SetJournal(nullptr, nullptr);
    shown = {};

    BigJournal(catalogue, locale);

    std::printf("whole memory: %zu records, %zu trips; memory %.2f x the record bytes, records included "
                "(goal: under 3); opened in %.3f s (goal: under 3)\n",
                kAreaRecords + 1, wholeTrips, memory, openSeconds);
    std::printf("dump-open-seconds: %.3f\n", openSeconds);
    return 0;
}
