/*
 * Bridges a device read and the archive: the returned callback opens the archive, builds a journal
 * from the read's records under its captured limits, imports it and reports the outcome in a
 * KeptRead. Early returns leave `why` filled.
 */
#include "journal/archive/archive_keeper.h"

#include "journal/archive/archive.h"
#include "triplog/unit_read.h"

namespace lumvik {

ReadKeeper MakeArchiveKeeper(std::filesystem::path file, RepairOptions limits, Clock clock)
{
    // Cleared before the capture, so the checks run inside the keeper carry no keepRead
    // themselves.
    limits.keepRead = {};
    return [file = std::move(file), limits = std::move(limits), clock = std::move(clock)](const UnitRead& read) {
        KeptRead kept;
        if (!read.unitId) {
            kept.why = "the unit's ID could not be read, and trips are kept under it";
            return kept;
        }
        std::optional<JournalArchive> archive = JournalArchive::Open(file, kept.why);
        if (!archive)
            return kept;
        const Journal journal = BuildJournal(read.records, WithLimitsNow(limits), clock);
        ImportResult result;
        if (!archive->Import(*read.unitId, read.firmwareMajor, read.firmwareMinor, journal, result, kept.why))
            return kept;
        kept.kept = true;
        kept.tripsKept = result.unitTrips;
        return kept;
    };
}

}  // namespace lumvik
