/*
 * Edits a trip's class and text fields in the trip table, for one row or all selected rows at
 * once, and can undo it. The delegate makes the editors and hands the finished value to
 * TripFieldEditing::Apply, which writes to the archive first and updates the model only on
 * success. Each edit that goes through leaves the previous values on undo_, from which Undo writes
 * the latest back. Apply takes its rows from the selection at that moment, so the event filter
 * restores a selection of several rows that a double click would narrow. The class filter's box
 * and its reading stand at the end.
 */
#include "app/window/trip_field_editing.h"

#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QStringListModel>
#include <QTableView>
#include <map>
#include <optional>

#include "journal/archive/archive.h"
#include "journal/logbook/logbook_texts.h"

namespace lumvik {

namespace {

TripEdit EditOf(NoteField field, const NoteValue& value)
{
    // Fills just the member that belongs to the field; the others keep their defaults. The value's
    // text is ignored for the class, and its class for the text fields.
    TripEdit edit;
    const std::string text = value.text.toStdString();
    switch (field) {
    case NoteField::Class: edit.tripClass = value.tripClass; break;
    case NoteField::Purpose: edit.purpose = text; break;
    case NoteField::Contact: edit.contact = text; break;
    case NoteField::Driver: edit.driver = text; break;
    case NoteField::Note: edit.note = text; break;
    }
    return edit;
}

// The order in which the class editor offers them.
constexpr TripClass kClasses[] = {TripClass::Unset, TripClass::Business, TripClass::Private};

}  // namespace

TripFieldEditing::TripFieldEditing(const Catalogue& catalogue, QTableView& table, TripTableModel& model,
                                   std::function<std::filesystem::path()> archive,
                                   std::function<void(const QString&)> say, QObject* parent)
    : QObject(parent), catalogue_(catalogue), table_(table), model_(model), archive_(std::move(archive)),
      say_(std::move(say))
{
    undoAction_ = new QAction(catalogue_.Text(Msg::JournalUndoEdit), this);
    undoAction_->setObjectName(QStringLiteral("undoEditAction"));
    undoAction_->setShortcut(QKeySequence::Undo);
    // The shortcut works while the focus is in a widget the action was added to, or in one of its
    // children.
    undoAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The viewport receives the table's mouse events, not the table itself.
    table_.viewport()->installEventFilter(this);
    // Always on: Ctrl+Z with nothing to undo says so rather than doing nothing.
    connect(undoAction_, &QAction::triggered, this, [this] {
        if (undo_.empty())
            say_(catalogue_.Text(Msg::JournalNothingToUndo));
        else
            Undo();
    });
}

// Returns false throughout, so the table still handles each event as usual. The press remembers
// the selection, the double click decides whether it is to come back, and the following release
// restores it.
bool TripFieldEditing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != table_.viewport())
        return false;
    const auto* mouse = dynamic_cast<const QMouseEvent*>(event);
    // Mouse moves end here too, as they carry no button.
    if (!mouse || mouse->button() != Qt::LeftButton)
        return false;
    QItemSelectionModel* selection = table_.selectionModel();
    const QModelIndex index = table_.indexAt(mouse->position().toPoint());
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // The filter runs before the view handles the press, so this is still the selection the
        // user sees.
        const QItemSelection now = selection->selection();
        // Rows 3 to 5 are one range of height 3, while rows 3 and 7 are two ranges; both count as
        // several.
        const bool several = now.size() > 1 || (now.size() == 1 && now.front().height() > 1);
        const bool onSelected = index.isValid() && selection->isRowSelected(index.row(), {});
        // The double click's second press finds the selection narrowed by
        // the first release: what the first press kept stays.
        const bool secondPress = !kept_.isEmpty() && index.isValid() && index.row() == keptRow_ &&
                                 mouse->timestamp() - keptTime_ <= static_cast<ulong>(QApplication::doubleClickInterval());
        // With Ctrl or Shift held the user is changing the selection on purpose, so only a plain
        // press on a selected row keeps it.
        if (mouse->modifiers() == Qt::NoModifier && several && onSelected) {
            kept_ = now;
            keptRow_ = index.row();
            keptTime_ = mouse->timestamp();
        } else if (!secondPress && !giveBack_) {
            // A press elsewhere, or one too late for a double click, drops what was kept. While
            // giveBack_ is set the selection is still needed for the release.
            kept_.clear();
            keptRow_ = -1;
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        // The rows come back only for a double click on an editable cell in the row first pressed;
        // elsewhere the narrowed selection stands.
        giveBack_ = !kept_.isEmpty() && index.isValid() && index.row() == keptRow_ &&
                    (index.flags() & Qt::ItemIsEditable);
        break;
    case QEvent::MouseButtonRelease:
        if (giveBack_) {
            // After the view has handled the release, which may narrow it again.
            QTimer::singleShot(0, this, [this] {
                if (giveBack_ && !kept_.isEmpty())
                    table_.selectionModel()->select(kept_, QItemSelectionModel::ClearAndSelect);
                giveBack_ = false;
                kept_.clear();
                keptRow_ = -1;
            });
        }
        break;
    default: break;
    }
    return false;
}

bool TripFieldEditing::Write(const std::vector<int64_t>& ids, NoteField field, const NoteValue& value,
                             std::string& error)
{
    // Opened for each edit, as the window's other uses of the archive do:
    // a handle kept open would write on into a file replaced or damaged
    // since (its write-ahead log never looks at the file again).
    std::optional<JournalArchive> archive = JournalArchive::Open(archive_(), error);
    // The path is asked for at each write, so an archive that has moved is followed. If it does
    // not open, Edit is not tried and error holds the reason for the caller.
    return archive && archive->Edit(ids, EditOf(field, value), error);
}

bool TripFieldEditing::Apply(const QModelIndex& edited, NoteField field, const NoteValue& value)
{
    // The index comes from an editor that may have been open for a while, so its row is checked
    // against the present row count.
    if (!edited.isValid() || edited.row() >= model_.rowCount())
        return false;
    const TripNotes& notes = model_.Notes();
    // The edited row alone, or with it every selected row.
    std::vector<uint32_t> trips;
    const QItemSelectionModel* selection = table_.selectionModel();
    // Editing a cell outside the selection changes that row alone and leaves the selected rows
    // untouched.
    if (selection && selection->isRowSelected(edited.row(), {})) {
        const int rows = model_.rowCount();
        for (const QItemSelectionRange& range : selection->selection())
            for (int row = std::max(range.top(), 0); row <= std::min(range.bottom(), rows - 1); ++row)
                trips.push_back(model_.RowAt(row).trip);
        // A trip may be met more than once, and unique drops only equal neighbours, hence the
        // sort: 7, 4, 7 becomes 4, 7.
        std::sort(trips.begin(), trips.end());
        trips.erase(std::unique(trips.begin(), trips.end()), trips.end());
    } else {
        trips.push_back(model_.RowAt(edited.row()).trip);
    }
    // Only trips in the archive, and only those the edit changes.
    Done done{field, {}, {}};
    // This list, done.ids and done.previous grow together, so the same position in each means the
    // same trip.
    std::vector<uint32_t> changed;
    for (const uint32_t trip : trips) {
        if (!notes.InArchive(trip))
            continue;
        NoteValue before = notes.Value(trip, field);
        // Trips that already have the value are left out, so an edit that changes nothing writes
        // nothing and leaves no step to undo.
        if (before == value)
            continue;
        changed.push_back(trip);
        done.ids.push_back(notes.Of(trip)->archiveId);
        done.previous.push_back(std::move(before));
    }
    if (changed.empty()) {
        // An unchanged value passes in silence; the message is for an edited trip that the archive
        // does not hold.
        if (!notes.InArchive(model_.RowAt(edited.row()).trip))
            say_(catalogue_.Text(Msg::JournalEditNotInArchive));
        return false;
    }
    std::string error;
    if (!Write(done.ids, field, value, error)) {
        // The model still holds what the archive holds: the cells show it again.
        say_(catalogue_.Text(Msg::JournalEditRefused).arg(QString::fromStdString(error).simplified()));
        return false;
    }
    model_.SetNoteValues(changed, field, std::vector<NoteValue>(changed.size(), value));
    // The step keeps archive ids, not trip numbers, so Undo can look up each trip's current number
    // through TripOf.
    undo_.push_back(std::move(done));
    return true;
}

// Takes back the latest edit and returns true only if all of it was written. After a refusal part
// way, the step shrinks to what is still to be undone.
bool TripFieldEditing::Undo()
{
    if (undo_.empty())
        return false;
    Done& last = undo_.back();
    // Trips that had the same value go back together, one Edit each.
    std::map<std::pair<int, QString>, std::vector<std::size_t>> groups;
    // Grouped by class and text together. If three trips had an empty purpose and one had "Visit",
    // two writes restore all four. Positions are stored because ids, previous and undone share
    // them.
    for (std::size_t i = 0; i < last.ids.size(); ++i)
        groups[{static_cast<int>(last.previous[i].tripClass), last.previous[i].text}].push_back(i);
    std::vector<uint8_t> undone(last.ids.size(), 0);
    std::string error;
    bool refused = false;
    for (const auto& [key, members] : groups) {
        std::vector<int64_t> ids;
        for (const std::size_t i : members)
            ids.push_back(last.ids[i]);
        // All members of a group had the same value, so the first speaks for them.
        const NoteValue value = last.previous[members.front()];
        if (!Write(ids, last.field, value, error)) {
            refused = true;
            break;
        }
        std::vector<uint32_t> trips;
        for (const std::size_t i : members) {
            undone[i] = 1;
            // A trip that the model no longer holds is still restored in the archive; it just has
            // no cell to update.
            if (const std::optional<uint32_t> trip = model_.Notes().TripOf(last.ids[i]))
                trips.push_back(*trip);
        }
        model_.SetNoteValues(trips, last.field, std::vector<NoteValue>(trips.size(), value));
    }
    if (!refused) {
        undo_.pop_back();
        return true;
    }
    // What was written back is done; the rest stays to undo.
    Done rest{last.field, {}, {}};
    // If two of three trips were written back and the third refused, the step keeps that one, and
    // the next undo tries it alone.
    for (std::size_t i = 0; i < last.ids.size(); ++i)
        if (!undone[i]) {
            rest.ids.push_back(last.ids[i]);
            rest.previous.push_back(last.previous[i]);
        }
    // Replaced in place, so the older steps below it keep their order.
    last = std::move(rest);
    say_(catalogue_.Text(Msg::JournalUndoRefused).arg(QString::fromStdString(error).simplified()));
    return false;
}

// Both references are kept, so the catalogue and the editing object must outlive the delegate.
TripFieldDelegate::TripFieldDelegate(const Catalogue& catalogue, TripFieldEditing& editing, QObject* parent)
    : CutCellTips(parent), catalogue_(catalogue), editing_(editing)
{
}

QWidget* TripFieldDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    const std::optional<NoteField> field = TripTableModel::NoteFieldOf(index.column());
    // The cast fails when another model, such as a proxy, stands between; the base class then
    // makes the editor, as for columns without a note field.
    const auto* model = qobject_cast<const TripTableModel*>(index.model());
    if (!field || !model)
        return CutCellTips::createEditor(parent, option, index);
    if (*field == NoteField::Class) {
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("classEditor"));
        // Each item carries its class as a number. setEditorData and setModelData go by that
        // number, so texts and order can change without affecting them.
        for (const TripClass c : kClasses)
            box->addItem(c == TripClass::Unset ? catalogue_.Text(Msg::JournalClassNotChosen)
                                               : TripClassText(catalogue_, c),
                         static_cast<int>(c));
        // A choice is the edit: no Enter needed.
        connect(box, &QComboBox::activated, this, [this, box] {
            // The commit must come before the close, which ends the editor and its choice. The
            // cast is needed because createEditor is const while the signals are not.
            emit const_cast<TripFieldDelegate*>(this)->commitData(box);
            emit const_cast<TripFieldDelegate*>(this)->closeEditor(box);
        });
        return box;
    }
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("textEditor"));
    // Suggests values already used in this field. They match anywhere and in either case, so
    // "port" finds "Airport". The completer belongs to the line edit and goes with it.
    auto* completer = new QCompleter(model->Notes().UsedValues(*field), edit);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    edit->setCompleter(completer);
    return edit;
}

void TripFieldDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor); box && TripTableModel::NoteFieldOf(index.column())) {
        // findData gives -1 for a class that is not listed; the first entry, Unset, is shown then.
        box->setCurrentIndex(std::max(0, box->findData(index.data(Qt::EditRole).toInt())));
        return;
    }
    CutCellTips::setEditorData(editor, index);
}

void TripFieldDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const std::optional<NoteField> field = TripTableModel::NoteFieldOf(index.column());
    if (!field) {
        CutCellTips::setModelData(editor, model, index);
        return;
    }
    NoteValue value;
    // Only the member that fits the editor is set. Text is trimmed, so an entry of blanks alone
    // counts as empty.
    if (auto* box = qobject_cast<QComboBox*>(editor))
        value.tripClass = static_cast<TripClass>(box->currentData().toInt());
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        value.text = line->text().trimmed();
    // The value goes through Apply rather than the model's setData, since Apply also covers the
    // selected rows, the archive and undo. It reports a refusal itself, so its result is not used.
    editing_.Apply(index, *field, value);
}

QComboBox* MakeClassFilterBox(const Catalogue& catalogue, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("classFilter"));
    const std::pair<Msg, ClassFilter> choices[] = {
        {Msg::JournalClassFilterAll, ClassFilter::AllTrips},
        {Msg::JournalClassFilterNoPurpose, ClassFilter::WithoutPurpose},
        {Msg::JournalClassFilterBusiness, ClassFilter::Business},
        {Msg::JournalClassFilterPrivate, ClassFilter::Private},
        {Msg::JournalClassFilterUnset, ClassFilter::Unset},
    };
    // The filter is stored as a number in the item's data, where ClassFilterOf reads it back, so
    // the entries may be reordered freely.
    for (const auto& [text, filter] : choices)
        box->addItem(catalogue.Text(text), static_cast<int>(filter));
    return box;
}

ClassFilter ClassFilterOf(const QComboBox& box)
{
    // A box with no current entry shows all trips.
    return box.currentIndex() < 0 ? ClassFilter::AllTrips : static_cast<ClassFilter>(box.currentData().toInt());
}

}  // namespace lumvik
