#include "journal/view/trip_table_model.h"

#include <QColor>
#include <QDateTime>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace lumvik {

namespace {

// The local date and time of an instant, as its offset gives it.
QDateTime LocalOf(const JournalTime& t)
{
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
        const int64_t minutes = seconds % kDaySeconds / 60;
        return catalogue.Text(Msg::JournalDurationDays)
            .arg(QString::number(seconds / kDaySeconds), TwoDigits(minutes / 60) + QLatin1Char(':') + TwoDigits(minutes % 60));
    }
    return QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(TwoDigits(seconds / 60 % 60), TwoDigits(seconds % 60));
}

// Sort key of a value that may be missing: missing values sort first.
double Key(float value)
{
    return std::isnan(value) ? -std::numeric_limits<double>::infinity() : double{value};
}

double Key(const std::optional<JournalTime>& t)
{
    return t ? static_cast<double>(t->utcSeconds) : -std::numeric_limits<double>::infinity();
}

TripField FieldAt(int column)
{
    const std::span<const TripFieldInfo> fields = TripFieldsIn(TripFieldUse::Table);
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
    for (int shift = 0; shift < 64; shift += 16) {
        std::fill(counts.begin(), counts.end(), 0);
        for (const SortItem& item : items)
            ++counts[(item.key >> shift) & 0xFFFF];
        // A digit all keys share orders nothing.
        if (!items.empty() && counts[(items.front().key >> shift) & 0xFFFF] == items.size())
            continue;
        std::size_t next = 0;
        for (std::size_t& c : counts)
            next += std::exchange(c, next);
        for (const SortItem& item : items)
            spare[counts[(item.key >> shift) & 0xFFFF]++] = item;
        items.swap(spare);
    }
    order.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        order[i] = items[i].row;
}

}  // namespace

TripTableModel::TripTableModel(const Catalogue& catalogue, QLocale locale, QObject* parent)
    : QAbstractTableModel(parent), catalogue_(catalogue), locale_(std::move(locale))
{
}

void TripTableModel::SetJournal(std::shared_ptr<const Journal> journal, std::shared_ptr<const RepairPreview> checks)
{
    beginResetModel();
    journal_ = std::move(journal);
    checks_ = std::move(checks);
    marks_ = PreviewMarks::Hidden;
    archiveMarks_.clear();
    rows_ = journal_ && checks_ ? MakeTripRows(*journal_, *checks_) : std::vector<TripRow>{};
    Resort();
    Refilter();
    endResetModel();
}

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
    if (!shown_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::BackgroundRole});
}

void TripTableModel::SetArchiveMarks(std::vector<TripArchiveMark> marks)
{
    archiveMarks_ = std::move(marks);
    if (!shown_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

void TripTableModel::SetFilter(const TripFilter& filter)
{
    beginResetModel();
    filter_ = filter;
    Refilter();
    endResetModel();
}

// Every row in the order of the last sort; descending keeps rows of equal
// values in log order, as ascending does.
void TripTableModel::Resort()
{
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    sortItems_.resize(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const uint64_t key = OrderedBits(SortKey(rows_[i], sortColumn_));
        sortItems_[i] = {descending ? ~key : key, static_cast<uint32_t>(i)};
    }
    OrderByKeys(sortItems_, sortSpare_, order_);
}

// The rows that pass the filter, in the sorted order: no sorting here.
void TripTableModel::Refilter()
{
    shown_.clear();
    shown_.reserve(order_.size());
    for (const uint32_t i : order_) {
        const TripRow& row = rows_[i];
        if (filter_.findings == FindingsFilter::OnlyWithFindings && row.verdict == TripVerdict::Kept)
            continue;
        if (filter_.dates.Contains(row.start))
            shown_.push_back(i);
    }
}

std::optional<int> TripTableModel::RowOfTrip(uint32_t trip) const
{
    for (std::size_t row = 0; row < shown_.size(); ++row)
        if (rows_[shown_[row]].trip == trip)
            return static_cast<int>(row);
    return std::nullopt;
}

int TripTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int TripTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString TripTableModel::Text(const TripRow& row, int column) const
{
    const auto number = [&](float value, int decimals) {
        return std::isnan(value) ? QString() : locale_.toString(double{value}, 'f', decimals);
    };
    switch (FieldAt(column)) {
    case TripField::Number: return QString::number(row.trip + 1);
    case TripField::Date:
        return row.start ? locale_.toString(LocalOf(*row.start).date(), QLocale::ShortFormat) : QString();
    case TripField::Start: return row.start ? LocalOf(*row.start).time().toString(QStringLiteral("HH:mm:ss")) : QString();
    case TripField::End: return row.end ? LocalOf(*row.end).time().toString(QStringLiteral("HH:mm:ss")) : QString();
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
        if (mark && !mark->changedAfterSeal.isEmpty())
            text = catalogue_.Text(Msg::JournalChangedAfterSeal).arg(text);
        return text;
    }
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
    case Qt::TextAlignmentRole:
        // Words and dates from the left, figures from the right.
        return FieldAt(index.column()) == TripField::Check || FieldAt(index.column()) == TripField::Date
                   ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        if (const TripArchiveMark* mark = ArchiveMarkOf(row.trip); mark && !mark->changedAfterSeal.isEmpty())
            return mark->changedAfterSeal;
        return {};
    case Qt::BackgroundRole:
        if (const TripArchiveMark* mark = ArchiveMarkOf(row.trip); mark && mark->onlyInArchive)
            return QColor(0xd6, 0xe6, 0xf5);
        if (marks_ == PreviewMarks::Hidden || row.verdict == TripVerdict::Kept)
            return {};
        return row.verdict == TripVerdict::TripDropped ? QColor(0xf4, 0xc7, 0xc3) : QColor(0xfc, 0xe8, 0xb2);
    case kSortRole: return SortKey(row, index.column());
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
    return catalogue_.Text(TripFieldsIn(TripFieldUse::Table)[static_cast<std::size_t>(section)].header);
}

void TripTableModel::sort(int column, Qt::SortOrder order)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The selection follows its trips to their new rows.
    const QModelIndexList before = persistentIndexList();
    std::vector<uint32_t> trips;
    trips.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before)
        trips.push_back(shown_[static_cast<std::size_t>(index.row())]);
    sortColumn_ = column;
    sortOrder_ = order;
    Resort();
    Refilter();
    std::vector<int> rowOf(rows_.size(), -1);
    for (std::size_t i = 0; i < shown_.size(); ++i)
        rowOf[shown_[i]] = static_cast<int>(i);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype j = 0; j < before.size(); ++j)
        after.push_back(index(rowOf[trips[static_cast<std::size_t>(j)]], before[j].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace lumvik
