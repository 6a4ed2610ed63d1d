// The repair's sort and checks, the journal with its two export formats, and
// the restore's scan and trimming over any records and any limits: no
// out-of-bounds access, no more kept records than there are, trips that
// cover the records they name, and a kept range inside what the scan
// accepted.
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sstream>

#include "core/catalogue.h"
#include "journal/export.h"
#include "journal/journal.h"
#include "triplog/repair.h"
#include "triplog/restore.h"

using namespace lumvik;

namespace {

// Folds a byte into lo..hi with both ends included: Limit(250, 30, 255) has 226 possible values,
// so 250 % 226 = 24 gives 54.
int Limit(uint8_t b, int lo, int hi) { return lo + b % (hi - lo + 1); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static initialiser runs once per process, before any record is handled, so every input
    // meets the same zone with its summer time switches.
    static const bool tz = [] {
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        return true;
    }();
    (void)tz;
    if (size < 5)
        return 0;
    RepairOptions options;
    options.limits.minSpeedKmh = Limit(data[0], kMinSpeedKmhRange.min, kMinSpeedKmhRange.max);
    options.limits.minDistanceMetres = Limit(data[1], 0, 255) * 40;
    options.limits.maxSpeedKmh = Limit(data[2], 30, 255) * 8;
    options.wholeMemory = data[3] & 1;
    // Not clamped to the record count, so short inputs also exercise a scan that starts past the
    // end.
    const std::size_t scanStart = data[4];
    data += 5;
    size -= 5;

    // Trailing bytes too few for a whole record are dropped; the extra slot keeps the buffer
    // non-empty even when count is 0.
    const std::size_t count = size / TripRecord::kSize;
    std::vector<TripRecord> records(count + 1);
    if (count > 0)
        std::memcpy(records.data(), data, count * TripRecord::kSize);
    std::vector<TripRecord> areaSlots = records;  // the restore's buffer: the area plus the extra slot

    const Journal journal = BuildJournal(records, options, FixedClock(EncodeDateTime(2024, 6, 1, 12, 0, 0)));
    // One past the last record of the previous trip. After a trip with first 2 and count 3 it is
    // 5, so the next may start at 5 or later; gaps are allowed, overlaps abort.
    std::size_t covered = 0;
    for (std::size_t k = 0; k < journal.TripCount(); ++k) {
        const JournalTrip trip = journal.Trip(k);
        if (trip.first < covered || trip.count == 0 || trip.first + trip.count > journal.records.size() ||
            journal.records[trip.first].kind() != PointKind::Start ||
            (trip.end && (*trip.end <= trip.first || *trip.end >= trip.first + trip.count)))
            abort();
        covered = trip.first + trip.count;
    }
    std::ostringstream exported;
    for (const ExportFormat format : {ExportFormat::Csv, ExportFormat::Gpx, ExportFormat::GeoJson, ExportFormat::Kml})
        WriteJournal(journal, format, exported);

    static const Catalogue catalogue(Language::Swedish);
    DateAdjustment adjustment;
    const Clock nowClock = FixedClock(EncodeDateTime(2024, 6, 1, 12, 0, 0));
    const RepairCheckEnvironment env{catalogue, QLocale::c(), nowClock, adjustment};
    std::vector<TripRecord> output(count + 1);
    std::size_t lines = 0;
    const RepairCheckResult result =
        RepairInMemory(records.data(), count + 1, options, env, output.data(), [&lines](const QString&) { ++lines; });
    // The callback runs once per reported line, so the error count must match the calls.
    if (result.kept > count + 1 || result.errorCount != lines)
        abort();

    if (count == 0)
        return 0;
    const RestoreScan scan = ScanForEarlierRecords(areaSlots.data(), count, scanStart, adjustment, nowClock);
    // A start at or past the end is tested separately because count - scanStart is unsigned: 3 - 5
    // would wrap to a huge bound and let any result pass.
    if (scanStart >= count ? scan.foundCount != 0 : scan.foundCount > count - scanStart)
        abort();
    std::size_t keptFirst = 0, keptCount = 0;
    if (scan.foundCount > 0 && TrimRestoredRange(areaSlots.data(), scanStart, scan.foundCount, keptFirst, keptCount)) {
        if (keptFirst < scanStart || keptFirst + keptCount > scanStart + scan.foundCount)
            abort();
    }
    return 0;
}
