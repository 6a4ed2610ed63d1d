// The logbook's facts in the archive: named places, vehicle fittings and
// odometer readings. Each change is an entry of the history whose field
// names the fact and whose old and new values are its text, so `verify`
// replays them like the trips' fields.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "device/hex_text.h"
#include "journal/archive/archive.h"
#include "journal/archive/archive_entry.h"
#include "journal/logbook/places.h"

namespace lumvik {

namespace {

// Rounds to a fixed number of decimals, so equal values give equal text: Number(12345.67, 1) is
// "12345.7". ChangeFact() compares these texts to decide whether anything changed.
std::string Number(double v, int decimals)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// The text of a place as its entries hold it.
std::string PlaceText(const Place& p)
{
    // Class, purpose and address appear only when they are given, so a bare place reads
    // "52.500000,13.400000; 150 m". History entries and LogbookFacts() both take their text from
    // here; another format would no longer match the entries already written.
    std::string text = Number(p.position.latitude, 6) + "," + Number(p.position.longitude, 6) + "; " +
                       Number(p.radiusMetres, 0) + " m";
    if (p.tripClass != TripClass::Unset)
        text += std::string("; ") + TripClassName(p.tripClass);
    if (!p.purpose.isEmpty())
        text += "; purpose: " + p.purpose.toStdString();
    if (!p.address.isEmpty())
        text += "; address: " + p.address.toStdString();
    return text;
}

// Indexed by the number stored in the fittings' kind column. The order must follow VehicleKind,
// and the words are part of history texts. A further name also needs the bound in FittingText()
// raised.
const char* const kKindNames[] = {"own", "company-petrol", "company-diesel", "company-electric"};

// Takes the kind as the raw number so that a stored row and a new value go through the same code;
// a number outside 0 to 3 becomes "?" instead of reading past the table.
std::string FittingText(const std::string& registration, int64_t kind)
{
    return registration + " " + (kind >= 0 && kind < 4 ? kKindNames[kind] : "?");
}

// The day is a count of days since 1970-01-01, and gmtime_r keeps the machine's time zone out of
// it: 19786 * 86400 is 1709510400, which gives "2024-03-04".
std::string DayText(LocalDay day)
{
    const std::time_t t = static_cast<std::time_t>(day) * 86400;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return text;
}

// Local time with its offset, to the minute: "2024-03-04T08:00+01:00".
std::string MomentText(int64_t utc, int offset)
{
    // Adding the offset first makes gmtime_r yield the local clock time of the reading, whatever
    // zone this machine is in.
    const std::time_t local = static_cast<std::time_t>(utc + offset);
    std::tm tm{};
    gmtime_r(&local, &tm);
    // The sign is printed on its own, so hours and minutes come from the absolute offset: -12600
    // gives 12600 / 3600 = 3 and 210 % 60 = 30, written "-03:30".
    const int a = offset < 0 ? -offset : offset;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d%c%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, offset < 0 ? '-' : '+', a / 3600, a / 60 % 60);
    return text;
}

// Reads by position, so the indexes must follow the column order of kPlaceColumns. The statement
// must already stand on a row.
Place PlaceOf(const SqliteStatement& st)
{
    Place p;
    p.name = QString::fromStdString(st.Text(0));
    p.position = {st.Double(1), st.Double(2)};
    p.radiusMetres = st.Double(3);
    p.address = QString::fromStdString(st.Text(4));
    p.tripClass = static_cast<TripClass>(st.Int(5));
    p.purpose = QString::fromStdString(st.Text(6));
    return p;
}

// Holds the SELECT up to the table name; users append their own WHERE or ORDER BY with a leading
// space.
constexpr const char* kPlaceColumns = "SELECT name, latitude, longitude, radius, address, class, purpose FROM places";

// A point needs both coordinates; with only one of them the trip end counts as unknown.
std::optional<GeoPoint> PointOf(const std::optional<float>& lat, const std::optional<float>& lon)
{
    if (!lat || !lon)
        return std::nullopt;
    return GeoPoint{*lat, *lon};
}

// Shared by ReadLogbook() and ApplyPlaces(), so places are matched on the same figures that the
// logbook shows. ApplyPlaces() fills only some fields of the archived trip, and the rest pass
// through with their defaults.
LogbookTrip LogbookTripOf(const ArchivedTrip& t)
{
    const JournalTrip f = t.Figures();
    LogbookTrip trip;
    trip.id = t.id;
    trip.unit = QString::fromStdString(UnitIdText(t.unitId));
    // Without a start time the trip gets a default JournalTime, and without an end time it ends
    // when it starts, so a trip with neither has equal ends. A missing distance likewise becomes 0
    // km.
    trip.start = f.startTime.value_or(JournalTime{});
    trip.end = f.endTime.value_or(trip.start);
    trip.from = PointOf(f.startLatitude, f.startLongitude);
    trip.to = PointOf(f.endLatitude, f.endLongitude);
    trip.gpsKm = f.distanceKm.value_or(0);
    trip.tripClass = t.tripClass;
    trip.purpose = QString::fromStdString(t.purpose);
    trip.contact = QString::fromStdString(t.contact);
    trip.driver = QString::fromStdString(t.driver);
    trip.note = QString::fromStdString(t.note);
    trip.repairWouldDrop = t.verdict.has_value();
    return trip;
}

}  // namespace

// Must build the same key as LogbookFacts() does for the current tables: the unit's ID, a space
// and the field for vehicles and readings, the bare name for places. If the two differ, replayed
// entries cannot be matched with the stored facts.
std::string FactKey(const HistoryEntry& e)
{
    return (e.unitId ? UnitIdText(*e.unitId) + " " : std::string()) + e.field;
}

// The common path of the fact changes: read the old text, write the row, append the history entry,
// then run the optional follow-up, all before one Commit(). The caller fills kind, field and
// newValue; oldValue is set here. A step that fails returns before the commit, so a fact and its
// entry are committed together.
bool JournalArchive::ChangeFact(HistoryEntry& entry, const FactRead& current, const FactStep& write,
                                std::string& error, const FactStep& then)
{
    SqliteTransaction tx(db_);
    if (!tx.begun()) {
        error = tx.error();
        return false;
    }
    // No value and an empty error means the fact is new; any text in the error stops the change
    // before the write. This is how RemovePlace() refuses an unknown name. The error must be empty
    // on entry, since a row that is found does not clear it.
    const std::optional<std::string> was = current(error);
    if (!error.empty())
        return false;
    entry.oldValue = was.value_or(std::string());
    if (!write(error))
        return false;
    // Equal texts add no entry, so storing a fact again as it was leaves the history alone. The
    // write above and the follow-up below still run.
    if (entry.oldValue != entry.newValue && !Append(entry, error))
        return false;
    if (then && !then(error))
        return false;
    if (!tx.Commit()) {
        error = tx.error();
        return false;
    }
    return true;
}

namespace {

// The text of a statement's first row, none without one.
std::optional<std::string> FirstRow(SqliteStatement& st, const std::function<std::string()>& text,
                                    std::string& error)
{
    // The callback reads the statement's current row, so it may run only after Step() has found
    // one. Without a row the statement's error tells a failure from an empty result.
    if (st.Step())
        return text();
    error = st.error();
    return std::nullopt;
}

// Runs a write, its error into `error`.
bool RunWrite(SqliteStatement& st, std::string& error)
{
    if (st.Run())
        return true;
    error = st.error();
    return false;
}

}  // namespace

// Storing a place also classifies trips: after the row and its entry are written, ApplyPlaces()
// runs for this place alone over the trips already archived. A failure there fails the whole
// change before it is committed.
bool JournalArchive::SetPlace(const Place& place, std::string& error)
{
    lastError_ = {};
    // Only the test is trimmed: a name of blanks is refused, but other names are stored with their
    // spaces as given.
    if (place.name.trimmed().isEmpty())
        return Refuse(ArchiveProblem::PlaceWithoutName, {}, "a place needs a name", error);
    const std::string name = place.name.toStdString();
    HistoryEntry entry;
    entry.kind = "place";
    entry.field = name;
    entry.newValue = PlaceText(place);
    const auto current = [&](std::string& e) {
        SqliteStatement old(db_, std::string(kPlaceColumns) + " WHERE name = ?1");
        old.BindText(1, name);
        return FirstRow(old, [&] { return PlaceText(PlaceOf(old)); }, e);
    };
    const auto write = [&](std::string& e) {
        SqliteStatement put(db_, "INSERT OR REPLACE INTO places(name, latitude, longitude, radius, address, class, "
                                 "purpose) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        put.BindText(1, name);
        put.BindDouble(2, place.position.latitude);
        put.BindDouble(3, place.position.longitude);
        put.BindDouble(4, place.radiusMetres);
        put.BindText(5, place.address.toStdString());
        put.BindInt(6, static_cast<int64_t>(place.tripClass));
        put.BindText(7, place.purpose.toStdString());
        return RunWrite(put, e);
    };
    // The range 1 to INT64_MAX takes in the trips of every earlier import. The follow-up runs
    // after the write because ApplyPlaces() reads the places back from the database and must find
    // the new one.
    return ChangeFact(entry, current, write, error,
                      [&](std::string& e) { return ApplyPlaces(1, INT64_MAX, place.name, e); });
}

// The entry's newValue stays empty, which is how the history shows a removal. No follow-up is
// passed, so classes and purposes that the place has already given to trips are not touched here.
bool JournalArchive::RemovePlace(const QString& name, std::string& error)
{
    lastError_ = {};
    HistoryEntry entry;
    entry.kind = "place";
    entry.field = name.toStdString();
    const auto current = [&](std::string& e) {
        SqliteStatement old(db_, std::string(kPlaceColumns) + " WHERE name = ?1");
        old.BindText(1, entry.field);
        const std::optional<std::string> was = FirstRow(old, [&] { return PlaceText(PlaceOf(old)); }, e);
        // A missing row with no database error is turned into a refusal; ChangeFact() sees the
        // text in the error and returns before the DELETE.
        if (!was && e.empty())
            Refuse(ArchiveProblem::NoSuchPlace, entry.field, "there is no place named '" + entry.field + "'", e);
        return was;
    };
    const auto write = [&](std::string& e) {
        SqliteStatement remove(db_, "DELETE FROM places WHERE name = ?1");
        remove.BindText(1, entry.field);
        return RunWrite(remove, e);
    };
    return ChangeFact(entry, current, write, error);
}

std::vector<Place> JournalArchive::Places(std::string& error)
{
    std::vector<Place> places;
    SqliteStatement st(db_, std::string(kPlaceColumns) + " ORDER BY name");
    while (st.Step())
        places.push_back(PlaceOf(st));
    error = st.error();
    return places;
}

// A fitting is known by unit and first day. The day is the entry's field, so a second registration
// for the same unit and day is entered as a change from the old text to the new.
bool JournalArchive::FitVehicle(uint64_t unitId, const QString& registration, VehicleKind kind, LocalDay from,
                                std::string& error)
{
    lastError_ = {};
    if (registration.trimmed().isEmpty())
        return Refuse(ArchiveProblem::VehicleWithoutRegistration, {}, "a vehicle needs its registration", error);
    HistoryEntry entry;
    entry.kind = "vehicle";
    entry.unitId = unitId;
    entry.field = DayText(from);
    entry.newValue = FittingText(registration.toStdString(), static_cast<int64_t>(kind));
    const auto current = [&](std::string& e) {
        SqliteStatement old(db_, "SELECT registration, kind FROM fittings WHERE unit_id = ?1 AND from_day = ?2");
        // SQLite integers are signed, so the unit ID is stored by its bits: one above INT64_MAX
        // becomes negative in the column and returns to its value through the cast back to
        // uint64_t.
        old.BindInt(1, static_cast<int64_t>(unitId));
        old.BindInt(2, from);
        return FirstRow(old, [&] { return FittingText(old.Text(0), old.Int(1)); }, e);
    };
    const auto write = [&](std::string& e) {
        SqliteStatement put(db_, "INSERT OR REPLACE INTO fittings(unit_id, from_day, registration, kind) "
                                 "VALUES(?1, ?2, ?3, ?4)");
        put.BindInt(1, static_cast<int64_t>(unitId));
        put.BindInt(2, from);
        put.BindText(3, registration.toStdString());
        put.BindInt(4, static_cast<int64_t>(kind));
        return RunWrite(put, e);
    };
    return ChangeFact(entry, current, write, error);
}

bool JournalArchive::AddReading(uint64_t unitId, const JournalTime& at, double km, std::string& error)
{
    lastError_ = {};
    // Written as a negation so that NaN is refused too, since every comparison with NaN is false;
    // km < 0 would let it through. Zero is accepted.
    if (!(km >= 0))
        return Refuse(ArchiveProblem::NegativeReading, Number(km, 1), "an odometer reading is a distance from 0 km",
                      error);
    HistoryEntry entry;
    entry.kind = "odometer";
    entry.unitId = unitId;
    entry.field = MomentText(at.utcSeconds, at.offsetSeconds);
    entry.newValue = Number(km, 1);
    const auto current = [&](std::string& e) {
        SqliteStatement old(db_, "SELECT km FROM readings WHERE unit_id = ?1 AND time = ?2");
        old.BindInt(1, static_cast<int64_t>(unitId));
        old.BindInt(2, at.utcSeconds);
        return FirstRow(old, [&] { return Number(old.Double(0), 1); }, e);
    };
    const auto write = [&](std::string& e) {
        SqliteStatement put(db_, "INSERT OR REPLACE INTO readings(unit_id, time, offset, km) VALUES(?1, ?2, ?3, ?4)");
        put.BindInt(1, static_cast<int64_t>(unitId));
        put.BindInt(2, at.utcSeconds);
        put.BindInt(3, at.offsetSeconds);
        put.BindDouble(4, km);
        return RunWrite(put, e);
    };
    return ChangeFact(entry, current, write, error);
}

// Gives trips with IDs from firstId to lastId, both included, the class and purpose of the places
// they match; `only` limits this to one place. The changes go through EditTrips() with the place
// as their source, and the first edit that fails ends the run.
bool JournalArchive::ApplyPlaces(int64_t firstId, int64_t lastId, const std::optional<QString>& only,
                                 std::string& error)
{
    std::vector<Place> places = Places(error);
    if (!error.empty())
        return false;
    // When no place has a class or a purpose to give, the trips' point blobs need not be read at
    // all.
    const bool anyGives = std::any_of(places.begin(), places.end(), [](const Place& p) {
        return p.tripClass != TripClass::Unset || !p.purpose.isEmpty();
    });
    if (!anyGives)
        return true;
    // Only the trips' ends are needed: the first point and the end point.
    std::vector<LogbookTrip> trips;
    {
        // Trips that already have both a class and a purpose are left out, as a place has nothing
        // to fill in there.
        SqliteStatement st(db_, "SELECT t.id, u.unit_id, t.points, t.verdict, t.class, t.purpose FROM trips t "
                                "JOIN units u ON u.n = t.unit WHERE t.id BETWEEN ?1 AND ?2 "
                                "AND (t.class = 0 OR t.purpose = '') ORDER BY t.id");
        st.BindInt(1, firstId);
        st.BindInt(2, lastId);
        while (st.Step()) {
            const std::span<const uint8_t> blob = st.Blob(2);
            ArchivedTrip a;
            a.id = st.Int(0);
            a.unitId = static_cast<uint64_t>(st.Int(1));
            // The division drops an incomplete record at the end of the blob, and the copy is
            // sized from the records, not the blob, so it cannot write past the vector: with two
            // and a half records two are copied.
            a.points.resize(blob.size() / TripRecord::kSize);
            std::memcpy(a.points.data(), blob.data(), a.points.size() * TripRecord::kSize);
            if (!st.IsNull(3))
                a.verdict = static_cast<CheckFinding>(st.Int(3) - 1);
            a.tripClass = static_cast<TripClass>(st.Int(4));
            a.purpose = st.Text(5);
            trips.push_back(LogbookTripOf(a));
        }
        if (!st.error().empty()) {
            error = st.error();
            return false;
        }
    }
    if (trips.empty())
        return true;
    // The pointers refer into `trips`, so that vector must not grow or move from here on.
    std::vector<const LogbookTrip*> pointers;
    for (const LogbookTrip& t : trips)
        pointers.push_back(&t);
    // The index covers all places even when `only` names one, and `p` counts in the same vector.
    // Places that are not asked for are skipped only in the loop, so the positions stay valid.
    const PlaceIndex index(places);
    for (std::size_t p = 0; p < places.size(); ++p) {
        if (only && places[p].name != *only)
            continue;
        const std::string source = "place:" + places[p].name.toStdString();
        for (const PlaceAssignment& a : TripsPlaceWouldClassify(pointers, index, p)) {
            TripEdit edit;
            edit.tripClass = a.tripClass;
            if (a.purpose)
                edit.purpose = a.purpose->toStdString();
            // An assignment that brings neither a class nor a purpose would be an edit without
            // content, so it is passed over.
            if (edit.Empty())
                continue;
            const int64_t id[] = {a.tripId};
            if (!EditTrips(id, edit, source, error))
                return false;
        }
    }
    return true;
}

// Collects the current facts under the pair of entry kind and key, with the texts that the change
// methods write. Kinds, keys and number formats must stay equal to those of SetPlace(),
// FitVehicle() and AddReading(), or a replay of the history would not compare equal.
bool JournalArchive::LogbookFacts(std::map<std::pair<std::string, std::string>, std::string>& facts,
                                  std::string& error)
{
    for (const Place& p : Places(error))
        facts[{"place", p.name.toStdString()}] = PlaceText(p);
    if (!error.empty())
        return false;
    SqliteStatement fittings(db_, "SELECT unit_id, from_day, registration, kind FROM fittings");
    while (fittings.Step())
        facts[{"vehicle", UnitIdText(static_cast<uint64_t>(fittings.Int(0))) + " " + DayText(fittings.Int(1))}] =
            FittingText(fittings.Text(2), fittings.Int(3));
    SqliteStatement readings(db_, "SELECT unit_id, time, offset, km FROM readings");
    while (readings.Step())
        facts[{"odometer", UnitIdText(static_cast<uint64_t>(readings.Int(0))) + " " +
                               MomentText(readings.Int(1), static_cast<int>(readings.Int(2)))}] =
            Number(readings.Double(3), 1);
    error = !fittings.error().empty() ? fittings.error() : readings.error();
    return error.empty();
}

// Fills the book in dependent steps: trips first, with their positions by ID, then places,
// fittings and readings, and last the history, whose edits are attached to the trips already
// loaded. Without a unit ID everything is read. On failure the book may be partly filled, so use
// it only when true is returned.
bool ReadLogbook(JournalArchive& archive, std::optional<uint64_t> unitId, Logbook& book, std::string& error)
{
    book = {};
    TripQuery query;
    query.unitId = unitId;
    const std::vector<ArchivedTrip> trips = archive.Trips(query, error);
    if (!error.empty())
        return false;
    std::map<int64_t, std::size_t> byId;
    for (const ArchivedTrip& t : trips) {
        byId[t.id] = book.trips.size();
        book.trips.push_back(LogbookTripOf(t));
    }
    book.places = archive.Places(error);
    if (!error.empty())
        return false;
    SqliteDb& db = archive.db();
    SqliteStatement fittings(db, "SELECT unit_id, from_day, registration, kind FROM fittings "
                                 "WHERE ?1 IS NULL OR unit_id = ?1 ORDER BY unit_id, from_day");
    // An unbound parameter is NULL in SQLite, which makes "?1 IS NULL" true and selects the rows
    // of all units; binding it narrows the result to one unit.
    if (unitId)
        fittings.BindInt(1, static_cast<int64_t>(*unitId));
    while (fittings.Step())
        book.fittings.push_back({QString::fromStdString(UnitIdText(static_cast<uint64_t>(fittings.Int(0)))),
                                 QString::fromStdString(fittings.Text(2)), static_cast<VehicleKind>(fittings.Int(3)),
                                 fittings.Int(1)});
    SqliteStatement readings(db, "SELECT unit_id, time, offset, km FROM readings "
                                 "WHERE ?1 IS NULL OR unit_id = ?1 ORDER BY unit_id, time");
    if (unitId)
        readings.BindInt(1, static_cast<int64_t>(*unitId));
    while (readings.Step())
        book.readings.push_back({QString::fromStdString(UnitIdText(static_cast<uint64_t>(readings.Int(0)))),
                                 JournalTime{readings.Int(1), static_cast<int>(readings.Int(2))}, readings.Double(3)});
    error = !fittings.error().empty() ? fittings.error() : readings.error();
    if (!error.empty())
        return false;

    // Seals, and the values changed after them with what they were at the seal.
    for (const HistoryEntry& e : archive.History(std::nullopt, error)) {
        // A seal without a unit counts for every unit and is kept whatever unit is asked for. The
        // length 7 is that of "YYYY-MM": "2024-03" splits into 2024 and 3.
        if (e.kind == "seal" && (!unitId || !e.unitId || e.unitId == unitId) && e.field.size() == 7) {
            book.seals.push_back({e.unitId ? QString::fromStdString(UnitIdText(*e.unitId)) : QString(),
                                  std::stoi(e.field.substr(0, 4)), std::stoi(e.field.substr(5, 2)),
                                  QString::fromStdString(e.newValue)});
        } else if (e.kind == "edit" && e.afterSeal && e.trip) {
            // The history is read for all trips, so edits of trips outside the query are skipped
            // here.
            const auto it = byId.find(*e.trip);
            if (it == byId.end())
                continue;
            std::vector<SealedChange>& changes = book.trips[it->second].changedAfterSeal;
            const QString field = QString::fromStdString(e.field);
            // The first change after the seal holds the original; later ones the current value.
            auto same = std::find_if(changes.begin(), changes.end(),
                                     [&](const SealedChange& c) { return c.field == field; });
            // One record per field: edits from "a" to "b" and then "b" to "c" leave "a" as the
            // original and "c" as the current value. This relies on the entries coming oldest
            // first.
            if (same == changes.end()) {
                changes.push_back({field, QString::fromStdString(e.oldValue), {}, e.time});
                // push_back may have moved the elements, so the iterator is taken anew.
                same = changes.end() - 1;
            }
            same->changedUtc = e.time;
            same->current = QString::fromStdString(e.newValue);
        }
    }
    return error.empty();
}

}  // namespace lumvik
