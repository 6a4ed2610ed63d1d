// How fast an edit of the journal archive is committed: one field of one
// trip, and the class of 1,000 trips at once (a selection classified in the
// journal window or by `journal set`), in an archive of 4,000 trips (two
// years of driving). Each is the median of several runs, so a stray flush
// of the machine does not decide it.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "journal/archive/archive.h"
#include "triplog/repair.h"

using namespace lumvik;
using Steady = std::chrono::steady_clock;

namespace {

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "bench-archive-edit: %s\n", what.c_str());
    std::exit(1);
}

TripRecord Point(int day, int hour, int minute, float lat, float lon, float meter, uint8_t flags)
{
    TripRecord r{};
    r.setLatitude(lat);
    r.setLongitude(lon);
    r.setTripMeter(meter);
    // Two years from 2024, day by day (months of 28 days keep every date real).
    r.setTimeBytes({static_cast<uint8_t>(24 + day / 336), static_cast<uint8_t>(1 + day / 28 % 12),
                    static_cast<uint8_t>(1 + day % 28), static_cast<uint8_t>(hour), static_cast<uint8_t>(minute), 0});
    r.pointFlags = flags;
    return r;
}

// 4,000 trips of three points, about six a day.
Journal TwoYears()
{
    std::vector<TripRecord> records;
    for (int k = 0; k < 4000; ++k) {
        const int day = k / 6, hour = 6 + k % 6 * 2;
        const float lat = 59.0f + static_cast<float>(k % 50) * 0.01f, lon = 18.0f + static_cast<float>(k % 37) * 0.01f;
        records.push_back(Point(day, hour, 0, lat, lon, 0, 0x00));
        records.push_back(Point(day, hour, 10, lat + 0.01f, lon, 3000, 0x0C));
        records.push_back(Point(day, hour, 30, lat + 0.02f, lon + 0.01f, 9000, 0x06));
    }
    return BuildJournal(std::move(records), RepairOptions{}, FixedClock(46023.0 /* 2026-01-01 */));
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main()
{
    char folderName[] = "/tmp/bench-archive-edit-XXXXXX";
    if (!mkdtemp(folderName))
        Fail("no temporary folder");
    const std::filesystem::path folder = folderName;
    int status = 0;
    {
        std::string error;
        std::optional<JournalArchive> archive = JournalArchive::Open(folder / "journal.sqlite", error);
        if (!archive)
            Fail(error);
        ImportResult imported;
        if (!archive->Import(0x0123456789ABCDEFull, 1, 12, TwoYears(), imported, error) || imported.added != 4000)
            Fail("the trips were not kept: " + error);

        const auto ms = [](Steady::time_point t0) {
            return std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
        };
        std::vector<double> one, thousand;
        for (int run = 0; run < 15; ++run) {
            TripEdit edit;
            edit.purpose = "Kundbesök " + std::to_string(run);
            const int64_t id[] = {1 + run * 100};
            const Steady::time_point t0 = Steady::now();
            if (!archive->Edit(id, edit, error))
                Fail(error);
            one.push_back(ms(t0));
        }
        for (int run = 0; run < 5; ++run) {
            std::vector<int64_t> ids(1000);
            std::iota(ids.begin(), ids.end(), 1 + run * 500);
            TripEdit edit;
            edit.tripClass = run % 2 ? TripClass::Private : TripClass::Business;
            const Steady::time_point t0 = Steady::now();
            if (!archive->Edit(ids, edit, error))
                Fail(error);
            thousand.push_back(ms(t0));
        }
        if (!archive->Verify(error).Intact())
            Fail("the archive does not verify after the edits");
        std::printf("edit-ms: %.2f\n", Median(one));
        std::printf("edit-1000-ms: %.1f\n", Median(thousand));
        if (Median(one) >= 20 || Median(thousand) >= 200)
            status = 1;
    }
    std::filesystem::remove_all(folder);
    return status;
}
