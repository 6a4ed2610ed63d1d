#pragma once
// Which vehicle the chosen unit sits in: a registration, a kind (own car,
// company car petrol, diesel or fully electric) and the day it was fitted
// (empty: from its first trip), with the unit's fittings listed below. A
// fitting of the same day replaces the one there.

#include "app/window/unit_entries_form.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lumvik {

class VehicleDialog : public UnitEntriesForm {
    Q_OBJECT
public:
    VehicleDialog(LogbookAccess access, QWidget* parent = nullptr);

    // Stores the fitting the fields hold; false (and the line says why) when
    // a field is refused or the archive fails.
    bool Fit();
    // Lists the unit's fittings again.
    void Reload();

signals:
    void Changed();

private:
    QLineEdit* registration_ = nullptr;
    QComboBox* kind_ = nullptr;
    QLineEdit* from_ = nullptr;
    QPushButton* fit_ = nullptr;
};

}  // namespace lumvik
