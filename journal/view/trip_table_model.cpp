/*
 * Shows the trips of a journal as a table that can be sorted and filtered, joining each trip's
 * computed row with its archive notes, its archive marks and the named places. Data passes through
 * three layers: rows_ holds a row per trip, order_ the indexes of all rows as last sorted, and
 * shown_ those of order_ that pass the filter. Resort fills order_ and Refilter then derives
 * shown_ from it, so after a new sort both must run, in that order, while a changed filter needs
 * only the second. A row number from a view is a place in shown_, neither an index into rows_ nor
 * a trip number.
 */
#include "journal/view/trip_table_model.h"

#include "journal/logbook/logbook_texts.h"

#include <QColor>
#include <QDateTime>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <utility>

namespace lumvik {

namespace {

// The local date and time of an instant, as its offset gives it.
QDateTime LocalOf(const JournalTime& t)
{
    // The offset is added by hand and the sum labelled UTC, so that Qt applies no time zone of its
    // own. With 1000 s and an offset of 3600 s the clock reads 01:16:40.
    return QDateTime::fromSecsSinceEpoch(t.utcSeconds + t.offsetSeconds, Qt::UTC);
}

constexpr int64_t kDaySeconds = 86400;

QString TwoDigits(int64_t value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Under a day "3:15:08"; from a day on days and minutes, "2 d 03:15":
// seconds no longer matter there and hours beyond 23 are hard to read.
QString Duration(const Catalogue& catalogue, int64_t seconds)
{
    if (seconds >= kDaySeconds) {
        // The odd seconds are cut, not rounded: 90061 s is 1 day and 61 whole minutes, shown as
        // 01:01 after the day.
        const int64_t minutes = seconds % kDaySeconds / 60;
        return catalogue.Text(Msg::JournalDurationDays)
            .arg(QString::number(seconds / kDaySeconds), TwoDigits(minutes / 60) + QLatin1Char(':') + TwoDigits(minutes % 60));
    }
    return QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(TwoDigits(seconds / 60 % 60), TwoDigits(seconds % 60));
}

// Sort key of a value that may be missing: missing values sort first.
double Key(float value)
{
    // A NaN has no place in an order, and its bits would land beyond an infinity; minus infinity
    // gives it a fixed one, below every figure.
    return std::isnan(value) ? -std::numeric_limits<double>::infinity() : double{value};
}

double Key(const std::optional<JournalTime>& t)
{
    // Compares instants, not local clocks: trips logged under different offsets still sort by when
    // they happened.
    return t ? static_cast<double>(t->utcSeconds) : -std::numeric_limits<double>::infinity();
}

TripField FieldAt(int column)
{
    const std::span<const TripFieldInfo> fields = TripFieldsIn(TripFieldUse::Table);
    // A column outside the table counts as the trip's number, so sorting by column -1, which Qt
    // uses for no sorting, gives the log's order.
    return column >= 0 && static_cast<std::size_t>(column) < fields.size() ? fields[static_cast<std::size_t>(column)].field
                                                                           : TripField::Number;
}

double SortKey(const TripRow& row, int column)
{
    switch (FieldAt(column)) {
    case TripField::Date:
    case TripField::Start: return Key(row.start);
    case TripField::End: return Key(row.end);
    case TripField::Duration: return static_cast<double>(row.durationSeconds);
    case TripField::Distance: return Key(row.distanceKm);
    case TripField::Straight: return Key(row.straightKm);
    case TripField::Average: return Key(row.averageKmh);
    case TripField::Points: return row.points;
    case TripField::Check:
        // The verdict decides first and the finding only within it. A verdict numbered 1 gives 259
        // with finding 3 and 255 with none, so a row without a finding comes before those of the
        // same verdict that have one.
        return static_cast<double>(row.verdict) * 256 + (row.finding ? static_cast<int>(*row.finding) : -1);
    default: return row.trip;
    }
}

// A double as an unsigned number of the same order (negative ones below
// the positive ones, -infinity lowest).
uint64_t OrderedBits(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // The bits of positive doubles already rise with the value, so they only need the top bit to
    // stand above the negative ones. Those of negative doubles rise as the value falls, so all are
    // flipped, which also clears the top bit: -1.0 becomes 0x400FFFFFFFFFFFFF, below
    // 0xBFF0000000000000 for 1.0.
    return bits >> 63 ? ~bits : bits | (uint64_t{1} << 63);
}

// The rows' indexes in the order of their keys, rows of equal keys in their
// own order: a least-significant-digit radix sort, sixteen bits a pass, so
// that sorting a few hundred thousand trips takes a few milliseconds. The
// buffers are the model's, kept from one sort to the next.
void OrderByKeys(std::vector<SortItem>& items, std::vector<SortItem>& spare, std::vector<uint32_t>& order)
{
    spare.resize(items.size());
    std::vector<std::size_t> counts(std::size_t{1} << 16);
    // Starts with the lowest sixteen bits. Each pass keeps the order of items whose digit is
    // equal, and that is what carries the result of the lower digits through to the end.
    for (int shift = 0; shift < 64; shift += 16) {
        std::fill(counts.begin(), counts.end(), 0);
        for (const SortItem& item : items)
            ++counts[(item.key >> shift) & 0xFFFF];
        // A digit all keys share orders nothing.
        if (!items.empty() && counts[(items.front().key >> shift) & 0xFFFF] == items.size())
            continue;
        // Turns each count into the first slot of its digit: counts of 2, 0, 3 become 0, 2, 2.
        std::size_t next = 0;
        for (std::size_t& c : counts)
            next += std::exchange(c, next);
        // Must run forwards: items of the same digit then take rising slots and stay in their
        // order.
        for (const SortItem& item : items)
            spare[counts[(item.key >> shift) & 0xFFFF]++] = item;
        // The latest order is in items after every pass, skipped ones included, so the number of
        // passes done does not matter.
        items.swap(spare);
    }
    order.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        order[i] = items[i].row;
}

}  // namespace

// The place index exists from the start, over no places, so Text can use it before SetPlaces was
// ever called.
TripTableModel::TripTableModel(const Catalogue& catalogue, QLocale locale, QObject* parent)
    : QAbstractTableModel(parent), catalogue_(catalogue), locale_(std::move(locale)),
      placeIndex_(std::make_unique<PlaceIndex>(places_))
{
}

// Notes and marks belong to the trip numbers of the old journal and are dropped; the sort column
// and the filter stay and are applied to the new rows. Rows made beforehand are taken only when
// there is one per trip, otherwise they are made here. Without a journal or checks the table is
// empty.
void TripTableModel::SetJournal(std::shared_ptr<const Journal> journal, std::shared_ptr<const RepairPreview> checks,
                                std::vector<TripRow> rows)
{
    beginResetModel();
    journal_ = std::move(journal);
    checks_ = std::move(checks);
    marks_ = PreviewMarks::Hidden;
    archiveMarks_.clear();
    notes_ = TripNotes();
    if (!journal_ || !checks_)
        rows_.clear();
    else if (rows.size() == journal_->TripCount() && !rows.empty())
        rows_ = std::move(rows);
    else
        rows_ = MakeTripRows(*journal_, *checks_);
    // Needed even when there are no rows: it empties order_, whose old indexes Refilter would
    // otherwise look up in rows_.
    Resort();
    Refilter();
    endResetModel();
}

// Replaces the verdicts in the rows already made. A null result is ignored and the earlier checks
// stay.
void TripTableModel::SetChecks(std::shared_ptr<const RepairPreview> checks)
{
    if (!journal_ || !checks)
        return;
    checks_ = std::move(checks);
    for (TripRow& row : rows_)
        row.verdict = VerdictOf(*journal_, row.trip, *checks_);
    if (filter_.findings == FindingsFilter::OnlyWithFindings || sortColumn_ == Check) {
        // Which rows are shown, or their order, may change.
        beginResetModel();
        // Only the Check column sorts by verdict; under any other column order_ still holds and
        // the filter alone runs again.
        if (sortColumn_ == Check)
            Resort();
        Refilter();
        endResetModel();
    } else if (!shown_.empty()) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
    }
}

void TripTableModel::SetMarks(PreviewMarks marks)
{
    marks_ = marks;
    // Marks show only as background, so views are told of that role alone.
    if (!shown_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::BackgroundRole});
}

// The marks affect text, tooltip and background, hence no list of roles. They are no part of the
// Check column's sort key, so the order stands.
void TripTableModel::SetArchiveMarks(std::vector<TripArchiveMark> marks)
{
    archiveMarks_ = std::move(marks);
    if (!shown_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

// Tells the columns kept in the archive from the computed ones: sorting, editing, alignment and
// the lookup of texts all ask here.
std::optional<NoteField> TripTableModel::NoteFieldOf(int column)
{
    switch (FieldAt(column)) {
    case TripField::Class: return NoteField::Class;
    case TripField::Purpose: return NoteField::Purpose;
    case TripField::Contact: return NoteField::Contact;
    case TripField::Driver: return NoteField::Driver;
    case TripField::Note: return NoteField::Note;
    default: return std::nullopt;
    }
}

void TripTableModel::SetNotes(TripNotes notes)
{
    // Neither sorts nor filters: the rows keep their places, and new notes count for order and
    // filter when those next run.
    notes_ = std::move(notes);
    if (!shown_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

// Pairs trips with values by position and stops at the shorter list. The rows stay where they are,
// so a trip being edited does not jump away under the user.
void TripTableModel::SetNoteValues(const std::vector<uint32_t>& trips, NoteField field,
                                   const std::vector<NoteValue>& values)
{
    for (std::size_t i = 0; i < trips.size() && i < values.size(); ++i)
        notes_.SetValue(trips[i], field, values[i]);
    // One signal for the column: the view repaints the rows it shows.
    const auto column = static_cast<int>(
        std::find_if(kNoteColumns.begin(), kNoteColumns.end(), [&](int c) { return NoteFieldOf(c) == field; }) -
        kNoteColumns.begin());
    if (!shown_.empty() && column < static_cast<int>(kNoteColumns.size()))
        emit dataChanged(index(0, kNoteColumns[static_cast<std::size_t>(column)]),
                         index(rowCount() - 1, kNoteColumns[static_cast<std::size_t>(column)]));
}

void TripTableModel::SetPlaces(std::vector<Place> places)
{
    // The index is built over places_, so it goes before the list is replaced and is made anew
    // afterwards.
    placeIndex_.reset();
    places_ = std::move(places);
    placeIndex_ = std::make_unique<PlaceIndex>(places_);
    // Each place's place among them by name, for sorting the ends.
    std::vector<uint32_t> order(places_.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return QString::localeAwareCompare(places_[a].name, places_[b].name) < 0;
    });
    placeRanks_.assign(places_.size(), 0);
    // From the place's index to its position by name: places named B, C, A get the ranks 1, 2, 0.
    for (std::size_t r = 0; r < order.size(); ++r)
        placeRanks_[order[r]] = static_cast<uint32_t>(r);
    if (!shown_.empty())
        emit dataChanged(index(0, From), index(rowCount() - 1, To));
}

// A trip outside the archive fails whatever the filter says, even AllTrips; Refilter therefore
// asks only when a class filter is set.
bool TripTableModel::PassesClassFilter(uint32_t trip) const
{
    const TripNote* note = notes_.Of(trip);
    if (!note || note->archiveId == 0)
        return false;
    switch (filter_.classes) {
    case ClassFilter::AllTrips: return true;
    // Slot 0 is the purpose, and number 0 is the empty text, so no string is compared.
    case ClassFilter::WithoutPurpose: return note->text[0] == 0;
    case ClassFilter::Business: return note->tripClass == TripClass::Business;
    case ClassFilter::Private: return note->tripClass == TripClass::Private;
    case ClassFilter::Unset: return note->tripClass == TripClass::Unset;
    }
    return false;
}

// A named place sorts by its name's place among the places; a position
// without a place after every place, by latitude, then longitude; no fix first.
double TripTableModel::EndpointKey(uint32_t trip, bool end) const
{
    const std::optional<GeoPoint> point = journal_ ? TripEndpoint(*journal_, trip, end) : std::nullopt;
    if (!point)
        return -std::numeric_limits<double>::infinity();
    if (placeIndex_)
        if (const std::optional<std::size_t> place = placeIndex_->PlaceAt(*point))
            return placeRanks_[*place];
    // Whole units of 1e-5 degrees (the text's five decimals), exact in a double.
    const double lat = std::round((point->latitude + 90) * 1e5), lon = std::round((point->longitude + 180) * 1e5);
    // Longitude makes at most 3.6e7 units, less than the 4e7 one unit of latitude weighs, so it
    // never spills into the next latitude. At 50 north, 10 east the key is 1.4e7 * 4e7 + 1.9e7
    // plus the number of places. The largest, about 7.2e14, is far below 2^53, where doubles stop
    // holding every whole number.
    return static_cast<double>(places_.size()) + lat * 4e7 + lon;
}

// Only for the note columns, From and To: for others there is no field to look at below. Trips
// outside the archive get the lowest key in a note column.
void TripTableModel::SortKeys(int column, std::vector<double>& keys) const
{
    keys.resize(rows_.size());
    const std::optional<NoteField> field = NoteFieldOf(column);
    std::vector<uint32_t> ranks;
    // Ranks are worked out once per sort, so each trip costs a lookup instead of a comparison of
    // texts.
    if (field && *field != NoteField::Class)
        ranks = notes_.Ranks(*field);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const uint32_t trip = rows_[i].trip;
        if (column == From || column == To) {
            keys[i] = EndpointKey(trip, column == To);
            continue;
        }
        const TripNote* note = notes_.Of(trip);
        if (!note || note->archiveId == 0)
            keys[i] = -std::numeric_limits<double>::infinity();
        else if (*field == NoteField::Class)
            keys[i] = static_cast<double>(note->tripClass);
        else
            keys[i] = ranks[note->text[static_cast<std::size_t>(*field) - 1]];
    }
}

void TripTableModel::SetFilter(const TripFilter& filter)
{
    beginResetModel();
    filter_ = filter;
    // The order is unaffected by a filter, so order_ is used as it stands.
    Refilter();
    endResetModel();
}

// Every row in the order of the last sort; descending keeps rows of equal
// values in log order, as ascending does.
void TripTableModel::Resort()
{
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    sortItems_.resize(rows_.size());
    // The archive's and the places' columns need more than the row: their
    // keys first, in one pass.
    if (NoteFieldOf(sortColumn_) || sortColumn_ == From || sortColumn_ == To) {
        std::vector<double> keys;
        SortKeys(sortColumn_, keys);
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const uint64_t key = OrderedBits(keys[i]);
            // Flipping the key's bits reverses the order of different keys but leaves equal ones
            // equal, so the stable sort keeps them in row order. Reversing the finished list would
            // turn them round as well. Missing values, lowest when ascending, thus come last when
            // descending.
            sortItems_[i] = {descending ? ~key : key, static_cast<uint32_t>(i)};
        }
        OrderByKeys(sortItems_, sortSpare_, order_);
        return;
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const uint64_t key = OrderedBits(SortKey(rows_[i], sortColumn_));
        sortItems_[i] = {descending ? ~key : key, static_cast<uint32_t>(i)};
    }
    OrderByKeys(sortItems_, sortSpare_, order_);
}

// The rows that pass the filter, in the sorted order: no sorting here.
void TripTableModel::Refilter()
{
    // Holds indexes into rows_, not trip numbers.
    shown_.clear();
    shown_.reserve(order_.size());
    for (const uint32_t i : order_) {
        const TripRow& row = rows_[i];
        if (filter_.findings == FindingsFilter::OnlyWithFindings && row.verdict == TripVerdict::Kept)
            continue;
        if (filter_.classes != ClassFilter::AllTrips && !PassesClassFilter(row.trip))
            continue;
        if (filter_.dates.Contains(row.start))
            shown_.push_back(i);
    }
}

std::optional<int> TripTableModel::RowOfTrip(uint32_t trip) const
{
    // Searches the shown rows one by one; a trip the filter hides has no row.
    for (std::size_t row = 0; row < shown_.size(); ++row)
        if (rows_[shown_[row]].trip == trip)
            return static_cast<int>(row);
    return std::nullopt;
}

int TripTableModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

Qt::ItemFlags TripTableModel::flags(const QModelIndex& index) const
{
    // Asked for every cell a selection or a paint looks at: the column first.
    static_assert(Purpose == Class + 1 && Contact == Class + 2 && Driver == Class + 3 && Note == Class + 4);
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // The range test stands for the five note columns only while they follow one another, which
    // the assertion above holds. A trip outside the archive has no note to edit.
    if (index.column() >= Class && index.column() <= Note && index.isValid() && index.row() < rowCount() &&
        notes_.InArchive(RowAt(index.row()).trip))
        flags |= Qt::ItemIsEditable;
    return flags;
}

int TripTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString TripTableModel::Text(const TripRow& row, int column) const
{
    const auto number = [&](float value, int decimals) {
        // A missing figure is a NaN in the row and shows as an empty cell.
        return std::isnan(value) ? QString() : locale_.toString(double{value}, 'f', decimals);
    };
    switch (FieldAt(column)) {
    // Trips count from 0 in the journal and from 1 on the screen.
    case TripField::Number: return QString::number(row.trip + 1);
    case TripField::Date:
        return row.start ? locale_.toString(LocalOf(*row.start).date(), QLocale::ShortFormat) : QString();
    case TripField::Start: return row.start ? LocalOf(*row.start).time().toString(QStringLiteral("HH:mm:ss")) : QString();
    case TripField::End: return row.end ? LocalOf(*row.end).time().toString(QStringLiteral("HH:mm:ss")) : QString();
    // A negative duration stands for none and leaves the cell empty.
    case TripField::Duration: return row.durationSeconds >= 0 ? lumvik::Duration(catalogue_, row.durationSeconds) : QString();
    case TripField::Distance: return number(row.distanceKm, 2);
    case TripField::Straight: return number(row.straightKm, 2);
    case TripField::Average: return number(row.averageKmh, 1);
    case TripField::Points: return QString::number(row.points);
    case TripField::Check: {
        const TripArchiveMark* mark = ArchiveMarkOf(row.trip);
        // The unit no longer holds it: no repair can touch it.
        QString text = mark && mark->onlyInArchive ? catalogue_.Text(Msg::JournalOnlyInArchive)
                                                   : VerdictText(catalogue_, row.verdict, row.finding);
        // Wraps the text chosen above instead of replacing it, so the verdict or the archive
        // remark stays readable.
        if (mark && !mark->changedAfterSeal.isEmpty())
            text = catalogue_.Text(Msg::JournalChangedAfterSeal).arg(text);
        return text;
    }
    case TripField::From:
    case TripField::To: {
        if (!journal_)
            return {};
        return EndpointText(*placeIndex_, TripEndpoint(*journal_, row.trip, FieldAt(column) == TripField::To));
    }
    case TripField::Class:
        return notes_.InArchive(row.trip) ? TripClassText(catalogue_, notes_.Of(row.trip)->tripClass) : QString();
    case TripField::Purpose:
    case TripField::Contact:
    case TripField::Driver:
    case TripField::Note: return notes_.Text(row.trip, *NoteFieldOf(column));
    default: return {};
    }
}

QVariant TripTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    const TripRow& row = RowAt(index.row());
    switch (role) {
    case Qt::DisplayRole: return Text(row, index.column());
    case Qt::EditRole: {
        // The editor's start: the class as its number, the others as text.
        const std::optional<NoteField> field = NoteFieldOf(index.column());
        if (!field)
            return Text(row, index.column());
        if (*field == NoteField::Class)
            return static_cast<int>(notes_.Value(row.trip, NoteField::Class).tripClass);
        return notes_.Text(row.trip, *field);
    }
    case Qt::TextAlignmentRole:
        // Words and dates from the left, figures from the right.
        return FieldAt(index.column()) == TripField::Check || FieldAt(index.column()) == TripField::Date ||
                       FieldAt(index.column()) == TripField::From || FieldAt(index.column()) == TripField::To ||
                       NoteFieldOf(index.column())
                   ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        // Does not look at the column: the hint appears over the whole row.
        if (const TripArchiveMark* mark = ArchiveMarkOf(row.trip); mark && !mark->changedAfterSeal.isEmpty())
            return mark->changedAfterSeal;
        return {};
    case Qt::BackgroundRole:
        // Asked before the preview marks, so this colour shows even while they are hidden and wins
        // over a verdict's.
        if (const TripArchiveMark* mark = ArchiveMarkOf(row.trip); mark && mark->onlyInArchive)
            return QColor(0xd6, 0xe6, 0xf5);
        if (marks_ == PreviewMarks::Hidden || row.verdict == TripVerdict::Kept)
            return {};
        // One colour for a trip that would be dropped, another for every other verdict than Kept,
        // which has left above.
        return row.verdict == TripVerdict::TripDropped ? QColor(0xf4, 0xc7, 0xc3) : QColor(0xfc, 0xe8, 0xb2);
    case kSortRole:
        // SortKey knows nothing of these columns and would answer with the trip's number, so the
        // shown text is given instead. The model's own sort does not use this role.
        if (NoteFieldOf(index.column()) || index.column() == From || index.column() == To)
            return Text(row, index.column());
        return SortKey(row, index.column());
    case kTripRole: return row.trip;
    case kVerdictRole: return static_cast<int>(row.verdict);
    default: return {};
    }
}

QVariant TripTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= ColumnCount)
        return {};
    // Sections and columns share one list of fields, so a header stands over the values FieldAt
    // picks for it.
    return catalogue_.Text(TripFieldsIn(TripFieldUse::Table)[static_cast<std::size_t>(section)].header);
}

// Announced as a change of layout, not a reset, so that views keep selection and current cell. The
// old positions must be turned into row indexes before Resort and Refilter rewrite shown_.
void TripTableModel::sort(int column, Qt::SortOrder order)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The selection follows its trips to their new rows.
    const QModelIndexList before = persistentIndexList();
    std::vector<uint32_t> trips;
    trips.reserve(static_cast<std::size_t>(before.size()));
    // Keeps indexes into rows_, which sorting leaves in place, not trip numbers.
    for (const QModelIndex& index : before)
        trips.push_back(shown_[static_cast<std::size_t>(index.row())]);
    sortColumn_ = column;
    sortOrder_ = order;
    Resort();
    Refilter();
    // -1 marks rows that are not shown: the filter runs again here and may leave out a row whose
    // notes have changed since. Its index below then becomes invalid.
    std::vector<int> rowOf(rows_.size(), -1);
    for (std::size_t i = 0; i < shown_.size(); ++i)
        rowOf[shown_[i]] = static_cast<int>(i);
    QModelIndexList after;
    after.reserve(before.size());
    // With shown_ going from 0, 1, 2 to 2, 0, 1, a cell selected in row 0 moves to row 1.
    for (qsizetype j = 0; j < before.size(); ++j)
        after.push_back(index(rowOf[trips[static_cast<std::size_t>(j)]], before[j].column()));
    // Both lists must match position by position, and the change belongs between the two layout
    // signals.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace lumvik
