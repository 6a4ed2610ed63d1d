#pragma once
// The chosen unit's vehicle odometer as the user reads it: a date (as the
// window's date fields take dates), a time (HH:MM, empty: midnight) and the
// km, with the unit's readings listed below. A reading of the same moment
// replaces the one there.

#include <optional>

#include "app/window/unit_entries_form.h"
#include "journal/journal.h"

class QLineEdit;
class QPushButton;

namespace lumvik {

// "HH:MM" (or "H:MM", "HH.MM"): minutes after midnight; empty: 0; none for
// anything else.
std::optional<int> ReadClockInput(const QString& text);
// A local day and minutes after midnight as the instant they name in the
// process's time zone.
JournalTime LocalMoment(LocalDay day, int minutes);

class OdometerDialog : public UnitEntriesForm {
    Q_OBJECT
public:
    OdometerDialog(LogbookAccess access, QWidget* parent = nullptr);

    // Stores the reading the fields hold; false (and the line says why) when
    // a field is refused or the archive fails.
    bool AddReading();
    void Reload();

signals:
    void Changed();

private:
    QLineEdit* date_ = nullptr;
    QLineEdit* time_ = nullptr;
    QLineEdit* km_ = nullptr;
    QPushButton* add_ = nullptr;
};

}  // namespace lumvik
