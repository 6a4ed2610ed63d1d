/*
 * Joins a unit's archived trips with a fresh read of the same unit into one journal for the
 * window. LoadArchiveView opens the archive, settles which unit to show, fetches its trips and the
 * change history, and hands them to MergeWithArchive. There the read's trips keep their indices
 * and the archive's other trips are appended, with marks, ids and notes kept parallel to the
 * trips. ChecksFor then stretches the read's repair verdicts over the appended records. A failure
 * ends the load early with its text in `error`.
 */
#include "app/window/journal_archive_view.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <utility>

namespace lumvik {

namespace {

// A trip's identity within its unit, as the archive keeps it: the first
// record's position and time bytes.
using StartKey = std::array<uint8_t, 14>;

// Two trips count as the same when these 14 bytes agree exactly: eight from the start of the
// record, then six from kTimeOffset. Whatever else the first record holds may differ.
StartKey KeyOf(const TripRecord& first)
{
    uint8_t bytes[TripRecord::kSize];
    first.ToBytes(bytes);
    StartKey key{};
    std::memcpy(key.data(), bytes, 8);
    std::memcpy(key.data() + 8, bytes + TripRecord::kTimeOffset, 6);
    return key;
}

// "YYYY-MM" of a trip's local start, as the seals name months.
QString MonthOf(const ArchivedTrip& trip)
{
    const JournalTrip figures = trip.Figures();
    if (!figures.startTime)
        return {};
    // The offset is added first and the sum formatted as UTC, which gives the trip's own wall
    // clock whatever the computer's time zone. A start at 23:30 UTC on 31 January 2024 with an
    // offset of 3600 is 00:30 on 1 February, so "2024-02".
    return QDateTime::fromSecsSinceEpoch(figures.startTime->utcSeconds + figures.startTime->offsetSeconds, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM"));
}

// Per archived trip: one line for each field changed after its month's
// seal, with the value it had before the first such change.
std::map<int64_t, QString> ChangedAfterSeal(const std::vector<ArchivedTrip>& archived,
                                            const std::vector<HistoryEntry>& history, const Catalogue& catalogue)
{
    // Also the filter for the history, which is loaded without a unit: changes to trips outside
    // `archived` find no id here and are passed over.
    std::map<int64_t, const ArchivedTrip*> byId;
    for (const ArchivedTrip& t : archived)
        byId[t.id] = &t;
    std::map<std::pair<int64_t, std::string>, std::string> original;  // the first change after the seal wins
    // emplace keeps the entry already there, so `history` has to run from oldest to newest. A
    // purpose changed from A to B and then to C after the seal gives the old values A and B, and A
    // is kept.
    for (const HistoryEntry& e : history)
        if (e.afterSeal && e.trip && byId.count(*e.trip))
            original.emplace(std::pair{*e.trip, e.field}, e.oldValue);
    std::map<int64_t, QString> lines;
    for (const auto& [key, value] : original) {
        QString& line = lines[key.first];
        if (!line.isEmpty())
            line += QLatin1Char('\n');
        line += catalogue.Text(Msg::JournalChangedAfterSealTip)
                    .arg(QString::fromStdString(key.second), MonthOf(*byId[key.first]), QString::fromStdString(value));
    }
    return lines;
}

}  // namespace

std::shared_ptr<const RepairPreview> ChecksFor(std::shared_ptr<const RepairPreview> checks, std::size_t records)
{
    if (!checks || checks->keptRecords.size() >= records)
        return checks;
    // The checks are shared and const, so a copy is extended. Just the per-record flags grow: 100
    // flags for 130 records get 30 more set to 1, while the `records` and `kept` totals stay those
    // of the read.
    auto extended = std::make_shared<RepairPreview>(*checks);
    if (extended->keptRecords.size() < records)
        extended->keptRecords.resize(records, 1);
    return extended;
}

ArchiveView MergeWithArchive(const Journal* read, std::shared_ptr<const RepairPreview> readChecks,
                             const std::vector<ArchivedTrip>& archived, const std::vector<HistoryEntry>& history,
                             const Catalogue& catalogue)
{
    auto journal = std::make_shared<Journal>();
    ArchiveView view;
    std::map<StartKey, std::size_t> readTrips;
    if (read && readChecks) {
        *journal = *read;
        // Should two read trips share a key, emplace keeps the earlier one, and the archive's id
        // and notes go to that.
        for (std::size_t k = 0; k < read->TripCount(); ++k)
            readTrips.emplace(KeyOf(read->records[read->tripStarts[k]]), k);
    }
    view.marks.resize(journal->TripCount());
    view.archiveIds.resize(journal->TripCount(), 0);
    const std::map<int64_t, QString> changed = ChangedAfterSeal(archived, history, catalogue);
    view.notes = TripNotes(journal->TripCount());
    const auto keepNote = [&view](std::size_t trip, const ArchivedTrip& t) {
        view.notes.Set(static_cast<uint32_t>(trip), t.id, t.tripClass,
                       {QString::fromStdString(t.purpose), QString::fromStdString(t.contact),
                        QString::fromStdString(t.driver), QString::fromStdString(t.note)});
    };
    for (const ArchivedTrip& trip : archived) {
        // A trip without points has no first record to make a key from and would add a start with
        // no records behind it.
        if (trip.points.empty())
            continue;
        const auto note = changed.find(trip.id);
        const QString changedText = note == changed.end() ? QString() : note->second;
        // The unit still holds this trip: its records stay as read, and the archive adds just its
        // id, notes and change tip.
        if (const auto same = readTrips.find(KeyOf(trip.points.front())); same != readTrips.end()) {
            view.archiveIds[same->second] = trip.id;
            keepNote(same->second, trip);
            view.marks[same->second].changedAfterSeal = changedText;
            continue;
        }
        // Has to come before the push_back below, while the number of starts is still the new
        // trip's index.
        keepNote(journal->tripStarts.size(), trip);
        // The start is the record count before the points are added: with 500 records so far, a
        // trip of 20 points starts at 500 and leaves 520.
        journal->tripStarts.push_back(static_cast<uint32_t>(journal->records.size()));
        journal->tripFailures.push_back(trip.verdict);
        journal->records.insert(journal->records.end(), trip.points.begin(), trip.points.end());
        view.archiveIds.push_back(trip.id);
        view.marks.push_back({read && readChecks, changedText});
    }
    if (read && readChecks) {
        // Done after the loop, when the final record count is known.
        view.checks = ChecksFor(readChecks, journal->records.size());
    } else {
        // Without a read there is no repair to preview, so every record counts as kept.
        auto all = std::make_shared<RepairPreview>();
        all->records = all->kept = journal->records.size();
        all->keptRecords.assign(journal->records.size(), 1);
        view.checks = std::move(all);
    }
    view.journal = std::move(journal);
    return view;
}

ArchiveLoad LoadArchiveView(const std::filesystem::path& file, std::optional<uint64_t> unit, const ArchiveRead& read,
                            const Catalogue& catalogue)
{
    ArchiveLoad load;
    std::optional<JournalArchive> archive = JournalArchive::Open(file, load.error);
    if (!archive)
        return load;
    load.opened = true;
    std::string placesError;  // no places: the ends are shown as positions
    load.places = archive->Places(placesError);
    load.units = archive->Units(load.error);
    if (!load.error.empty())
        return load;
    if (unit) {
        // A unit that is asked for but not archived leaves `chosen` empty instead of falling back
        // to the first unit, so another unit's trips are not shown in its place.
        if (std::any_of(load.units.begin(), load.units.end(), [&](const ArchivedUnit& u) { return u.unitId == *unit; }))
            load.chosen = unit;
    } else if (!load.units.empty()) {
        load.chosen = load.units.front().unitId;
    }
    if (!load.chosen)
        return load;
    const std::vector<ArchivedTrip> trips = archive->Trips({load.chosen, std::nullopt, std::nullopt}, load.error);
    std::vector<HistoryEntry> history;
    if (load.error.empty())
        history = archive->History(std::nullopt, load.error);
    // Catches a failure of either query. `units` and `chosen` are already filled by then, so a
    // caller has to look at `error` before `chosen`.
    if (!load.error.empty())
        return load;
    // `chosen` has a value here, so a read whose unit is unknown compares unequal and is left out.
    const bool withRead = read.journal && read.checks && read.unit == load.chosen;
    load.view = MergeWithArchive(withRead ? read.journal : nullptr, withRead ? read.checks : nullptr, trips, history,
                                 catalogue);
    if (load.view.journal && load.view.checks)
        load.rows = MakeTripRows(*load.view.journal, *load.view.checks);
    return load;
}

}  // namespace lumvik
