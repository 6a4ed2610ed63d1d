#pragma once
// One named place to add or change: its name, position, radius in metres
// (150 unless given), an address text, and the class and purpose that trips
// ending there take when they have none yet. OK stores it in the archive
// and closes; a name already taken by another place is refused, and a
// failed write stays open with the archive's reason.

#include <QDialog>

#include "app/window/logbook_access.h"
#include "journal/logbook/logbook.h"

class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace lumvik {

class PlaceDialog : public QDialog {
    Q_OBJECT
public:
    // `place`: what the fields begin with; `existing`: the name it is kept
    // under (empty: a new place).
    PlaceDialog(LogbookAccess access, const Place& place, const QString& existing, QWidget* parent = nullptr);

    // The place as the fields hold it.
    Place Entered() const;

    void accept() override;

signals:
    // The archive holds the place as entered.
    void Saved(const QString& name);

private:
    void UpdateOk();

    LogbookAccess access_;
    QString existing_;
    QLineEdit* name_ = nullptr;
    QDoubleSpinBox* latitude_ = nullptr;
    QDoubleSpinBox* longitude_ = nullptr;
    QSpinBox* radius_ = nullptr;
    QLineEdit* address_ = nullptr;
    QComboBox* tripClass_ = nullptr;
    QLineEdit* purpose_ = nullptr;
    QLabel* problem_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace lumvik
