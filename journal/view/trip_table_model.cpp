#include "journal/view/trip_table_model.h"

#include <QColor>
#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>

namespace lumvik {

namespace {

// The local date and time of an instant, as its offset gives it.
QDateTime LocalOf(const JournalTime& t)
{
    return QDateTime::fromSecsSinceEpoch(t.utcSeconds + t.offsetSeconds, Qt::UTC);
}

QString Duration(int64_t seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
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
    rows_ = journal_ && checks_ ? MakeTripRows(*journal_, *checks_) : std::vector<TripRow>{};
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

void TripTableModel::SetFilter(const TripFilter& filter)
{
    beginResetModel();
    filter_ = filter;
    Refilter();
    endResetModel();
}

void TripTableModel::Refilter()
{
    shown_.clear();
    shown_.reserve(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const TripRow& row = rows_[i];
        if (filter_.findings == FindingsFilter::OnlyWithFindings && row.verdict == TripVerdict::Kept)
            continue;
        if (filter_.dates.Contains(row.start))
            shown_.push_back(static_cast<uint32_t>(i));
    }
    // The filter keeps the last sort.
    const int column = sortColumn_;
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    std::stable_sort(shown_.begin(), shown_.end(), [&](uint32_t a, uint32_t b) {
        const double ka = SortKey(rows_[a], column), kb = SortKey(rows_[b], column);
        return descending ? kb < ka : ka < kb;
    });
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
    case TripField::Duration: return row.durationSeconds >= 0 ? lumvik::Duration(row.durationSeconds) : QString();
    case TripField::Distance: return number(row.distanceKm, 2);
    case TripField::Straight: return number(row.straightKm, 2);
    case TripField::Average: return number(row.averageKmh, 1);
    case TripField::Points: return QString::number(row.points);
    case TripField::Check: return VerdictText(catalogue_, row.verdict, row.finding);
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
    case Qt::BackgroundRole:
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
    emit layoutAboutToBeChanged();
    // The selection follows its trips to their new rows.
    const QModelIndexList before = persistentIndexList();
    std::vector<uint32_t> trips;
    trips.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before)
        trips.push_back(shown_[static_cast<std::size_t>(index.row())]);
    sortColumn_ = column;
    sortOrder_ = order;
    Refilter();
    std::vector<int> rowOf(rows_.size(), -1);
    for (std::size_t i = 0; i < shown_.size(); ++i)
        rowOf[shown_[i]] = static_cast<int>(i);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype j = 0; j < before.size(); ++j)
        after.push_back(index(rowOf[trips[static_cast<std::size_t>(j)]], before[j].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

}  // namespace lumvik
