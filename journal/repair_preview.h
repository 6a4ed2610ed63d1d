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
    std::size_t records = 0;     // records the repair works on: all of the read
    std::size_t kept = 0;        // records a repair would write back
    std::size_t errorCount = 0;  // report lines of the checks, the repair's "errors found"
    // Per record of the journal: 1 when a repair keeps it.
    std::vector<uint8_t> keptRecords;
    // Each record that a finding drops, with the report line that says so,
    // in record order.
    struct Dropped {
        std::size_t record;
        QString line;
    };
    std::vector<Dropped> dropped;

    // Records a repair would drop; never more than it works on.
    std::size_t DroppedCount() const { return records - kept; }
    bool Kept(std::size_t record) const { return record < keptRecords.size() && keptRecords[record] != 0; }
    // The report line that drops the record; none for a kept record.
    std::optional<QString> LineFor(std::size_t record) const;
};

// What a repair with `options`' limits would do to the log read as `asRead`
// (the unit's records in the order the repair reads them, before any check
// changed one): the repair's own in-memory phase (RepairInMemory) over them,
// so the records kept and the count of findings are the repair's. `journal`
// is the journal built from the same read; the whole-memory choice is the
// journal's, whatever `options` says, and the kept records and dropping
// lines are given by the journal's record indexes (a whole-memory read's
// records without a date, which the journal leaves out, are counted but not
// marked).
RepairPreview PreviewRepair(const Journal& journal, std::vector<TripRecord> asRead, const RepairOptions& options,
                            const Catalogue& catalogue, const QLocale& locale, const Clock& clock);

// What a repair would do to trip k: none of its records kept, some, or all.
TripVerdict VerdictOf(const Journal& journal, std::size_t k, const RepairPreview& preview);

}  // namespace lumvik
