/*
 * Keeps trips in an SQLite database beside a history whose entries are chained by hash. Import,
 * Edit and Seal each open one transaction, do their work, record it through Append and commit
 * last; Append and EditTrips open none and count on the caller's. Import writes one entry for all
 * its new trips, an edit one for each changed field, a seal one for its month. The reading methods
 * return what they collected and set the error text afterwards, so a caller has to look at the
 * error before relying on the list.
 */
#include "journal/archive/archive.h"

#include <sqlite3.h>

#include <ctime>
#include <algorithm>
#include <memory>
#include <vector>

#include "journal/archive/archive_entry.h"

namespace lumvik {

namespace {

// A trip's identity within its unit: start position (bytes 0-7) and start
// time (bytes 12-17) of its first record.
struct StartKey {
    uint64_t low = 0, high = 0;
    auto operator<=>(const StartKey&) const = default;
};
StartKey KeyOf(const uint8_t* position8, const uint8_t* time6)
{
    // The time fills 6 of the 8 bytes of high. The other two stay 0 from the initialiser, which
    // equal keys need in order to compare equal.
    StartKey k;
    std::memcpy(&k.low, position8, 8);
    std::memcpy(&k.high, time6, 6);
    return k;
}

std::string IdRange(int64_t first, int64_t last)
{
    return std::to_string(first) + "-" + std::to_string(last);
}

std::string ClassText(int64_t c)
{
    return TripClassName(static_cast<TripClass>(c));
}

}  // namespace

const char* TripClassName(TripClass c)
{
    switch (c) {
    case TripClass::Business: return "business";
    case TripClass::Private: return "private";
    case TripClass::Unset: break;
    }
    // Unset ends here, and so does a number from the database that matches no class, since
    // ClassText casts without checking.
    return "";
}

std::string Sha256Hex(std::span<const uint8_t> bytes)
{
    // The view borrows the caller's bytes, so hashing makes no copy of them.
    return Hex(QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                        QCryptographicHash::Sha256));
}

// Wraps the points in a journal of one trip that starts at record 0, so that Journal::Trip works
// out the figures instead of a second calculation here.
JournalTrip ArchivedTrip::Figures() const
{
    Journal journal;
    journal.records = points;
    journal.tripStarts = {0};
    journal.tripFailures = {verdict};
    return journal.Trip(0);
}

Journal JournalOf(const std::vector<ArchivedTrip>& trips)
{
    Journal journal;
    for (const ArchivedTrip& trip : trips) {
        // The start is the record count before this trip's points are added: trips of 3 and 5
        // points start at 0 and 3. No end is stored; a trip runs to the next start or to the end
        // of the records.
        journal.tripStarts.push_back(static_cast<uint32_t>(journal.records.size()));
        journal.tripFailures.push_back(trip.verdict);
        journal.records.insert(journal.records.end(), trip.points.begin(), trip.points.end());
    }
    return journal;
}

// Needs the caller's open transaction: it reads the newest entry and writes the one after it, and
// nothing may come between. Fills in the sequence number and time of the caller's entry.
bool JournalArchive::Append(HistoryEntry& entry, std::string& error)
{
    SqliteStatement last(db_, "SELECT seq, hash FROM history ORDER BY seq DESC LIMIT 1");
    EntryHash previous{};
    entry.seq = 1;
    // No row means either an empty history or a failed query, and only the error text tells them
    // apart. An empty history starts at number 1 with an all-zero previous hash.
    if (last.Step()) {
        entry.seq = last.Int(0) + 1;
        const std::span<const uint8_t> h = last.Blob(1);
        // Copies no more than either side holds; a shorter stored hash leaves the remaining bytes
        // 0.
        std::copy_n(h.begin(), std::min(h.size(), previous.size()), previous.begin());
    } else if (!last.error().empty()) {
        error = last.error();
        return false;
    }
    entry.time = static_cast<int64_t>(std::time(nullptr));
    // ChainHash is handed the whole entry, so the number and time have to be set before this
    // point.
    const EntryHash hash = ChainHash(previous, entry);
    SqliteStatement insert(db_,
                           "INSERT INTO history(seq, time, kind, unit, trip, field, old, new, sealed, hash, source) "
                           "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    insert.BindInt(1, entry.seq);
    insert.BindInt(2, entry.time);
    insert.BindText(3, entry.kind);
    // A parameter left unbound is NULL in SQLite. An entry without a unit, such as a seal over all
    // units, is stored that way.
    if (entry.unitId)
        insert.BindInt(4, static_cast<int64_t>(*entry.unitId));
    insert.BindOptional(5, entry.trip);
    insert.BindText(6, entry.field);
    insert.BindText(7, entry.oldValue);
    insert.BindText(8, entry.newValue);
    insert.BindInt(9, entry.afterSeal ? 1 : 0);
    insert.BindBlob(10, hash);
    insert.BindText(11, entry.source);
    if (!insert.Run()) {
        error = insert.error();
        return false;
    }
    return true;
}

// Translates a unit ID into the row number n that trips refer to. With add set, the unit's row is
// created or its firmware brought up to date first.
std::optional<int64_t> JournalArchive::UnitNumber(uint64_t unitId, bool add, const std::string& firmware,
                                                  std::string& error)
{
    if (add) {
        // A known unit keeps its row and thus its n, so the trips joined to it stay attached; only
        // the firmware text changes.
        SqliteStatement upsert(db_, "INSERT INTO units(unit_id, firmware) VALUES(?1, ?2) "
                                    "ON CONFLICT(unit_id) DO UPDATE SET firmware = excluded.firmware");
        // SQLite integers are signed, so an ID with its top bit set is stored as a negative
        // number. The cast back on reading restores the same 64 bits.
        upsert.BindInt(1, static_cast<int64_t>(unitId));
        upsert.BindText(2, firmware);
        if (!upsert.Run()) {
            error = upsert.error();
            return std::nullopt;
        }
    }
    // Looked up by ID because an upsert that only updates does not set SQLite's last insert rowid.
    SqliteStatement find(db_, "SELECT n FROM units WHERE unit_id = ?1");
    find.BindInt(1, static_cast<int64_t>(unitId));
    if (find.Step())
        return find.Int(0);
    error = find.error();
    return std::nullopt;
}

// Adds the trips of a read that the unit does not have yet and leaves the kept rows as they are.
// The steps build on one another: the unit's row, the comparison of start keys, the inserts, one
// history entry naming the new IDs, the commit. A read with nothing new adds no entry but still
// commits the firmware text.
bool JournalArchive::Import(uint64_t unitId, uint8_t firmwareMajor, uint8_t firmwareMinor, const Journal& journal,
                            ImportResult& result, std::string& error)
{
    result = {};
    SqliteTransaction tx(db_);
    if (!tx.begun()) {
        error = tx.error();
        return false;
    }
    const std::string firmware = std::to_string(firmwareMajor) + "." + std::to_string(firmwareMinor);
    const std::optional<int64_t> unit = UnitNumber(unitId, true, firmware, error);
    if (!unit)
        return false;

    // Which of the read's trips are new: its start keys sorted beside the
    // unit's kept ones, so a read again costs two sorts and a walk rather
    // than a lookup per trip. Of equal keys within the read the first counts.
    std::vector<StartKey> kept;
    {
        SqliteStatement keys(db_, "SELECT points FROM trips WHERE unit = ?1");
        keys.BindInt(1, *unit);
        while (keys.Step()) {
            const std::span<const uint8_t> points = keys.Blob(0);
            // A blob shorter than one record holds no complete key, and KeyOf would read past its
            // end.
            if (points.size() >= TripRecord::kSize)
                kept.push_back(KeyOf(points.data(), points.data() + TripRecord::kTimeOffset));
        }
        if (!keys.error().empty()) {
            error = keys.error();
            return false;
        }
    }
    std::sort(kept.begin(), kept.end());
    std::vector<std::pair<StartKey, uint32_t>> read(journal.TripCount());
    for (std::size_t k = 0; k < read.size(); ++k) {
        // Each trip start has to point at an existing record. The record's layout in memory is
        // also what gets stored, so the same offsets give the key on both sides.
        const auto* bytes = reinterpret_cast<const uint8_t*>(journal.records.data() + journal.tripStarts[k]);
        read[k] = {KeyOf(bytes, bytes + TripRecord::kTimeOffset), static_cast<uint32_t>(k)};
    }
    // Equal keys are ordered by trip number, which puts the earliest trip of a group first for the
    // walk below.
    std::sort(read.begin(), read.end());
    std::vector<bool> isNew(read.size(), false);
    // Starts from the kept trips and grows with each new one: 10 kept and a read of 12 that
    // repeats them gives 2 new and a total of 12.
    std::size_t distinct = kept.size();
    auto known = kept.begin();
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (i > 0 && read[i].first == read[i - 1].first)
            continue;
        // Both lists are sorted, so this position only moves forward. With A and C kept and A, B,
        // C read, A matches; at B the position moves on to C, which differs, so B is new; C then
        // matches.
        while (known != kept.end() && *known < read[i].first)
            ++known;
        if (known == kept.end() || !(*known == read[i].first)) {
            isNew[read[i].second] = true;
            ++distinct;
        }
    }
    // Swapping with an empty temporary gives the memory back before the inserts; clear() would
    // keep the capacity.
    std::vector<std::pair<StartKey, uint32_t>>().swap(read);

    SqliteStatement insert(db_, "INSERT INTO trips(unit, points, verdict) VALUES(?1, ?2, ?3)");
    if (!insert.ok()) {
        error = insert.error();
        return false;
    }
    QCryptographicHash content(QCryptographicHash::Sha256);
    int64_t firstId = 0, lastId = 0;
    for (std::size_t k = 0; k < journal.TripCount(); ++k) {
        const std::size_t first = journal.tripStarts[k];
        // The last trip has no following start and ends with the records.
        const std::size_t next = k + 1 < journal.TripCount() ? journal.tripStarts[k + 1] : journal.records.size();
        if (!isNew[k])
            continue;
        const auto* bytes = reinterpret_cast<const uint8_t*>(journal.records.data() + first);
        const std::span<const uint8_t> points(bytes, (next - first) * TripRecord::kSize);
        const std::optional<CheckFinding>& verdict = journal.tripFailures[k];
        // Shifted by one so that 0 can mean no finding: finding 0 is stored as 1, and no finding
        // as NULL. Trips subtracts the 1 again, and Seal reads NULL as 0, so both hash calls are
        // given the same code.
        const int64_t verdictCode = verdict ? static_cast<int64_t>(*verdict) + 1 : 0;
        insert.BindInt(1, *unit);
        // The points lie in the caller's journal, which stays unchanged during the call, so the
        // statement can refer to them in place.
        insert.BindBlobStatic(2, points);
        insert.BindOptional(3, verdict ? std::optional<int64_t>(verdictCode) : std::nullopt);
        if (!insert.RunKeepingBindings()) {
            error = insert.error();
            return false;
        }
        // Has to be read before another insert on this connection replaces it.
        lastId = sqlite3_last_insert_rowid(db_.handle());
        if (result.added == 0)
            firstId = lastId;
        // Takes in the new trips in ID order. The finished hash becomes the new value of the
        // import entry.
        HashTripContent(content, lastId, unitId, points, verdictCode);
        ++result.added;
    }
    // New trips 41 to 43 pass the check below with 43 - 41 + 1 = 3, and the entry's field then
    // reads 41-43.
    if (result.added > 0) {
        // One transaction holds the write lock, so the new rows' IDs follow
        // one another: the entry names them as a range.
        if (lastId - firstId + 1 != static_cast<int64_t>(result.added)) {
            error = "the archive gave the new trips IDs out of order";
            return false;
        }
        HistoryEntry entry;
        entry.kind = "import";
        entry.unitId = unitId;
        entry.field = IdRange(firstId, lastId);
        entry.newValue = Hex(content.result());
        if (!Append(entry, error) || !ApplyPlaces(firstId, lastId, {}, error))
            return false;
    }
    result.unitTrips = distinct;
    if (!tx.Commit()) {
        error = tx.error();
        return false;
    }
    return true;
}

// For refusals a caller may want to tell apart: the problem and its subject go to lastError_, the
// English sentence to error. Database failures set only error. The result is always false, so
// callers can return the call itself.
bool JournalArchive::Refuse(ArchiveProblem problem, std::string subject, std::string english, std::string& error)
{
    lastError_ = {problem, std::move(subject), {}, {}};
    error = std::move(english);
    return false;
}

bool JournalArchive::Edit(std::span<const int64_t> tripIds, const TripEdit& edit, std::string& error)
{
    std::size_t changed = 0;
    return Edit(tripIds, edit, changed, error);
}

// All the trips share one transaction, and a failure at any of them returns before the commit. The
// count goes up during the work, so it means something only when the result is true.
bool JournalArchive::Edit(std::span<const int64_t> tripIds, const TripEdit& edit, std::size_t& changedTrips,
                          std::string& error)
{
    lastError_ = {};
    changedTrips = 0;
    SqliteTransaction tx(db_);
    if (!tx.begun()) {
        error = tx.error();
        return false;
    }
    if (!EditTrips(tripIds, edit, {}, error, &changedTrips))
        return false;
    if (!tx.Commit()) {
        error = tx.error();
        return false;
    }
    return true;
}

// Changes only what differs: a field absent from the edit, or equal to the stored value, causes
// neither an update nor a history entry. The caller has to hold the transaction, because each
// update and its entry belong together.
bool JournalArchive::EditTrips(std::span<const int64_t> tripIds, const TripEdit& edit, const std::string& source,
                               std::string& error, std::size_t* changedTrips)
{
    SqliteStatement read(db_, "SELECT t.class, t.purpose, t.contact, t.driver, t.note, u.unit_id, t.points "
                              "FROM trips t JOIN units u ON u.n = t.unit WHERE t.id = ?1");
    // The seals once, not a scan of the history for each trip.
    const std::vector<std::pair<std::string, std::optional<uint64_t>>> seals = Seals(error);
    if (!error.empty())
        return false;
    // One prepared UPDATE per field, bound anew for each trip.
    std::vector<std::unique_ptr<SqliteStatement>> updates(std::size(kFieldNames));
    // These values, the current ones below and kFieldNames are all indexed by f and have to keep
    // the same order, with the class first.
    const std::optional<std::string> given[] = {
        edit.tripClass ? std::optional<std::string>(TripClassName(*edit.tripClass)) : std::nullopt, edit.purpose,
        edit.contact, edit.driver, edit.note};
    for (const int64_t id : tripIds) {
        read.BindInt(1, id);
        if (!read.Step()) {
            if (!read.error().empty()) {
                error = read.error();
                return false;
            }
            return Refuse(ArchiveProblem::NoSuchTrip, std::to_string(id),
                          "there is no trip " + std::to_string(id) + " in the archive", error);
        }
        const std::string current[] = {ClassText(read.Int(0)), read.Text(1), read.Text(2), read.Text(3), read.Text(4)};
        const uint64_t unitId = static_cast<uint64_t>(read.Int(5));
        const std::string month = TripMonth(read.Blob(6));
        // Everything needed from the row is taken before this, since a reset ends the life of its
        // column data. The statement is then ready for the next ID.
        read.Reset();
        // A seal counts if it names the trip's month and either this unit or no unit at all. The
        // edit still goes through, but its entries are marked. A trip without a month is never
        // treated as sealed.
        const bool afterSeal = !month.empty() && std::any_of(seals.begin(), seals.end(), [&](const auto& seal) {
            return seal.first == month && (!seal.second || *seal.second == unitId);
        });
        bool changed = false;
        for (std::size_t f = 0; f < std::size(kFieldNames); ++f) {
            if (!given[f] || *given[f] == current[f])
                continue;
            changed = true;
            // SQL has no parameters for column names, so the name is joined into the text; it
            // comes from kFieldNames and not from the edit.
            const std::string column = kFieldNames[f];
            if (!updates[f])
                updates[f] = std::make_unique<SqliteStatement>(db_, "UPDATE trips SET " + column + " = ?1 WHERE id = ?2");
            SqliteStatement& update = *updates[f];
            // The class is stored as its number, whereas the history keeps its name in the old and
            // new values.
            if (f == 0)
                update.BindInt(1, static_cast<int64_t>(*edit.tripClass));
            else
                update.BindText(1, *given[f]);
            update.BindInt(2, id);
            HistoryEntry entry;
            entry.kind = "edit";
            entry.unitId = unitId;
            entry.trip = id;
            entry.field = column;
            entry.oldValue = current[f];
            entry.newValue = *given[f];
            entry.afterSeal = afterSeal;
            entry.source = source;
            if (!update.Run()) {
                error = update.error();
                return false;
            }
            if (!Append(entry, error))
                return false;
        }
        // Counts trips, not fields: changing the purpose and the note of one trip writes two
        // entries but adds 1 here.
        if (changed && changedTrips)
            ++*changedTrips;
    }
    return true;
}

// Records a hash over the contents and the editable fields of one month's trips, for one unit or
// for all. The trip rows themselves are not changed; the seal exists only as a history entry,
// which later edits look up through Seals.
bool JournalArchive::Seal(int year, int month, std::optional<uint64_t> unitId, std::string& hashHex, std::string& error)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d", year, month);
    const std::string name = text;
    lastError_ = {};
    SqliteTransaction tx(db_);
    if (!tx.begun()) {
        error = tx.error();
        return false;
    }
    // Without a unit, parameter 1 stays NULL and the condition lets every unit through. The order
    // by ID matters because the hash depends on the sequence in which trips enter it.
    SqliteStatement trips(db_, "SELECT t.id, u.unit_id, t.points, ifnull(t.verdict, 0), t.class, t.purpose, "
                               "t.contact, t.driver, t.note FROM trips t JOIN units u ON u.n = t.unit "
                               "WHERE ?1 IS NULL OR u.unit_id = ?1 ORDER BY t.id");
    if (unitId)
        trips.BindInt(1, static_cast<int64_t>(*unitId));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::size_t sealed = 0;
    while (trips.Step()) {
        // The month is worked out from the points rather than by the query, so every selected trip
        // is read and sifted here.
        if (TripMonth(trips.Blob(2)) != name)
            continue;
        ++sealed;
        HashTripContent(hash, trips.Int(0), static_cast<uint64_t>(trips.Int(1)), trips.Blob(2), trips.Int(3));
        HashTripFields(hash, trips.Int(4), trips.Text(5), trips.Text(6), trips.Text(7), trips.Text(8));
    }
    if (!trips.error().empty()) {
        error = trips.error();
        return false;
    }
    // A seal of no trips would vouch for nothing.
    if (sealed == 0)
        return Refuse(ArchiveProblem::NothingToSeal, name, "there are no trips in " + name + " to seal", error);
    HistoryEntry entry;
    entry.kind = "seal";
    entry.unitId = unitId;
    entry.field = name;
    entry.newValue = Hex(hash.result());
    if (!Append(entry, error) || !tx.Commit()) {
        // Append gives its own error text; if there is none, it was the commit that failed.
        if (error.empty())
            error = tx.error();
        return false;
    }
    // Handed out only after the commit, so the caller never gets the hash of a seal that was not
    // stored.
    hashHex = entry.newValue;
    return true;
}

std::vector<ArchivedUnit> JournalArchive::Units(std::string& error)
{
    std::vector<ArchivedUnit> units;
    // The left join keeps units that have no trips. Counting t.id rather than rows gives them 0,
    // as their joined ID is NULL.
    SqliteStatement st(db_, "SELECT u.unit_id, u.firmware, count(t.id) FROM units u "
                            "LEFT JOIN trips t ON t.unit = u.n GROUP BY u.n ORDER BY u.unit_id");
    while (st.Step())
        units.push_back({static_cast<uint64_t>(st.Int(0)), st.Text(1), static_cast<std::size_t>(st.Int(2))});
    // Step returns false both at the end of the rows and on failure, so the error is fetched after
    // the loop; the list may be incomplete if it is set.
    error = st.error();
    return units;
}

// Returns whole trips in ID order, narrowed by unit in the query and by start time in the loop.
std::vector<ArchivedTrip> JournalArchive::Trips(const TripQuery& query, std::string& error)
{
    std::vector<ArchivedTrip> trips;
    SqliteStatement st(db_, "SELECT t.id, u.unit_id, t.points, t.verdict, t.class, t.purpose, t.contact, "
                            "t.driver, t.note FROM trips t JOIN units u ON u.n = t.unit "
                            "WHERE ?1 IS NULL OR u.unit_id = ?1 ORDER BY t.id");
    if (query.unitId)
        st.BindInt(1, static_cast<int64_t>(*query.unitId));
    while (st.Step()) {
        const std::span<const uint8_t> blob = st.Blob(2);
        if (blob.size() < TripRecord::kSize)
            continue;
        if (query.fromUtc || query.toUtc) {
            // The range includes fromUtc and excludes toUtc, so adjoining ranges never share a
            // trip. A trip whose first point gives no time is left out as soon as either limit is
            // set, but is returned when there is none.
            const std::optional<int64_t> start = PointUtcSeconds(TripRecord::FromBytes(blob.data()));
            if (!start || (query.fromUtc && *start < *query.fromUtc) || (query.toUtc && *start >= *query.toUtc))
                continue;
        }
        ArchivedTrip trip;
        trip.id = st.Int(0);
        trip.unitId = static_cast<uint64_t>(st.Int(1));
        // The division drops an incomplete record at the end: a blob of two and a half records
        // yields 2 points, and the copy below takes just those.
        trip.points.resize(blob.size() / TripRecord::kSize);
        std::memcpy(trip.points.data(), blob.data(), trip.points.size() * TripRecord::kSize);
        if (!st.IsNull(3))
            trip.verdict = static_cast<CheckFinding>(st.Int(3) - 1);
        trip.tripClass = static_cast<TripClass>(st.Int(4));
        trip.purpose = st.Text(5);
        trip.contact = st.Text(6);
        trip.driver = st.Text(7);
        trip.note = st.Text(8);
        trips.push_back(std::move(trip));
    }
    error = st.error();
    return trips;
}

std::size_t JournalArchive::TripCount(uint64_t unitId, std::string& error)
{
    SqliteStatement st(db_, "SELECT count(*) FROM trips t JOIN units u ON u.n = t.unit WHERE u.unit_id = ?1");
    st.BindInt(1, static_cast<int64_t>(unitId));
    // An unknown unit and a failed query both give 0; the error text tells which it was.
    const std::size_t n = st.Step() ? static_cast<std::size_t>(st.Int(0)) : 0;
    error = st.error();
    return n;
}

// Without a trip, returns the whole history, oldest first. With one, the import and seal entries
// written here do not appear, because they carry no trip ID.
std::vector<HistoryEntry> JournalArchive::History(std::optional<int64_t> trip, std::string& error)
{
    std::vector<HistoryEntry> entries;
    SqliteStatement st(db_, std::string("SELECT ") + kEntryColumns +
                                " FROM history WHERE ?1 IS NULL OR trip = ?1 ORDER BY seq");
    st.BindOptional(1, trip);
    while (st.Step())
        entries.push_back(EntryFrom(st));
    error = st.error();
    return entries;
}

// Lists each seal's month with its unit, where no unit means that the seal covers all of them. A
// month sealed twice appears twice.
std::vector<std::pair<std::string, std::optional<uint64_t>>> JournalArchive::Seals(std::string& error)
{
    std::vector<std::pair<std::string, std::optional<uint64_t>>> seals;
    SqliteStatement st(db_, "SELECT field, unit FROM history WHERE kind = 'seal' ORDER BY seq");
    while (st.Step())
        seals.emplace_back(st.Text(0), st.IsNull(1) ? std::nullopt : std::optional<uint64_t>(st.Int(1)));
    error = st.error();
    return seals;
}

}  // namespace lumvik
