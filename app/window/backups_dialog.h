#pragma once
// The Backups window (File > Backups…): every backup kept of a unit, newest
// first, with its local time, unit ID, operation and state in the window's
// language and its size. "Undo this one…" hands the selected backup to the
// main window, which puts it back after the same checks and question as
// "Undo last change…"; "Open folder" is offered only where a file manager
// can show the folder.

#include <QDialog>
#include <QLocale>
#include <QString>
#include <filesystem>
#include <string>

#include "core/backup_store.h"
#include "core/catalogue.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace lumvik {

// The operation word a backup stores, in the window's language; a word the
// tool never writes as it is stored.
QString BackupOperationText(const std::string& operation, const Catalogue& catalogue);

// Whether the desktop has a program that opens folders (a file manager
// registered for inode/directory).
bool FileManagerAvailable();

enum class FolderButton { Hidden, Shown };

class BackupsDialog : public QDialog {
    Q_OBJECT
public:
    BackupsDialog(const BackupStore& store, const Catalogue& catalogue, const QLocale& locale,
                  FolderButton folderButton, QWidget* parent = nullptr);

    // Reads the folder again.
    void Reload();
    // Undo this one is offered only while the window could run it.
    void SetUndoAllowed(bool allowed);

signals:
    void UndoRequested(const QString& file);
    void OpenFolderRequested();

private:
    void UpdateUndoButton();

    const BackupStore& store_;
    const Catalogue& catalogue_;
    QLocale locale_;
    QTreeWidget* list_ = nullptr;
    QLabel* empty_ = nullptr;
    QPushButton* undo_ = nullptr;
    bool undoAllowed_ = true;
};

}  // namespace lumvik
