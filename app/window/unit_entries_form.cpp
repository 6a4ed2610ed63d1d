/*
 * Builds the common frame of a dialog that lists a unit's logbook entries, and reads that logbook.
 * A derived dialog makes its fields and Save button, calls Arrange once, and only then may use Say
 * or ReadBookAgain, since both write to widgets that Arrange creates.
 */
#include "app/window/unit_entries_form.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumvik {

UnitEntriesForm::UnitEntriesForm(LogbookAccess access, QWidget* parent) : QDialog(parent), access_(std::move(access)) {}

void UnitEntriesForm::Arrange(QFormLayout* form, QPushButton* save, std::initializer_list<QWidget*> fields,
                              const QString& listName, const QStringList& columns, const QString& statusName)
{
    save->setDefault(true);
    list_ = new QTableWidget(0, static_cast<int>(columns.size()), this);
    list_->setObjectName(listName);
    list_->setHorizontalHeaderLabels(columns);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 8);
    list_->horizontalHeader()->setStretchLastSection(true);
    status_ = new QLabel(this);
    status_->setObjectName(statusName);
    status_->setWordWrap(true);

    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    close->button(QDialogButtonBox::Close)->setText(access_.Text(Msg::LogbookClose));
    // Dialog buttons take over as default when focused; switching that off keeps Return from
    // landing on Close in place of Save.
    close->button(QDialogButtonBox::Close)->setAutoDefault(false);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* saveRow = new QHBoxLayout;
    saveRow->addStretch(1);
    saveRow->addWidget(save);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(saveRow);
    layout->addWidget(status_);
    layout->addWidget(list_, 1);
    layout->addWidget(close);

    const bool unitChosen = access_.unit.has_value();
    for (QWidget* w : fields)
        w->setEnabled(unitChosen);
    save->setEnabled(unitChosen);
    // ReadBookAgain returns without a word when no unit is chosen, so this line stays up after the
    // derived dialog's first read.
    if (!unitChosen)
        Say(access_.Text(Msg::LogbookNoUnitChosen), true);
}

// An empty style sheet takes the red of an earlier problem away again.
void UnitEntriesForm::Say(const QString& text, bool problem)
{
    status_->setStyleSheet(problem ? QStringLiteral("color: #b00020") : QString());
    status_->setText(text);
}

std::optional<Logbook> UnitEntriesForm::ReadBookAgain()
{
    // Emptied before reading, so a failed read leaves no old entries on show. The headers stay.
    list_->setRowCount(0);
    if (!access_.unit)
        return std::nullopt;
    std::string error;
    Logbook book;
    std::optional<JournalArchive> archive = access_.Open(error);
    // The logbook is read only if the archive opened; either failure ends in the same line, with
    // line breaks in the reason turned into spaces.
    if (!archive || !ReadLogbook(*archive, access_.unit, book, error)) {
        Say(access_.Text(Msg::JournalArchiveProblem).arg(QString::fromStdString(error).simplified()), true);
        return std::nullopt;
    }
    return book;
}

}  // namespace lumvik
