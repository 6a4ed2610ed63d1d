#pragma once
// The journal's trips as a table for Qt's item views: one row per trip with
// its date, times, duration, distances, average speed, point count and what
// a repair would do to it. The figures are the journal's own (Journal::Trip);
// they are taken once per trip when the journal is set, as numbers, so that
// sorting and filtering a few hundred thousand trips touch no text.
//
// Rows are the trips that pass the filter (a range of local start dates,
// and optionally only trips with findings), in the order of the last sort.

#include <QAbstractTableModel>
#include <QLocale>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/catalogue.h"
#include "journal/date_range.h"
#include "journal/journal.h"
#include "journal/logbook/places.h"
#include "journal/repair_preview.h"
#include "journal/trip_fields.h"
#include "journal/trip_row.h"
#include "journal/view/trip_notes.h"

namespace lumvik {

// Whether the rows a repair would change are marked (the repair preview).
enum class PreviewMarks { Hidden, Shown };

enum class FindingsFilter { AllTrips, OnlyWithFindings };

// By what the archive keeps of a trip. Every choice but AllTrips keeps
// only trips in the archive: the others have no class or purpose to ask.
enum class ClassFilter { AllTrips, WithoutPurpose, Business, Private, Unset };

struct TripFilter {
    DateRange dates;
    FindingsFilter findings = FindingsFilter::AllTrips;
    ClassFilter classes = ClassFilter::AllTrips;
};

// What the archive says of a trip beside the read: that the unit no longer
// holds it, and the values changed after its month was sealed (one line
// each, with the original value; empty: none).
struct TripArchiveMark {
    bool onlyInArchive = false;
    QString changedAfterSeal;
};

// A row and the key it sorts by.
struct SortItem {
    uint64_t key;
    uint32_t row;
};
// The trip table's column of a field; -1 where the table does not show it.
constexpr int TableColumn(TripField field)
{
    return TripFieldColumn(TripFieldUse::Table, field);
}

class TripTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The columns are the trip fields the table shows (trip_fields.h), in
    // their order there; named here for the code that picks one.
    static constexpr int Number = TableColumn(TripField::Number), Date = TableColumn(TripField::Date),
                         Start = TableColumn(TripField::Start), End = TableColumn(TripField::End),
                         Duration = TableColumn(TripField::Duration), Distance = TableColumn(TripField::Distance),
                         Straight = TableColumn(TripField::Straight), Average = TableColumn(TripField::Average),
                         Points = TableColumn(TripField::Points), Check = TableColumn(TripField::Check),
                         From = TableColumn(TripField::From), To = TableColumn(TripField::To),
                         Class = TableColumn(TripField::Class), Purpose = TableColumn(TripField::Purpose),
                         Contact = TableColumn(TripField::Contact), Driver = TableColumn(TripField::Driver),
                         Note = TableColumn(TripField::Note);
    static constexpr int ColumnCount = TripFieldCount(TripFieldUse::Table);
    // The columns of what the archive keeps, which the user edits.
    static constexpr std::array<int, 5> kNoteColumns{Class, Purpose, Contact, Driver, Note};
    // The value a column sorts by (a number or text), and the row's trip index.
    static constexpr int kSortRole = Qt::UserRole;
    static constexpr int kTripRole = Qt::UserRole + 1;
    static constexpr int kVerdictRole = Qt::UserRole + 2;

    TripTableModel(const Catalogue& catalogue, QLocale locale, QObject* parent = nullptr);

    // A new journal (or none) with the checks' verdicts on its records
    // (PreviewRepair); hides the marks.
    // `rows`: the journal's MakeTripRows, when made already (off the
    // window's thread); empty: made here.
    void SetJournal(std::shared_ptr<const Journal> journal, std::shared_ptr<const RepairPreview> checks,
                    std::vector<TripRow> rows = {});
    // New verdicts for the same journal (other limits).
    void SetChecks(std::shared_ptr<const RepairPreview> checks);
    // Marked rows have a background by their verdict.
    void SetMarks(PreviewMarks marks);
    // The archive's marks, one per trip of the journal (a new journal drops them).
    void SetArchiveMarks(std::vector<TripArchiveMark> marks);
    const TripArchiveMark* ArchiveMarkOf(uint32_t trip) const
    {
        return trip < archiveMarks_.size() ? &archiveMarks_[trip] : nullptr;
    }
    // What the archive keeps of each trip (a new journal drops it). The
    // rows stay as they are: filter and sort apply it when set again.
    void SetNotes(TripNotes notes);
    const TripNotes& Notes() const { return notes_; }
    // The archive's field a column shows; none for the other columns.
    static std::optional<NoteField> NoteFieldOf(int column);
    // New values of one field for some trips (one each), as the archive now
    // holds them; the rows stay where they are until the next filter or sort.
    void SetNoteValues(const std::vector<uint32_t>& trips, NoteField field, const std::vector<NoteValue>& values);
    // The named places the From and To columns label the ends by.
    void SetPlaces(std::vector<Place> places);
    const std::vector<Place>& Places() const { return places_; }
    void SetFilter(const TripFilter& filter);
    const TripFilter& Filter() const { return filter_; }

    const Journal* journal() const { return journal_.get(); }
    const RepairPreview* checks() const { return checks_.get(); }
    // The row's figures; row is a row of the table as it stands.
    const TripRow& RowAt(int row) const { return rows_[shown_[static_cast<std::size_t>(row)]]; }
    // Every trip's figures in log order, shown or not.
    const std::vector<TripRow>& AllRows() const { return rows_; }
    // The shown rows' indexes into AllRows, in table order.
    const std::vector<uint32_t>& ShownRows() const { return shown_; }
    // The row that shows trip `trip`; none when the filter hides it.
    std::optional<int> RowOfTrip(uint32_t trip) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    // The archive's fields are editable for trips in the archive; the
    // editing itself goes through the archive (the window's delegate), not setData.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void Resort();
    void Refilter();
    QString Text(const TripRow& row, int column) const;
    // The sort keys of a column, one per row of rows_.
    void SortKeys(int column, std::vector<double>& keys) const;
    double EndpointKey(uint32_t trip, bool end) const;
    bool PassesClassFilter(uint32_t trip) const;

    const Catalogue& catalogue_;
    QLocale locale_;
    std::shared_ptr<const Journal> journal_;
    std::shared_ptr<const RepairPreview> checks_;
    PreviewMarks marks_ = PreviewMarks::Hidden;
    std::vector<TripRow> rows_;
    std::vector<TripArchiveMark> archiveMarks_;
    TripNotes notes_;
    std::vector<Place> places_;
    std::unique_ptr<PlaceIndex> placeIndex_;  // over places_
    std::vector<uint32_t> placeRanks_;        // per place, its order by name
    std::vector<uint32_t> order_;  // every row, in the order of the last sort
    std::vector<SortItem> sortItems_, sortSpare_;  // the sort's room, kept
    std::vector<uint32_t> shown_;
    TripFilter filter_;
    int sortColumn_ = Number;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace lumvik
