#pragma once
// The journal window's trips from the archive: a unit's archived trips
// beside the unit's own read. The read's trips come first, as read (the
// repair preview's verdicts are of its records); the archived trips the
// unit no longer holds follow, marked. Without a read of the unit every
// trip is the archive's, unmarked: whether the unit still holds it is not
// known.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "journal/archive/archive.h"
#include "journal/repair_preview.h"
#include "journal/view/trip_table_model.h"

namespace lumvik {

struct ArchiveView {
    std::shared_ptr<const Journal> journal;
    std::shared_ptr<const RepairPreview> checks;
    std::vector<TripArchiveMark> marks;  // per trip of `journal`
    std::vector<int64_t> archiveIds;     // per trip; 0: not in the archive
    TripNotes notes;                     // what the archive keeps of each trip
};

// `read` and `readChecks` may be null (no read of this unit). `history`:
// the archive's history, for the values changed after a seal.
ArchiveView MergeWithArchive(const Journal* read, std::shared_ptr<const RepairPreview> readChecks,
                             const std::vector<ArchivedTrip>& archived, const std::vector<HistoryEntry>& history,
                             const Catalogue& catalogue);

// The read of the unit the archive's trips go beside; pointers may be null.
struct ArchiveRead {
    const Journal* journal = nullptr;
    std::shared_ptr<const RepairPreview> checks;
    std::optional<uint64_t> unit;
};

// What the window shows of the archive: read and merged off the window's
// thread where it can be, since a full unit's archive holds some 400,000
// trips. A plain value; nothing of it touches a widget.
struct ArchiveLoad {
    bool opened = false;             // the archive could be opened
    std::string error;               // the archive's problem; empty: none
    std::vector<ArchivedUnit> units;  // for the list of units
    std::optional<uint64_t> chosen;  // the unit shown; none: the read alone
    std::vector<Place> places;       // they label the ends of every trip shown
    ArchiveView view;                // of `chosen`, with the read when it is of that unit
    std::vector<TripRow> rows;       // the table's figures of view.journal
};

// The archive at `file` for `unit` (none: the archive's first unit); a unit
// the archive does not hold is no unit chosen.
ArchiveLoad LoadArchiveView(const std::filesystem::path& file, std::optional<uint64_t> unit, const ArchiveRead& read,
                            const Catalogue& catalogue);

// `checks` with every record from its end up to `records` kept: the
// archive's trips appended after a read are not the repair's to drop. The
// same checks when they cover `records` already: no copy, since a full
// unit's checks hold a report line for each of some 440,000 records.
std::shared_ptr<const RepairPreview> ChecksFor(std::shared_ptr<const RepairPreview> checks, std::size_t records);

}  // namespace lumvik
