// How fast the journal window opens on an archive of two years of driving
// (4,000 trips, four points each, about five a day): from the window built
// to its trip table first painted, with no unit to read. Goal under 200 ms.
// The last line is "open-ms: <time>".
#include <stdlib.h>

#include <QApplication>
#include <QEvent>
#include <QTableView>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/window/journal_window.h"
#include "core/catalogue.h"
#include "journal/archive/archive.h"
#include "journal/repair_preview.h"

using namespace lumvik;
using Steady = std::chrono::steady_clock;

namespace {

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "bench-archive-open: %s\n", what.c_str());
    std::exit(1);
}

// Notes the first paint of the table's rows.
class PaintSeen : public QObject {
public:
    bool seen = false;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            seen = true;
        return QObject::eventFilter(watched, event);
    }
};

// 4,000 trips from 2023-01-02 spread evenly over two years (one every
// 4.4 hours), each 20 minutes and 8 km, in four points.
std::vector<TripRecord> TwoYears()
{
    std::vector<TripRecord> records;
    const std::time_t first = 1672642800;  // 2023-01-02 07:00 UTC
    constexpr std::time_t kEvery = std::time_t{730} * 86400 / 4000;
    for (int k = 0; k < 4000; ++k) {
        const std::time_t start = first + k * kEvery;
        for (int p = 0; p < 4; ++p) {
            const std::time_t t = start + p * 400;
            std::tm utc{};
            gmtime_r(&t, &utc);
            TripRecord r{};
            r.setLatitude(59.30f + 0.01f * static_cast<float>(k % 7) + 0.004f * static_cast<float>(p));
            r.setLongitude(18.00f + 0.01f * static_cast<float>(k % 11) + 0.006f * static_cast<float>(p));
            r.setTripMeter(static_cast<float>(p) * 8000.0f / 3.0f);
            r.setTimeBytes({static_cast<uint8_t>(utc.tm_year - 100), static_cast<uint8_t>(utc.tm_mon + 1),
                            static_cast<uint8_t>(utc.tm_mday), static_cast<uint8_t>(utc.tm_hour),
                            static_cast<uint8_t>(utc.tm_min), static_cast<uint8_t>(utc.tm_sec)});
            r.pointFlags = p == 0 ? 0x01 : p == 3 ? 0x07 : 0x0C;  // start, special points, end
            records.push_back(r);
        }
    }
    return records;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char folderName[] = "/tmp/bench-archive-open-XXXXXX";
    if (!::mkdtemp(folderName))
        Fail("no temporary folder");
    const std::filesystem::path folder = folderName;
    // The window's settings and the archive's copies stay in the folder too.
    setenv("XDG_DATA_HOME", folderName, 1);
    setenv("XDG_CONFIG_HOME", folderName, 1);
    const std::filesystem::path file = folder / "journal.sqlite";
    std::size_t trips = 0;
    {
        std::string error;
        std::optional<JournalArchive> archive = JournalArchive::Open(file, error);
        if (!archive)
            Fail(error);
        const Journal journal = BuildJournal(TwoYears(), RepairOptions{}, FixedClock(46022.0 /* 2026-01-01 */));
        ImportResult result;
        if (!archive->Import(0x4C554D56494B0002ull, 1, 12, journal, result, error))
            Fail(error);
        trips = result.unitTrips;
    }

    QApplication app(argc, argv);
    const Catalogue catalogue(Language::Swedish);
    const QLocale locale(QLocale::Swedish, QLocale::Sweden);
    const Steady::time_point t0 = Steady::now();
    JournalWindow window(catalogue, locale, JournalHost{});
    window.SetArchivePath(file);
    PaintSeen paint;
    window.table().viewport()->installEventFilter(&paint);
    window.resize(1180, 760);
    window.show();
    while (!paint.seen)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double ms = std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
    const int rows = window.model().rowCount();
    // The archive's part of it: the trips read and shown again.
    const Steady::time_point t1 = Steady::now();
    window.ShowArchive();
    const double archiveMs = std::chrono::duration<double, std::milli>(Steady::now() - t1).count();
    window.close();

    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::printf("archive trips: %zu\nrows: %d\n", trips, rows);
    std::printf("show-archive-again-ms: %.1f\n", archiveMs);
    std::printf("open-ms: %.1f\n", ms);
    return rows == static_cast<int>(trips) && trips == 4000 ? 0 : 1;
}
