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

RepairPreview PreviewRepair(const Journal& journal, std::vector<TripRecord> asRead, const RepairOptions& options,
                            const Catalogue& catalogue, const QLocale& locale, const Clock& clock)
{
    RepairOptions asJournal = options;
    asJournal.wholeMemory = journal.wholeMemory;
    RepairPreview preview;
    preview.records = asRead.size();
    std::vector<TripRecord> output(asRead.size());
    DateAdjustment adjustment;
    const RepairCheckEnvironment env{catalogue, locale, clock, adjustment};
    QString lastLine;
    std::vector<RepairPreview::Dropped> dropped;
    // The records end up as the repair leaves them: sorted for the
    // whole-memory search, then corrected by the checks. Sorted, the records
    // with a date come first in the journal's order, those without last.
    const RepairCheckResult result = RepairInMemory(
        asRead.data(), asRead.size(), asJournal, env, output.data(), [&](const QString& line) { lastLine = line; },
        [&](const CheckFindingAt& f) {
            if (FindingDropsRecords(f.finding) && f.record < journal.records.size())
                dropped.push_back({f.record, lastLine});
        });
    preview.kept = result.kept;
    preview.errorCount = result.errorCount;

    // The kept records are the output, in log order: match them back to
    // their places. Identical records are interchangeable.
    const std::size_t marked = std::min(asRead.size(), journal.records.size());
    preview.keptRecords.assign(marked, 0);
    std::size_t next = 0;
    for (std::size_t i = 0; i < marked && next < result.kept; ++i) {
        if (std::memcmp(&asRead[i], &output[next], sizeof(TripRecord)) == 0) {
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
