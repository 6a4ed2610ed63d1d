#pragma once
// The journal window's editing of what the archive keeps about a trip:
// class, purpose, contact, driver and note, in the trip table's cells.
//
//  - the delegate gives the class a combo (not chosen / business /
//    private) and the texts a line edit completing the values used before
//    in that column;
//  - an edit of one selected row applies to every selected trip that is in
//    the archive, in one JournalArchive::Edit (one transaction);
//  - each edit is kept on a stack with the trips' previous values; Undo
//    writes those back through Edit too, so the history holds both;
//  - an archive that cannot be written refuses the edit: the reason on the
//    window's status line, the cells as the archive holds them.

#include <QComboBox>
#include <QItemSelection>
#include <QObject>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/window/cut_cell_tips.h"
#include "core/catalogue.h"
#include "journal/view/trip_table_model.h"

class QAction;
class QTableView;

namespace lumvik {

class TripFieldEditing : public QObject {
    Q_OBJECT
public:
    // `archive` gives the archive's file when an edit is made; `say` puts
    // a line on the window's status line.
    TripFieldEditing(const Catalogue& catalogue, QTableView& table, TripTableModel& model,
                     std::function<std::filesystem::path()> archive, std::function<void(const QString&)> say,
                     QObject* parent = nullptr);

    // Sets `field` of the edited row's trip, and of every other selected
    // trip in the archive when the edited row is selected. False: refused
    // (the line says why), or nothing to change.
    bool Apply(const QModelIndex& edited, NoteField field, const NoteValue& value);
    // Writes back the previous values of the last edit. False: nothing to
    // undo, or refused (the edit stays on the stack).
    bool Undo();
    std::size_t UndoDepth() const { return undo_.size(); }
    // "Ångra" / "Undo", Ctrl+Z; the window adds it where it is reached.
    QAction* undoAction() const { return undoAction_; }

protected:
    // A double click on a cell of a selected row edits for the whole
    // selection: the view's first click narrows it to that row, so it is
    // kept at the press and given back once the editor is open.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One edit: the trips' archive ids and each one's value before it.
    struct Done {
        NoteField field;
        std::vector<int64_t> ids;
        std::vector<NoteValue> previous;
    };
    bool Write(const std::vector<int64_t>& ids, NoteField field, const NoteValue& value, std::string& error);

    const Catalogue& catalogue_;
    QTableView& table_;
    TripTableModel& model_;
    std::function<std::filesystem::path()> archive_;
    std::function<void(const QString&)> say_;
    std::vector<Done> undo_;
    QItemSelection kept_;  // the selection at a press on a selected row
    int keptRow_ = -1;
    ulong keptTime_ = 0;  // of that press
    bool giveBack_ = false;  // a double click opened the editor: restore kept_
    QAction* undoAction_ = nullptr;
};

// The editors of the archive's columns; the other columns' cells as CutCellTips shows them.
class TripFieldDelegate : public CutCellTips {
    Q_OBJECT
public:
    TripFieldDelegate(const Catalogue& catalogue, TripFieldEditing& editing, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // The value goes to the archive (TripFieldEditing), never to the model directly.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    const Catalogue& catalogue_;
    TripFieldEditing& editing_;
};

// The filter by class and purpose: all trips, without purpose, business,
// private, class not chosen.
QComboBox* MakeClassFilterBox(const Catalogue& catalogue, QWidget* parent);
ClassFilter ClassFilterOf(const QComboBox& box);

}  // namespace lumvik
