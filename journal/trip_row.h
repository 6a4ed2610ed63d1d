#pragma once
// A trip's figures as numbers, taken once when a journal is shown, so that
// sorting, filtering and totalling a few hundred thousand trips touch no
// text: the rows of the trip table and what the summary adds up.

#include <cstdint>
#include <optional>
#include <vector>

#include "journal/journal.h"
#include "journal/journal_texts.h"
#include "journal/repair_preview.h"

namespace lumvik {

// One trip's figures; a missing value is none (times) or NaN (numbers).
struct TripRow {
    uint32_t trip = 0;    // index into the journal's trips (numbered trip + 1)
    uint32_t points = 0;  // records in the trip
    std::optional<JournalTime> start, end;
    int64_t durationSeconds = -1;  // -1: none
    float distanceKm = 0, straightKm = 0, averageKmh = 0;  // NaN: none
    TripVerdict verdict = TripVerdict::Kept;
    std::optional<CheckFinding> finding;  // the trip's first finding that drops a record
};

// The figures of every trip of a journal, in log order, with the verdicts of
// the repair's checks on its records.
std::vector<TripRow> MakeTripRows(const Journal& journal, const RepairPreview& checks);

}  // namespace lumvik
