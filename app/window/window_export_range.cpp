#include "app/window/window_export_range.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <utility>

namespace lumvik {

namespace {

QDateEdit* DateField(QWidget* parent, const QString& name)
{
    auto* field = new QDateEdit(QDate::currentDate(), parent);
    field->setObjectName(name);
    field->setCalendarPopup(true);
    field->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    field->setEnabled(false);
    return field;
}

LocalDay DayOf(const QDateEdit* field)
{
    const QDate d = field->date();
    return MakeLocalDay(d.year(), d.month(), d.day()).value_or(0);
}

}  // namespace

ExportRangeFields::ExportRangeFields(QFileDialog& dialog, const Catalogue& catalogue)
{
    auto* row = new QWidget(&dialog);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    box_ = new QCheckBox(catalogue.Text(Msg::ExportOnlyTripsStartingFrom), row);
    box_->setObjectName(QStringLiteral("exportRangeBox"));
    from_ = DateField(row, QStringLiteral("exportFromDate"));
    to_ = DateField(row, QStringLiteral("exportToDate"));
    layout->addWidget(box_);
    layout->addWidget(from_);
    layout->addWidget(new QLabel(catalogue.Text(Msg::ExportRangeTo), row));
    layout->addWidget(to_);
    layout->addStretch();
    QObject::connect(box_, &QCheckBox::toggled, from_, &QWidget::setEnabled);
    QObject::connect(box_, &QCheckBox::toggled, to_, &QWidget::setEnabled);

    // The dialog that draws itself lays its fields out in a grid: one row
    // more under them.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(row, grid->rowCount(), 0, 1, grid->columnCount());
}

DateRange ExportRangeFields::Range() const
{
    if (!box_->isChecked())
        return {};
    LocalDay from = DayOf(from_);
    LocalDay to = DayOf(to_);
    if (from > to)
        std::swap(from, to);
    return {from, to};
}

}  // namespace lumvik
