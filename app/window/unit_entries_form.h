#pragma once
// What the vehicle and odometer dialogs share: a small form of one entry
// over its Save button, a status line, the chosen unit's entries listed
// below and Close. Without a chosen unit the form is disabled and the line
// says so; the list is read again from the archive after each save.

#include <QDialog>
#include <QStringList>
#include <initializer_list>
#include <optional>

#include "app/window/logbook_access.h"
#include "journal/logbook/logbook.h"

class QFormLayout;
class QLabel;
class QPushButton;
class QTableWidget;

namespace lumvik {

class UnitEntriesForm : public QDialog {
    Q_OBJECT
protected:
    UnitEntriesForm(LogbookAccess access, QWidget* parent);

    // Makes the list (`listName`, these columns) and the status line
    // (`statusName`) and lays them out with `form`, `save` and Close;
    // `fields` and `save` are usable only with a unit chosen, and without
    // one the line says so.
    void Arrange(QFormLayout* form, QPushButton* save, std::initializer_list<QWidget*> fields, const QString& listName,
                 const QStringList& columns, const QString& statusName);
    void Say(const QString& text, bool problem);
    // Empties the list and reads the chosen unit's logbook; none without a
    // unit or when the archive fails (the line says why).
    std::optional<Logbook> ReadBookAgain();

    LogbookAccess access_;
    QTableWidget* list_ = nullptr;
    QLabel* status_ = nullptr;
};

}  // namespace lumvik
