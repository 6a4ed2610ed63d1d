#pragma once
// The repair's dry run on a journal already read: the repair's checks over
// the journal's records, in memory, telling which records a repair would
// keep and what it would say about the others. Nothing is read from or
// written to a unit.

#include <QLocale>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/catalogue.h"
#include "core/clock.h"
#include "journal/journal.h"
#include "journal/journal_texts.h"
#include "triplog/operations.h"

namespace lumvik {

struct RepairPreview {
    std::size_t kept = 0;        // records a repair would write back
    std::size_t errorCount = 0;  // report lines of the checks
    // Per record of the journal: 1 when a repair keeps it.
    std::vector<uint8_t> keptRecords;
    // Each record that a finding drops, with the report line that says so,
    // in record order.
    struct Dropped {
        std::size_t record;
        QString line;
    };
    std::vector<Dropped> dropped;

    bool Kept(std::size_t record) const { return record < keptRecords.size() && keptRecords[record] != 0; }
    // The report line that drops the record; none for a kept record.
    std::optional<QString> LineFor(std::size_t record) const;
};

// The checks over a copy of the journal's records.
RepairPreview PreviewRepair(const Journal& journal, const RepairOptions& limits, const Catalogue& catalogue,
                            const QLocale& locale, const Clock& clock);
// The same over the journal's own records, without a copy: a journal's
// records are already as the checks leave them (dates corrected, special
// points after an end point made start points), so with the journal's
// limits and clock the checks change none of them. For a journal just built
// and not yet shared.
RepairPreview PreviewRepairInPlace(Journal& journal, const RepairOptions& limits, const Catalogue& catalogue,
                                   const QLocale& locale, const Clock& clock);

// What a repair would do to trip k: none of its records kept, some, or all.
TripVerdict VerdictOf(const Journal& journal, std::size_t k, const RepairPreview& preview);

}  // namespace lumvik
