#include "journal/repair_preview.h"

#include <algorithm>
#include <cstring>

#include "triplog/date_adjustment.h"

namespace lumvik {

std::optional<QString> RepairPreview::LineFor(std::size_t record) const
{
    const auto it = std::lower_bound(dropped.begin(), dropped.end(), record,
                                     [](const Dropped& d, std::size_t r) { return d.record < r; });
    if (it == dropped.end() || it->record != record)
        return std::nullopt;
    return it->line;
}

namespace {

// The checks over `records`, which are already in the repair's order (sorted
// for the whole-memory search): they run on them as they stand.
RepairPreview Preview(std::vector<TripRecord>& records, const RepairOptions& limits, const Catalogue& catalogue,
                      const QLocale& locale, const Clock& clock)
{
    RepairPreview preview;
    std::vector<TripRecord> output(records.size());
    DateAdjustment adjustment;
    const RepairCheckEnvironment env{catalogue, locale, clock, adjustment};
    QString lastLine;
    std::vector<RepairPreview::Dropped> dropped;
    const RepairCheckResult result = CheckTripLog(
        records.data(), records.size(), limits, env, output.data(), [&](const QString& line) { lastLine = line; },
        [&](const CheckFindingAt& f) {
            if (FindingDropsRecords(f.finding) && f.record < records.size())
                dropped.push_back({f.record, lastLine});
        });
    preview.kept = result.kept;
    preview.errorCount = result.errorCount;

    // The kept records are the output, in log order: match them back to
    // their places. Identical records are interchangeable.
    preview.keptRecords.assign(records.size(), 0);
    std::size_t next = 0;
    for (std::size_t i = 0; i < records.size() && next < result.kept; ++i) {
        if (std::memcmp(&records[i], &output[next], sizeof(TripRecord)) == 0) {
            preview.keptRecords[i] = 1;
            ++next;
        }
    }
    // The first line for each record.
    std::stable_sort(dropped.begin(), dropped.end(),
                     [](const RepairPreview::Dropped& a, const RepairPreview::Dropped& b) { return a.record < b.record; });
    dropped.erase(std::unique(dropped.begin(), dropped.end(),
                              [](const RepairPreview::Dropped& a, const RepairPreview::Dropped& b) {
                                  return a.record == b.record;
                              }),
                  dropped.end());
    preview.dropped = std::move(dropped);
    return preview;
}

}  // namespace

RepairPreview PreviewRepair(const Journal& journal, const RepairOptions& limits, const Catalogue& catalogue,
                            const QLocale& locale, const Clock& clock)
{
    std::vector<TripRecord> records = journal.records;
    return Preview(records, limits, catalogue, locale, clock);
}

RepairPreview PreviewRepairInPlace(Journal& journal, const RepairOptions& limits, const Catalogue& catalogue,
                                   const QLocale& locale, const Clock& clock)
{
    return Preview(journal.records, limits, catalogue, locale, clock);
}

TripVerdict VerdictOf(const Journal& journal, std::size_t k, const RepairPreview& preview)
{
    const std::size_t first = journal.tripStarts[k];
    const std::size_t next = k + 1 < journal.TripCount() ? journal.tripStarts[k + 1] : journal.records.size();
    if (!preview.Kept(first))
        return TripVerdict::TripDropped;
    for (std::size_t i = first + 1; i < next; ++i)
        if (!preview.Kept(i))
            return TripVerdict::PointsDropped;
    return TripVerdict::Kept;
}

}  // namespace lumvik
