/*
 * Shows the stored backups as a flat table and lets the user ask for one to be undone or for the
 * folder to be opened. The dialog does neither itself: it emits UndoRequested with the path of the
 * chosen backup, or OpenFolderRequested. Reload fills the table from the store, and
 * UpdateUndoButton combines the current row with the permission given through SetUndoAllowed.
 * FileManagerAvailable is a separate check for whether a folder could be opened on this desktop.
 */
#include "app/window/backups_dialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/backup_texts.h"
#include "core/locale_format.h"
#include "core/unit_operation.h"
#include "device/hex_text.h"

namespace lumvik {

namespace {

// The order must match the header labels set in the constructor; ColumnCount stays last, as it
// bounds the resizing loop in Reload.
enum Column { Time, Unit, Operation, State, Size, ColumnCount };
// The backup's path is kept under this role in the Time column, so the undo button can read it
// back from the row.
constexpr int kPathRole = Qt::UserRole;

}  // namespace

// An operation name that is not recognised is shown as it was stored, so the row still says
// something.
QString BackupOperationText(const std::string& operation, const Catalogue& catalogue)
{
    if (const auto known = OperationNamed(operation))
        return catalogue.Text(OperationListMsg(*known));
    return QString::fromStdString(operation);
}

// Having xdg-open is not enough: xdg-mime must also name a default application for folders. This
// blocks the caller while xdg-mime runs.
bool FileManagerAvailable()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return false;
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                              QStringLiteral("inode/directory")});
    // Also false when xdg-mime could not be started. After three seconds the process is killed and
    // waited for, so that it is not still running when `query` is destroyed.
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished();
        return false;
    }
    // Empty output means that no application is registered for folders.
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

BackupsDialog::BackupsDialog(const BackupStore& store, const Catalogue& catalogue, const QLocale& locale,
                             FolderButton folderButton, QWidget* parent)
    : QDialog(parent), store_(store), catalogue_(catalogue), locale_(locale)
{
    setObjectName(QStringLiteral("backupsDialog"));
    setWindowTitle(catalogue.Text(Msg::BackupsTitle));

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("backupList"));
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHeaderLabels({catalogue.Text(Msg::BackupsColumnTime),
                            catalogue.Text(Msg::BackupsColumnUnit),
                            catalogue.Text(Msg::BackupsColumnOperation),
                            catalogue.Text(Msg::BackupsColumnState),
                            catalogue.Text(Msg::BackupsColumnSize)});
    // Otherwise the Size column would take up the spare width and its right-aligned numbers would
    // move far from the other columns.
    list_->header()->setStretchLastSection(false);
    empty_ = new QLabel(this);
    empty_->setObjectName(QStringLiteral("noBackupsNote"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // ActionRole buttons do not close the dialog; Close does, through the rejected signal below.
    undo_ = buttons->addButton(catalogue.Text(Msg::BackupsUndoSelected),
                               QDialogButtonBox::ActionRole);
    undo_->setObjectName(QStringLiteral("undoSelectedButton"));
    if (folderButton == FolderButton::Shown) {
        QPushButton* folder = buttons->addButton(catalogue.Text(Msg::BackupsOpenFolder),
                                                 QDialogButtonBox::ActionRole);
        folder->setObjectName(QStringLiteral("openFolderButton"));
        connect(folder, &QPushButton::clicked, this, &BackupsDialog::OpenFolderRequested);
    }
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(undo_, &QPushButton::clicked, this, [this] {
        // No row is current when the list is empty, so the item is checked before its path is
        // read.
        if (const QTreeWidgetItem* item = list_->currentItem())
            emit UndoRequested(item->data(Time, kPathRole).toString());
    });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &BackupsDialog::UpdateUndoButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(empty_);
    layout->addWidget(buttons);
    resize(640, 320);
    // Comes last because Reload uses the list, the note and the undo button, which must exist by
    // then.
    Reload();
}

// Rebuilds every row, so an earlier selection is lost and the first row becomes current.
void BackupsDialog::Reload()
{
    list_->clear();
    for (const BackupEntry& entry : store_.List()) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(Time, FormatBackupTime(entry.header.createdUtc));
        item->setText(Unit, QString::fromStdString(UnitIdText(entry.header.unitId)));
        item->setText(Operation, BackupOperationText(entry.header.operation, catalogue_));
        item->setText(State, BackupStateText(catalogue_, entry.state));
        item->setText(Size, locale_.formattedDataSize(static_cast<qint64>(entry.fileSize)));
        item->setTextAlignment(Size, Qt::AlignRight | Qt::AlignVCenter);
        // Decoded from the file system's encoding; a receiver that needs the bytes again has to
        // use QFile::encodeName.
        item->setData(Time, kPathRole, QFile::decodeName(entry.path.c_str()));
    }
    // Done after the rows are in, so that the widths fit the contents.
    for (int c = 0; c < ColumnCount; ++c)
        list_->resizeColumnToContents(c);
    if (list_->topLevelItemCount() > 0)
        list_->setCurrentItem(list_->topLevelItem(0));
    // A folder that cannot be read is not an empty one.
    const std::string problem = store_.ReadProblem();
    empty_->setText(problem.empty() ? catalogue_.Text(Msg::BackupsNone).arg(QFile::decodeName(store_.folder().c_str()))
                                    : catalogue_.Text(Msg::BackupFolderUnreadable).arg(QString::fromStdString(problem)));
    // The note appears only when there are no rows, whichever of the two texts it holds.
    empty_->setVisible(list_->topLevelItemCount() == 0);
    UpdateUndoButton();
}

void BackupsDialog::SetUndoAllowed(bool allowed)
{
    // Remembered, so that later selection changes and reloads keep to it.
    undoAllowed_ = allowed;
    UpdateUndoButton();
}

void BackupsDialog::UpdateUndoButton()
{
    undo_->setEnabled(undoAllowed_ && list_->currentItem() != nullptr);
}

}  // namespace lumvik
