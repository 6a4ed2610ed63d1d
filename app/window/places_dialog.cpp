/*
 * Lists the archive's named places in a read-only table and lets the user change or remove the
 * selected one. Reload copies the places into places_ and fills the table in the same order, so a
 * table row is also an index into places_, which EditRow and RemoveRow rely on. After a saved edit
 * or a removal, Reload runs first and Changed is emitted after it, so listeners find the list up
 * to date. The archive is opened through access_ for each read or removal, and what goes wrong is
 * told in the status label.
 */
#include "app/window/places_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/window/place_dialog.h"
#include "journal/logbook/logbook_texts.h"

namespace lumvik {

// The parameter is moved from here, so the body reads access_ instead.
PlacesDialog::PlacesDialog(LogbookAccess access, QWidget* parent) : QDialog(parent), access_(std::move(access))
{
    setObjectName(QStringLiteral("placesDialog"));
    setWindowTitle(access_.Text(Msg::PlacesTitle));
    resize(760, 360);

    list_ = new QTableWidget(0, 6, this);
    list_->setObjectName(QStringLiteral("placesList"));
    list_->setHorizontalHeaderLabels({access_.Text(Msg::PlacesColumnName), access_.Text(Msg::PlacesColumnPosition),
                                      access_.Text(Msg::PlacesColumnRadius), access_.Text(Msg::PlacesColumnAddress),
                                      access_.Text(Msg::PlacesColumnClass), access_.Text(Msg::PlacesColumnPurpose)});
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 8);
    list_->horizontalHeader()->setStretchLastSection(true);
    connect(list_, &QTableWidget::itemSelectionChanged, this, &PlacesDialog::UpdateButtons);
    connect(list_, &QTableWidget::cellDoubleClicked, this, [this](int row) { EditRow(row); });

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("placesStatus"));
    status_->setWordWrap(true);

    edit_ = new QPushButton(access_.Text(Msg::PlacesEdit), this);
    edit_->setObjectName(QStringLiteral("editPlaceButton"));
    connect(edit_, &QPushButton::clicked, this, [this] { EditRow(CurrentRow()); });
    remove_ = new QPushButton(access_.Text(Msg::PlacesRemove), this);
    remove_->setObjectName(QStringLiteral("removePlaceButton"));
    connect(remove_, &QPushButton::clicked, this, [this] { RemoveRow(CurrentRow()); });
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    close->button(QDialogButtonBox::Close)->setText(access_.Text(Msg::LogbookClose));
    // The Close button has the reject role, so its click arrives as rejected.
    connect(close, &QDialogButtonBox::rejected, this, &PlacesDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(edit_);
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addWidget(status_);
    layout->addLayout(buttons);
    // This comes last because Reload writes to the table, the status label and, through
    // UpdateButtons, both buttons, which must all exist by then.
    Reload();
}

void PlacesDialog::Reload()
{
    std::string error;
    std::optional<JournalArchive> archive = access_.Open(error);
    // If the archive does not open, the list becomes empty rather than keeping rows that may no
    // longer hold.
    places_ = archive ? archive->Places(error) : std::vector<Place>{};
    const QLocale& l = access_.locale;
    list_->setRowCount(static_cast<int>(places_.size()));
    for (int row = 0; row < list_->rowCount(); ++row) {
        const Place& p = places_[static_cast<std::size_t>(row)];
        // The cells follow the order of the header labels. Five decimals of a degree are about a
        // metre of latitude: 59.9139 shows as 59.91390° where the locale uses a point.
        const QStringList cells{p.name,
                                l.toString(p.position.latitude, 'f', 5) + QStringLiteral("°, ") +
                                    l.toString(p.position.longitude, 'f', 5) + QStringLiteral("°"),
                                l.toString(p.radiusMetres, 'f', 0) + QStringLiteral(" m"), p.address,
                                TripClassText(*access_.catalogue, p.tripClass), p.purpose};
        for (int column = 0; column < cells.size(); ++column)
            list_->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    list_->resizeColumnsToContents();
    // An error goes before the hint, so an archive that could not be read is not presented as one
    // without places.
    if (!error.empty())
        status_->setText(access_.Text(Msg::JournalArchiveProblem).arg(QString::fromStdString(error).simplified()));
    else
        status_->setText(places_.empty() ? access_.Text(Msg::PlacesEmptyHint) : QString());
    UpdateButtons();
}

int PlacesDialog::CurrentRow() const
{
    // Single selection of whole rows puts all picked cells in one row, so the first tells it.
    // Without a selection the result is -1, which EditRow and RemoveRow turn away.
    const QList<QTableWidgetItem*> picked = list_->selectedItems();
    return picked.isEmpty() ? -1 : picked.front()->row();
}

void PlacesDialog::UpdateButtons()
{
    const bool one = CurrentRow() >= 0;
    edit_->setEnabled(one);
    remove_->setEnabled(one);
}

PlaceDialog* PlacesDialog::EditRow(int row)
{
    if (row < 0 || row >= static_cast<int>(places_.size()))
        return nullptr;
    const Place& place = places_[static_cast<std::size_t>(row)];
    auto* dialog = new PlaceDialog(access_, place, place.name, this);
    // The dialog deletes itself on closing and open() returns at once, so a caller may use the
    // returned pointer only while the dialog is open.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &PlaceDialog::Saved, this, [this] {
        Reload();
        emit Changed();
    });
    dialog->open();
    return dialog;
}

bool PlacesDialog::Ask(const QString& question)
{
    // A confirm function in access_ answers in place of the message box. In the box, No is the
    // default, so a hasty Enter keeps the place.
    if (access_.confirm)
        return access_.confirm(question);
    return QMessageBox::question(this, access_.Text(Msg::PlacesTitle), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void PlacesDialog::RemoveRow(int row)
{
    if (row < 0 || row >= static_cast<int>(places_.size()))
        return;
    // A copy, because Reload replaces places_ while the name is still needed for the message.
    const QString name = places_[static_cast<std::size_t>(row)].name;
    if (!Ask(access_.Text(Msg::PlacesRemoveQuestion).arg(name)))
        return;
    std::string error;
    std::optional<JournalArchive> archive = access_.Open(error);
    if (!archive || !archive->RemovePlace(name, error)) {
        // On failure the list stays as it is and Changed is not emitted.
        status_->setText(access_.Text(Msg::LogbookSaveFailed).arg(QString::fromStdString(error).simplified()));
        return;
    }
    Reload();
    // Set after Reload, which writes the status label itself and would wipe this message.
    status_->setText(access_.Text(Msg::JournalPlaceRemoved).arg(name));
    emit Changed();
}

}  // namespace lumvik
