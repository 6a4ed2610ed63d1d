#pragma once
// What the archive keeps about each trip of the journal shown: its archive
// id, class, purpose, contact, driver and note. The texts are kept once per
// distinct value, each trip holding the value's number, so that a few
// hundred thousand trips cost a few bytes each, a sort compares numbers and
// the values used before in a column (for completion) are at hand.

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "journal/logbook/logbook.h"

namespace lumvik {

// The fields the user writes about a trip, in the archive's order.
enum class NoteField : uint8_t { Class, Purpose, Contact, Driver, Note };
inline constexpr NoteField kNoteFields[] = {NoteField::Class, NoteField::Purpose, NoteField::Contact,
                                            NoteField::Driver, NoteField::Note};

// One field's value: the class for Class, else the text.
struct NoteValue {
    TripClass tripClass = TripClass::Unset;
    QString text;
    bool operator==(const NoteValue&) const = default;
};

struct TripNote {
    int64_t archiveId = 0;  // 0: the trip is not in the archive
    TripClass tripClass = TripClass::Unset;
    std::array<uint32_t, 4> text{};  // purpose, contact, driver, note: numbers of values; 0 is ""
};

class TripNotes {
public:
    TripNotes();
    // Room for `trips` trips, none in the archive.
    explicit TripNotes(std::size_t trips);

    std::size_t size() const { return notes_.size(); }
    // The trip's note; none beyond the trips.
    const TripNote* Of(uint32_t trip) const { return trip < notes_.size() ? &notes_[trip] : nullptr; }
    bool InArchive(uint32_t trip) const { return trip < notes_.size() && notes_[trip].archiveId != 0; }
    // The trip with that archive id; none when it is not shown.
    std::optional<uint32_t> TripOf(int64_t archiveId) const;

    // Sets a trip's archive id and every field.
    void Set(uint32_t trip, int64_t archiveId, TripClass tripClass, const std::array<QString, 4>& texts);
    void SetValue(uint32_t trip, NoteField field, const NoteValue& value);
    NoteValue Value(uint32_t trip, NoteField field) const;
    const QString& Text(uint32_t trip, NoteField field) const;

    // The distinct values written in a text field, sorted, the empty one left out.
    QStringList UsedValues(NoteField field) const;
    // Per value number its place among the field's values in sorted order.
    std::vector<uint32_t> Ranks(NoteField field) const;

private:
    static std::size_t Slot(NoteField field) { return static_cast<std::size_t>(field) - 1; }
    uint32_t Intern(NoteField field, const QString& text);

    std::vector<TripNote> notes_;
    std::array<std::vector<QString>, 4> values_;
    std::array<QHash<QString, uint32_t>, 4> numbers_;
    std::unordered_map<int64_t, uint32_t> byArchiveId_;
};

// The start or the end point's position of trip `k` of the journal; none
// without a fix (or without an end point). Read from the records alone: no
// times, so it may be asked while another thread asks the journal for trips.
std::optional<GeoPoint> TripEndpoint(const Journal& journal, std::size_t k, bool end);

}  // namespace lumvik
