/*
 * Builds a row with two date fields, the quick ranges and a problem line, and adds it to a file
 * dialog's grid. The row is a child of the dialog and is deleted with it.
 */
#include "app/window/window_export_range.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumvik {

// The dialog must already have its grid layout; with another layout the cast below yields null and
// the row is not placed. A grid of four rows gets it as row 4, across all columns.
ExportRangeFields::ExportRangeFields(QFileDialog& dialog, const Catalogue& catalogue, const QLocale& locale,
                                     const DateRange& journalDays)
{
    auto* row = new QWidget(&dialog);
    row->setObjectName(QStringLiteral("exportRange"));
    fields_ = new DateFields(catalogue, locale, row);
    fields_->from()->setObjectName(QStringLiteral("exportFromDate"));
    fields_->to()->setObjectName(QStringLiteral("exportToDate"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(catalogue.Text(Msg::ExportOnlyTripsStartingFrom), row));
    line->addWidget(fields_->from());
    line->addWidget(new QLabel(catalogue.Text(Msg::ExportRangeTo), row));
    line->addWidget(fields_->to());
    line->addWidget(fields_->quickRanges());
    // Takes the spare width, so the fields stay together at the leading edge.
    line->addStretch();
    column->addLayout(line);
    column->addWidget(fields_->problem());
    fields_->SetRange(journalDays);

    // The dialog that draws itself lays its fields out in a grid: one row
    // more under them.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(row, grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace lumvik
