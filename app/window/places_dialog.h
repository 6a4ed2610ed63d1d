#pragma once
// The named places as a list (name, position, radius, address, class,
// purpose), each changed in the place dialog or removed after a question.
// Places are added on the map (right-click); the list says so while empty.

#include <QDialog>
#include <vector>

#include "app/window/logbook_access.h"
#include "journal/logbook/logbook.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace lumvik {

class PlaceDialog;

class PlacesDialog : public QDialog {
    Q_OBJECT
public:
    PlacesDialog(LogbookAccess access, QWidget* parent = nullptr);

    // Reads the places again.
    void Reload();
    const std::vector<Place>& places() const { return places_; }
    // Opens the place dialog on row `row`'s place.
    PlaceDialog* EditRow(int row);
    // Asks, then removes row `row`'s place.
    void RemoveRow(int row);

signals:
    // A place was changed or removed.
    void Changed();

private:
    int CurrentRow() const;
    void UpdateButtons();
    bool Ask(const QString& question);

    LogbookAccess access_;
    std::vector<Place> places_;
    QTableWidget* list_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* remove_ = nullptr;
};

}  // namespace lumvik
