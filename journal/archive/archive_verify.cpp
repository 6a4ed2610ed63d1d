// Verifying the archive: the chain of hashes, then the trips as the history
// says they must be (the trips each import added, each field's last value).
#include <map>

#include "journal/archive/archive.h"
#include "journal/archive/archive_entry.h"

namespace lumvik {

namespace {

// The trips one import entry added: its field holds the first and last trip id, its new value the
// hash of their content in hex. They are collected in entry order.
struct ImportRange {
    int64_t seq, first, last;
    std::string hash;
};

// The earliest disagreement wins.
void Note(VerifyResult& result, std::optional<int64_t> seq, std::string why, VerifyProblem problem,
          std::vector<std::string> values)
{
    // A finding tied to an entry replaces one with a higher entry number or with none; on equal
    // numbers the first stays. So entry 5 displaces entry 9, while a finding without an entry
    // shows only if it came first and no numbered one follows.
    if (result.why.empty() || (seq && (!result.firstBadEntry || *seq < *result.firstBadEntry))) {
        result.firstBadEntry = seq;
        result.why = std::move(why);
        result.problem = problem;
        result.values = std::move(values);
    }
}

std::string EntryName(int64_t seq)
{
    return "entry " + std::to_string(seq);
}

}  // namespace

// Works in three passes: the history is checked and replayed into memory, then the trips and at
// last the logbook's facts are compared with that replay. Disagreements go into the result;
// `error` is set only when the database could not be read, and the result is then incomplete.
VerifyResult JournalArchive::Verify(std::string& error)
{
    VerifyResult result;
    std::vector<ImportRange> imports;
    // (trip, field) -> value and the entry that set it
    std::map<std::pair<int64_t, std::string>, std::pair<std::string, int64_t>> fields;
    // (kind, key) of places, fittings and readings -> text and the entry that set it
    std::map<std::pair<std::string, std::string>, std::pair<std::string, int64_t>> facts;

    SqliteStatement history(db_, std::string("SELECT ") + kEntryColumns + ", hash FROM history ORDER BY seq");
    EntryHash previous{};
    int64_t expected = 1;
    while (history.Step()) {
        const HistoryEntry e = EntryFrom(history);
        // Points into SQLite's memory, so it has to be compared before the next Step. Columns
        // count from 0, which puts the hash right behind the entry's own columns.
        const std::span<const uint8_t> stored = history.Blob(kEntryColumnCount);
        ++result.entries;
        // Numbers must run from 1 without a gap: entry 5 straight after entry 3 meets an expected
        // 4 and ends the check, since a replay with a hole in it proves nothing.
        if (e.seq != expected) {
            Note(result, e.seq, EntryName(e.seq) + " follows entry " + std::to_string(expected - 1) +
                                    ": entries between them are missing",
                 VerifyProblem::EntriesMissing, {std::to_string(e.seq), std::to_string(expected - 1)});
            return result;
        }
        // Each hash takes in the one before it, so entries have to be hashed strictly in order,
        // and after a mismatch nothing later can be relied on.
        const EntryHash hash = ChainHash(previous, e);
        // The size goes first because std::equal reads as many stored bytes as the computed hash
        // has.
        if (stored.size() != hash.size() || !std::equal(hash.begin(), hash.end(), stored.begin())) {
            Note(result, e.seq, EntryName(e.seq) + " (" + e.kind + ") does not match its hash: it was changed after it "
                                "was written, or an entry before it was",
                 VerifyProblem::EntryChanged, {std::to_string(e.seq), e.kind});
            return result;
        }
        previous = hash;
        ++expected;
        if (e.kind == "import") {
            // A field of "12-40" gives first 12 and last 40.
            const std::size_t dash = e.field.find('-');
            imports.push_back({e.seq, std::stoll(e.field.substr(0, dash)), std::stoll(e.field.substr(dash + 1)),
                               e.newValue});
        } else if (e.kind == "edit" && e.trip) {
            // The first edit of a field finds a new, empty value here, so its old value must be
            // empty too.
            auto& [value, by] = fields[{*e.trip, e.field}];
            if (value != e.oldValue) {
                Note(result, e.seq,
                     EntryName(e.seq) + " changes trip " + std::to_string(*e.trip) + "'s " + e.field + " from '" +
                         e.oldValue + "', but the entries before it leave it '" + value + "'",
                     VerifyProblem::EditDisagrees,
                     {std::to_string(e.seq), std::to_string(*e.trip), e.field, e.oldValue, value});
            }
            // Taken over even after a disagreement, so the next edit is judged against this entry
            // and one break is not reported again by every later edit.
            value = e.newValue;
            by = e.seq;
        } else if (IsLogbookFact(e.kind)) {
            // The same replay for facts. An empty new value stands for a fact that is gone, as the
            // last pass reads a missing fact as empty text.
            auto& [value, by] = facts[{e.kind, FactKey(e)}];
            if (value != e.oldValue)
                Note(result, e.seq, EntryName(e.seq) + " changes " + e.kind + " " + FactKey(e) + " from '" +
                                        e.oldValue + "', but the entries before it leave it '" + value + "'",
                     VerifyProblem::FactDisagrees,
                     {std::to_string(e.seq), e.kind + " " + FactKey(e), e.oldValue, value});
            value = e.newValue;
            by = e.seq;
        }
    }
    // Step returns false at the end and on failure alike; only the error text tells a full replay
    // from a cut one.
    if (!history.error().empty()) {
        error = history.error();
        return result;
    }

    // The trips now, against what the history replayed says.
    SqliteStatement trips(db_, "SELECT t.id, u.unit_id, t.points, ifnull(t.verdict, 0), t.class, t.purpose, "
                               "t.contact, t.driver, t.note FROM trips t JOIN units u ON u.n = t.unit ORDER BY t.id");
    // Trips and imports are walked side by side, each once. This needs the trips sorted by id and
    // the import ranges ascending without overlap.
    std::size_t range = 0;
    std::optional<QCryptographicHash> content;
    int64_t seen = 0;  // trips of the current range found
    // Judges the current range by count and content, then moves on: trips 12-40 must be 29. The
    // hash object must exist before the call, because its result is read here.
    const auto closeRange = [&] {
        const ImportRange& r = imports[range];
        if (seen != r.last - r.first + 1 || Hex(content->result()) != r.hash)
            Note(result, r.seq, EntryName(r.seq) + " (import of trips " + std::to_string(r.first) + "-" +
                                    std::to_string(r.last) + ") no longer matches those trips: one was changed, "
                                    "added or removed without an entry",
                 VerifyProblem::ImportDisagrees,
                 {std::to_string(r.seq), std::to_string(r.first), std::to_string(r.last)});
        content.reset();
        seen = 0;
        ++range;
    };
    while (trips.Step()) {
        const int64_t id = trips.Int(0);
        // An id past the current range ends it, and may end several at once when whole ranges have
        // lost their trips.
        while (range < imports.size() && id > imports[range].last) {
            // A range with no trip found has no hash object yet; an empty one lets closeRange
            // report it.
            if (!content)
                content.emplace(QCryptographicHash::Sha256);
            closeRange();
        }
        if (range >= imports.size() || id < imports[range].first) {
            // No entry can be blamed, so none is named. The trip is left out of the hash and the
            // field checks, which belong to a range.
            Note(result, std::nullopt, "trip " + std::to_string(id) + " is in the archive but in no import entry",
                 VerifyProblem::TripWithoutImport, {std::to_string(id)});
            continue;
        }
        if (!content)
            content.emplace(QCryptographicHash::Sha256);
        // Covers only what an import fixes: id, unit, points and verdict, with a NULL verdict as
        // 0. The fields a user may edit stay out, or every edit would break the import's hash;
        // they are compared below.
        HashTripContent(*content, id, static_cast<uint64_t>(trips.Int(1)), trips.Blob(2), trips.Int(3));
        ++seen;
        // The order must match kFieldNames, as both are read with the same index.
        const std::string now[] = {TripClassName(static_cast<TripClass>(trips.Int(4))), trips.Text(5),
                                   trips.Text(6), trips.Text(7), trips.Text(8)};
        for (std::size_t f = 0; f < std::size(kFieldNames); ++f) {
            const auto it = fields.find({id, kFieldNames[f]});
            const std::string said = it == fields.end() ? std::string() : it->second.first;
            // Blames the entry that last set the field, or the import when no edit ever did; such
            // a field must still be empty.
            if (now[f] != said)
                Note(result, it == fields.end() ? imports[range].seq : it->second.second,
                     "trip " + std::to_string(id) + "'s " + kFieldNames[f] + " is '" + now[f] +
                         "' but the history says '" + said + "'",
                     VerifyProblem::TripDisagrees, {std::to_string(id), kFieldNames[f], now[f], said});
        }
    }
    // Closes the range still open after the last trip and any behind it whose trips are all
    // missing.
    while (range < imports.size()) {
        if (!content)
            content.emplace(QCryptographicHash::Sha256);
        closeRange();
    }
    if (!trips.error().empty()) {
        error = trips.error();
        return result;
    }

    // The places, fittings and readings now, against the history replayed.
    std::map<std::pair<std::string, std::string>, std::string> now;
    if (!LogbookFacts(now, error))
        return result;
    for (const auto& [key, said] : facts) {
        const auto it = now.find(key);
        const std::string is = it == now.end() ? std::string() : it->second;
        if (is != said.first)
            Note(result, said.second, key.first + " " + key.second + " is '" + is + "' but the history says '" +
                                          said.first + "'",
                 VerifyProblem::FactNowDisagrees, {key.first + " " + key.second, is, said.first});
    }
    // The other direction: facts that stand in the tables though no entry mentions them.
    for (const auto& [key, is] : now)
        if (!facts.contains(key))
            Note(result, std::nullopt, key.first + " " + key.second + " is in the archive but in no entry",
                 VerifyProblem::FactWithoutEntry, {key.first + " " + key.second});
    return result;
}

}  // namespace lumvik
