// The journal window's pieces with the largest journals, offscreen:
//  - a log of 65,535 stored records (about 16,000 trips): from the records
//    read to the trip table shown (journal, the repair's checks for the
//    verdicts, the table model and its view painted); goal under 1 s;
//  - on that journal, scrolling the table, selecting 1,000 trips for the map
//    and redrawing the map after a zoom, each under 50 ms;
//  - a whole-memory search of a 128-Mbit area (882,795 records): the same
//    opening, goal under 3 s with memory under 3 x the record bytes (the
//    records themselves included).
// The last line is "dump-open-seconds: <time>".

#include <sys/resource.h>

#include <QApplication>
#include <QItemSelection>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/window/trip_map_view.h"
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

}  // namespace

int main(int argc, char** argv)
{
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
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
    map.SetTrips(shown.journal.get(), trips, shown.checks.get());
    map.repaint();
    const double selectMs = Ms(begin);
    begin = Stopwatch::now();
    QWheelEvent wheel(QPointF(240, 210), map.mapToGlobal(QPointF(240, 210)), {}, {0, 240}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&map, &wheel);
    map.repaint();
    const double redrawMs = Ms(begin);
    std::printf("scroll (worst of 20): %.1f ms; select %zu trips for the map: %.1f ms; zoom and redraw: %.1f ms "
                "(goal: each under 50)\n",
                scrollMs, trips.size(), selectMs, redrawMs);
    model.SetJournal(nullptr, nullptr);
    map.SetTrips(nullptr, {}, nullptr);
    shown = {};

    // The whole area searched, with the current point.
    const int64_t before = ResidentBytes();
    std::vector<TripRecord> area = Trips(kAreaRecords + 1, EncodeDateTime(2012, 1, 2, 6, 0, 0));
    const int64_t recordBytes = static_cast<int64_t>(area.size() * TripRecord::kSize);
    RepairOptions whole;
    whole.wholeMemory = true;
    begin = Stopwatch::now();
    shown = Open(std::move(area), whole, catalogue, locale, model, table);
    const double openSeconds = Ms(begin) / 1000;
    const double memory = static_cast<double>(PeakBytes() - before) / static_cast<double>(recordBytes);
    std::printf("whole memory: %zu records, %zu trips; memory %.2f x the record bytes, records included "
                "(goal: under 3); opened in %.3f s (goal: under 3)\n",
                kAreaRecords + 1, shown.journal->TripCount(), memory, openSeconds);
    std::printf("dump-open-seconds: %.3f\n", openSeconds);
    return 0;
}
