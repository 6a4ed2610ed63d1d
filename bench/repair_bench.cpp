// The repair's in-memory phase (sort by time and the checks) on the largest
// trip log a unit can hold: the 128-Mbit flash with a trip-log area filling
// everything after the index, searched whole. Reports the time of that phase
// and the process's peak memory against the bytes of the records.
//
// The area holds a newer log in its first slots and an older one after it
// (as an erase leaves them), so the sort has real work; a few trips carry the
// faults the checks report.

#include <sys/resource.h>

#include <QLocale>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "core/catalogue.h"
#include "triplog/date_adjustment.h"
#include "triplog/record_time.h"
#include "triplog/repair.h"
#include "triplog/trip_record.h"

namespace {

using namespace lumvik;

constexpr uint32_t kFlashSize = 4096u * 4096u;  // 128 Mbit
constexpr uint32_t kAreaStart = 0x1000;          // right after the index
constexpr std::size_t kAreaRecords = (kFlashSize - kAreaStart) / TripRecord::kSize;

int64_t PeakBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<int64_t>(usage.ru_maxrss) * 1024;  // reported in KiB
}

void SetTime(TripRecord& r, double utcDayCount)
{
    const DateTimeParts p = DecodeDateTime(utcDayCount);
    r.setTimeBytes({static_cast<uint8_t>(p.year - 2000), static_cast<uint8_t>(p.month), static_cast<uint8_t>(p.day),
                    static_cast<uint8_t>(p.hour), static_cast<uint8_t>(p.minute), static_cast<uint8_t>(p.second)});
}

// Fills records[first, last) with trips from `startDay` on (UTC day count),
// one every 20 minutes: a start point, zero to three special points and an
// end point, at 36 km/h. Every 997th trip has a fault of one of six kinds.
void FillTrips(TripRecord* records, std::size_t first, std::size_t last, double startDay, unsigned seed)
{
    std::size_t i = first;
    for (unsigned trip = 0; i < last; ++trip) {
        const double t0 = startDay + trip * (20.0 / 1440.0);
        const unsigned specials = (trip * 7 + seed) % 4;
        const float lat = 55.5f + 0.001f * static_cast<float>((trip + seed) % 9000);
        const float lon = 12.5f + 0.001f * static_cast<float>((trip * 3 + seed) % 9000);
        const int fault = trip % 997 == 0 ? static_cast<int>((trip / 997 + seed) % 6) : -1;

        TripRecord start{};
        start.setLatitude(lat);
        start.setLongitude(lon);
        start.setTripMeter(fault == 0 ? 3.0f : 0.0f);  // a trip meter not reset
        SetTime(start, t0);
        start.pointFlags = 0x01;
        records[i++] = start;

        for (unsigned k = 1; k <= specials + 1 && i < last; ++k) {
            const bool isEnd = k == specials + 1;
            const float metres = 1000.0f * static_cast<float>(k);  // 1 km a minute
            TripRecord p{};
            p.setLatitude(lat + 0.005f * static_cast<float>(k));
            p.setLongitude(fault == 1 && isEnd ? 0.2f : lon);       // no fix
            p.setTripMeter(fault == 2 && isEnd ? 50.0f : metres);  // too short
            double t = t0 + k / 1440.0;
            if (fault == 3 && isEnd)
                t = t0 + 1.0 / 86400.0;  // impossibly fast
            if (fault == 4)
                t += kRolloverDays;  // a week-counter rollover ahead
            SetTime(p, t);
            p.pointFlags = isEnd ? 0x07 : 0x0C;
            records[i++] = p;
        }
        if (fault == 5 && i < last) {
            records[i] = records[i - 1];  // the end point written twice
            ++i;
        }
    }
}

}  // namespace

int main()
{
    // Swedish rules for local time, as on the computers the tool serves.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    const Catalogue catalogue(Language::Swedish);
    const QLocale locale(QLocale::Swedish, QLocale::Sweden);
    const int64_t baseline = PeakBytes();

    // The working array as the repair reads it: the whole area plus the
    // current point. A newer log fills the first fifth, an older one the rest.
    const std::size_t n = kAreaRecords + 1;
    auto working = std::make_unique<TripRecord[]>(n);
    const std::size_t newer = kAreaRecords / 5;
    FillTrips(working.get(), 0, newer, EncodeDateTime(2019, 5, 1, 6, 0, 0), 11);
    FillTrips(working.get(), newer, kAreaRecords, EncodeDateTime(2011, 2, 1, 6, 0, 0), 5);
    working[n - 1] = working[newer - 1];
    working[n - 1].pointFlags = kCurrentPointFlags;
    const int64_t recordBytes = static_cast<int64_t>(n * TripRecord::kSize);
    const int64_t afterReading = PeakBytes();

    RepairOptions options;
    options.wholeMemory = true;
    DateAdjustment adjustment;
    const RepairCheckEnvironment env{catalogue, locale, SystemClock(), adjustment};
    QStringList lines;

    const auto begin = std::chrono::steady_clock::now();
    auto output = std::make_unique_for_overwrite<TripRecord[]>(n);
    const RepairCheckResult result =
        RepairInMemory(working.get(), n, options, env, output.get(), [&](const QString& line) { lines.push_back(line); });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const int64_t peak = PeakBytes();

    std::printf("records: %zu (%lld bytes), area of %zu slots from %06Xh\n", n, static_cast<long long>(recordBytes),
                kAreaRecords, kAreaStart);
    std::printf("reported lines: %zu, kept records: %zu\n", result.errorCount, result.kept);
    if (!lines.isEmpty())
        std::printf("first line: %s\n", lines.front().toUtf8().constData());
    std::printf("peak memory: %lld bytes; before the records %lld, with the records read %lld\n",
                static_cast<long long>(peak), static_cast<long long>(baseline), static_cast<long long>(afterReading));
    std::printf("memory beyond the start: %.2f x the record bytes (goal: under 3); of it the in-memory phase: %.2f x\n",
                static_cast<double>(peak - baseline) / static_cast<double>(recordBytes),
                static_cast<double>(peak - afterReading) / static_cast<double>(recordBytes));
    std::printf("goal of under 1 second: %s\n", seconds < 1.0 ? "met" : "missed");
    std::printf("seconds: %.3f\n", seconds);
    return 0;
}
