/*
 * Stores what is written about trips as numbers into one list of distinct texts per field, with a
 * hash from text to number beside each list. Writing a value interns its text, reading goes from
 * the trip's number back to the list, and a map from archive id to trip is kept in step as ids are
 * set. The position of a trip's start or end is read separately, straight from the journal's
 * records.
 */
#include "journal/view/trip_notes.h"

#include <algorithm>
#include <numeric>

namespace lumvik {

TripNotes::TripNotes()
{
    // Number 0 is the empty text in every field, so a fresh note, all zeros, is already valid and
    // a blank can be tested as 0.
    for (std::size_t f = 0; f < values_.size(); ++f) {
        values_[f].push_back(QString());
        numbers_[f].insert(QString(), 0);
    }
}

TripNotes::TripNotes(std::size_t trips) : TripNotes()
{
    notes_.resize(trips);
}

std::optional<uint32_t> TripNotes::TripOf(int64_t archiveId) const
{
    const auto at = byArchiveId_.find(archiveId);
    return at == byArchiveId_.end() ? std::nullopt : std::optional<uint32_t>(at->second);
}

// Numbers follow first use and are not withdrawn when a value falls out of use, so those held by
// other trips stay valid. Interning "Work", "Home", "Work" gives 1, 2, 1.
uint32_t TripNotes::Intern(NoteField field, const QString& text)
{
    QHash<QString, uint32_t>& numbers = numbers_[Slot(field)];
    if (const auto at = numbers.constFind(text); at != numbers.constEnd())
        return *at;
    std::vector<QString>& values = values_[Slot(field)];
    const auto number = static_cast<uint32_t>(values.size());
    values.push_back(text);
    numbers.insert(text, number);
    return number;
}

void TripNotes::Set(uint32_t trip, int64_t archiveId, TripClass tripClass, const std::array<QString, 4>& texts)
{
    if (trip >= notes_.size())
        notes_.resize(trip + 1);
    TripNote& note = notes_[trip];
    // The former id leaves the map first, or TripOf would still lead from it to this trip.
    if (note.archiveId != 0)
        byArchiveId_.erase(note.archiveId);
    note.archiveId = archiveId;
    note.tripClass = tripClass;
    for (std::size_t f = 0; f < texts.size(); ++f)
        note.text[f] = Intern(static_cast<NoteField>(f + 1), texts[f]);
    if (archiveId != 0)
        byArchiveId_[archiveId] = trip;
}

void TripNotes::SetValue(uint32_t trip, NoteField field, const NoteValue& value)
{
    // Unlike Set, this adds no room: a trip beyond the end is ignored.
    if (trip >= notes_.size())
        return;
    if (field == NoteField::Class)
        notes_[trip].tripClass = value.tripClass;
    else
        notes_[trip].text[Slot(field)] = Intern(field, value.text);
}

NoteValue TripNotes::Value(uint32_t trip, NoteField field) const
{
    if (trip >= notes_.size())
        return {};
    if (field == NoteField::Class)
        return {notes_[trip].tripClass, {}};
    return {TripClass::Unset, Text(trip, field)};
}

const QString& TripNotes::Text(uint32_t trip, NoteField field) const
{
    static const QString kNone;
    // The result is a reference, so the empty text must outlive the call; hence the static.
    if (trip >= notes_.size() || field == NoteField::Class)
        return kNone;
    return values_[Slot(field)][notes_[trip].text[Slot(field)]];
}

QStringList TripNotes::UsedValues(NoteField field) const
{
    QStringList used;
    if (field == NoteField::Class)
        return used;
    // Only values some trip still holds: one overwritten everywhere is not offered.
    const std::vector<QString>& values = values_[Slot(field)];
    std::vector<uint8_t> held(values.size(), 0);
    for (const TripNote& note : notes_)
        if (note.archiveId != 0)
            held[note.text[Slot(field)]] = 1;
    for (std::size_t n = 1; n < values.size(); ++n)
        if (held[n])
            used.push_back(values[n]);
    used.sort(Qt::CaseInsensitive);
    return used;
}

std::vector<uint32_t> TripNotes::Ranks(NoteField field) const
{
    if (field == NoteField::Class)
        return {};
    const std::vector<QString>& values = values_[Slot(field)];
    std::vector<uint32_t> order(values.size());
    std::iota(order.begin(), order.end(), 0u);
    // Empty first, then as a person reads them.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return QString::localeAwareCompare(values[a], values[b]) < 0;
    });
    // Turns the order inside out: an order of 0, 2, 3, 1 gives the ranks 0, 3, 1, 2 for the values
    // 0 to 3.
    std::vector<uint32_t> ranks(values.size());
    for (std::size_t r = 0; r < order.size(); ++r)
        ranks[order[r]] = static_cast<uint32_t>(r);
    return ranks;
}

std::optional<GeoPoint> TripEndpoint(const Journal& journal, std::size_t k, bool end)
{
    if (k >= journal.TripCount())
        return std::nullopt;
    const std::size_t first = journal.tripStarts[k];
    const std::size_t next = k + 1 < journal.TripCount() ? journal.tripStarts[k + 1] : journal.records.size();
    std::optional<std::size_t> at;
    if (!end) {
        at = first;
    } else {
        // Searches up to the next trip's first record without leaving early, so the last end point
        // counts.
        for (std::size_t i = first + 1; i < next; ++i)
            if (journal.records[i].kind() == PointKind::End)
                at = i;
    }
    if (!at)
        return std::nullopt;
    const TripRecord& r = journal.records[*at];
    if (!IsValidPosition(r.latitude(), r.longitude()))
        return std::nullopt;
    return GeoPoint{r.latitude(), r.longitude()};
}

}  // namespace lumvik
