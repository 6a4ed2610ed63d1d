#pragma once
// The journal archive: every trip ever read from a unit, kept in one SQLite
// file per user long after the unit has been erased, with what the user
// wrote about each trip and a history of every change.
//
// The history is append-only (triggers refuse UPDATE and DELETE) and
// hash-chained: each entry's SHA-256 covers the previous entry's hash and
// its own content, so a row changed behind the tool's back breaks the chain
// at that row, and a trip changed without an entry no longer agrees with the
// history replayed.
//
// A trip is the same trip when unit, start time and start position are the
// same: it keeps the points of the first read that held it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "journal/archive/archive_problem.h"
#include "journal/archive/sqlite_handle.h"
#include "journal/journal.h"
#include "journal/logbook/logbook.h"

namespace lumvik {

const char* TripClassName(TripClass c);  // "", "business", "private"

struct ArchivedTrip {
    int64_t id = 0;
    uint64_t unitId = 0;
    std::vector<TripRecord> points;        // as first read
    std::optional<CheckFinding> verdict;   // none: the trip passes the checks
    TripClass tripClass = TripClass::Unset;
    std::string purpose, contact, driver, note;
    // Start, end, distance: the journal's own figures of the points.
    JournalTrip Figures() const;
};

// The user's fields of a trip; what is not given is left as it is.
struct TripEdit {
    std::optional<TripClass> tripClass;
    std::optional<std::string> purpose, contact, driver, note;
    bool Empty() const { return !tripClass && !purpose && !contact && !driver && !note; }
};

struct ArchivedUnit {
    uint64_t unitId = 0;
    std::string firmware;
    std::size_t trips = 0;
};

struct HistoryEntry {
    int64_t seq = 0;
    int64_t time = 0;          // UTC seconds
    std::string kind;          // import, edit, seal
    std::optional<uint64_t> unitId;
    std::optional<int64_t> trip;
    std::string field, oldValue, newValue;
    bool afterSeal = false;    // an edit of a trip in a month sealed before it
    std::string source;        // who set it: empty the user, "place:NAME" a place
};

struct ImportResult {
    std::size_t added = 0;     // trips new to the archive
    std::size_t unitTrips = 0; // the unit's trips in the archive afterwards
};

// What verify found first, with the values it names (in this order):
enum class VerifyProblem {
    None,
    EntriesMissing,      // entry, the entry before the gap
    EntryChanged,        // entry, its kind
    EditDisagrees,       // entry, trip, field, the entry's old value, the value before it
    FactDisagrees,       // entry, kind and key, the entry's old value, the value before it
    ImportDisagrees,     // entry, first trip, last trip
    TripWithoutImport,   // trip
    TripDisagrees,       // trip, field, its value, the history's
    FactNowDisagrees,    // kind and key, its value, the history's
    FactWithoutEntry,    // kind and key
};

struct VerifyResult {
    int64_t entries = 0;
    // The first entry where the chain or the trips disagree; none: intact.
    std::optional<int64_t> firstBadEntry;
    std::string why;  // what disagrees, when something does
    VerifyProblem problem = VerifyProblem::None;
    std::vector<std::string> values;  // what `problem` names
    bool Intact() const { return why.empty(); }
};

struct TripQuery {
    std::optional<uint64_t> unitId;
    std::optional<int64_t> fromUtc, toUtc;  // start within [from, to)
};

class JournalArchive {
public:
    static constexpr int kSchemaVersion = 3;

    // Opens the archive, creating it (mode 0600, folder 0700) when missing,
    // migrating an older one after a copy. A damaged, foreign or untrusted
    // file is left exactly as it is: false with what is wrong in `error`.
    static std::optional<JournalArchive> Open(const std::filesystem::path& file, std::string& error);
    // The same, with what is wrong as a kind too.
    static std::optional<JournalArchive> Open(const std::filesystem::path& file, std::string& error,
                                              ArchiveError& why);

    const std::filesystem::path& path() const { return path_; }

    // Keeps a read's trips under `unitId` in one transaction.
    bool Import(uint64_t unitId, uint8_t firmwareMajor, uint8_t firmwareMinor, const Journal& journal,
                ImportResult& result, std::string& error);
    // Sets the user's fields of each trip, all or none.
    bool Edit(std::span<const int64_t> tripIds, const TripEdit& edit, std::string& error);
    // The same, counting the trips whose fields it changed.
    bool Edit(std::span<const int64_t> tripIds, const TripEdit& edit, std::size_t& changedTrips, std::string& error);
    // Appends a seal of a local month's trips (of one unit or all) and gives
    // the hash it holds.
    bool Seal(int year, int month, std::optional<uint64_t> unitId, std::string& hashHex, std::string& error);

    std::vector<ArchivedUnit> Units(std::string& error);
    std::vector<ArchivedTrip> Trips(const TripQuery& query, std::string& error);
    std::size_t TripCount(uint64_t unitId, std::string& error);
    std::vector<HistoryEntry> History(std::optional<int64_t> trip, std::string& error);
    // The sealed months ("YYYY-MM") and the unit each covers (none: all).
    std::vector<std::pair<std::string, std::optional<uint64_t>>> Seals(std::string& error);
    VerifyResult Verify(std::string& error);

    // The logbook's own facts, each change an entry of the history.
    // A place replaces one of the same name; trips ending in it that lack
    // its class or purpose take them, recorded as set by the place.
    bool SetPlace(const Place& place, std::string& error);
    // False with an error naming it when there is no such place.
    bool RemovePlace(const QString& name, std::string& error);
    std::vector<Place> Places(std::string& error);
    // The unit sits in a vehicle from `from` on (replacing a fitting of that day).
    bool FitVehicle(uint64_t unitId, const QString& registration, VehicleKind kind, LocalDay from,
                    std::string& error);
    // A reading of the vehicle's odometer (replacing one at the same moment).
    bool AddReading(uint64_t unitId, const JournalTime& at, double km, std::string& error);

    SqliteDb& db() { return db_; }

    // Why the last change that failed did: a named trip, place or value it
    // refused, or Storage (None) when SQLite failed and `error` says how.
    const ArchiveError& lastError() const { return lastError_; }

private:
    explicit JournalArchive(std::filesystem::path path, SqliteDb db);
    bool Append(HistoryEntry& entry, std::string& error);
    // One change of a place, fitting or reading, in one transaction: the
    // entry (kind, unit, field and new text given) takes the fact's text
    // now as its old value and goes into the history when the text changes.
    // `current` gives none when the fact is not there; each step that fails
    // fills `error`; `then` runs last, before the commit.
    using FactRead = std::function<std::optional<std::string>(std::string& error)>;
    using FactStep = std::function<bool(std::string& error)>;
    bool ChangeFact(HistoryEntry& entry, const FactRead& current, const FactStep& write, std::string& error,
                    const FactStep& then = {});
    bool EditTrips(std::span<const int64_t> tripIds, const TripEdit& edit, const std::string& source,
                   std::string& error, std::size_t* changedTrips = nullptr);
    // Notes a refusal as its kind and its English line; always false.
    bool Refuse(ArchiveProblem problem, std::string subject, std::string english, std::string& error);
    // Gives the class and purpose of the places to trips [firstId, lastId]
    // that end in them and lack those; `only` limits it to one place.
    bool ApplyPlaces(int64_t firstId, int64_t lastId, const std::optional<QString>& only, std::string& error);
    // Every logbook fact now, keyed as its history entries name it
    // (kind, unit and field), with its text.
    bool LogbookFacts(std::map<std::pair<std::string, std::string>, std::string>& facts, std::string& error);
    std::optional<int64_t> UnitNumber(uint64_t unitId, bool add, const std::string& firmware, std::string& error);

    std::filesystem::path path_;
    SqliteDb db_;
    ArchiveError lastError_;
};

// The archived trips as one journal (points back to back, each trip's
// stored verdict), for the export and the report.
Journal JournalOf(const std::vector<ArchivedTrip>& trips);

// The archive's trips of one unit (or all) with every place, fitting,
// reading and seal, for the year's figures, the report and the CSV. All of
// a unit's trips, whatever period is printed: its odometer runs over them.
bool ReadLogbook(JournalArchive& archive, std::optional<uint64_t> unitId, Logbook& book, std::string& error);

// The key a logbook fact's history entries carry: the unit (if any) and field.
std::string FactKey(const HistoryEntry& entry);
inline bool IsLogbookFact(const std::string& kind)
{
    return kind == "place" || kind == "vehicle" || kind == "odometer";
}

// A SHA-256 as 64 lower-case hex digits.
std::string Sha256Hex(std::span<const uint8_t> bytes);

}  // namespace lumvik
