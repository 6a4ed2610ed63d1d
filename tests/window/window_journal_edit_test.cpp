// The journal window's editing of what the archive keeps about a trip,
// offscreen, on an archive of its own: an edit of one selected row sets
// every selected trip in one go and adds history, Ctrl+Z writes the
// previous values back (the history keeps both), the texts complete from
// values used before in the column, an archive that cannot be written
// refuses the edit, the class filter keeps exactly its trips, and the From
// and To columns name the places the ends lie in.

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QStringListModel>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "app/window/journal_window.h"
#include "app/window/trip_field_editing.h"
#include "journal/archive/archive.h"
#include "journal/archive/archive_location.h"
#include "tests/support/march_trips.h"
#include "tests/window/window_test_support.h"

using namespace lumvik;
using namespace lumvik::window_test;

namespace {

// Drives the journal window through its real cell editors, combo boxes and keys, then reads the
// archive back through a separate JournalArchive, so the checks cover what was stored as well as
// what the table shows. The tests that need an archive run in a fixed order: a FreshDataHome, then
// ArchiveOf to fill it, then the window that loads it. The helpers pass trips by archive id, since
// a row number holds only for the current sort order. The filter, editability and sort tests build
// a TripTableModel directly, which lets them include a trip that has no archive id.
const QLocale kSwedish(QLocale::Swedish, QLocale::Sweden);
// Importing and reading back use this same unit number. If they differed, ArchiveOf and
// StoredTrips would ask for a unit that has no trips.
constexpr uint64_t kUnit = 0x1111'2222'3333'4444ull;

// `count` trips in March 2024, one a day from the 4th, from 59.3, 18.0 to 59.32, 18.03.
Journal MarchTrips(int count)
{
    return test::MarchTrips(4, count, 59.3f);
}

// An archive of `count` trips of one unit; their ids in log order.
std::vector<int64_t> ArchiveOf(int count)
{
    // The archive is a local, so it is closed on return, before a test opens its window on the
    // same data. The FreshDataHome of the calling test must already exist.
    JournalArchive archive = OpenArchive();
    ImportJournal(archive, kUnit, MarchTrips(count));
    std::string error;
    std::vector<int64_t> ids;
    for (const ArchivedTrip& t : archive.Trips({kUnit, std::nullopt, std::nullopt}, error))
        ids.push_back(t.id);
    return ids;
}

// Writes past the window. Such an edit lands in the trips' history but not on the window's undo
// stack, which is how a test gives a trip an earlier value that Ctrl+Z must stop at.
void EditArchive(std::vector<int64_t> ids, const TripEdit& edit)
{
    JournalArchive archive = OpenArchive();
    std::string error;
    // QVERIFY would only leave this helper and let the test run on with wrong data, so a failed
    // setup aborts the whole program instead.
    if (!archive.Edit(ids, edit, error))
        qFatal("edit: %s", error.c_str());
}

std::map<int64_t, ArchivedTrip> StoredTrips()
{
    JournalArchive archive = OpenArchive();
    std::string error;
    std::map<int64_t, ArchivedTrip> trips;
    // The loop variable is a non-const reference so that each trip can be moved into the map.
    // std::move is only a cast, so the id is still intact when it is read as the key.
    for (ArchivedTrip& t : archive.Trips({kUnit, std::nullopt, std::nullopt}, error))
        trips[t.id] = std::move(t);
    return trips;
}

// The history of a trip's field as "old>new", oldest first.
QStringList FieldHistory(int64_t trip, const std::string& field)
{
    JournalArchive archive = OpenArchive();
    std::string error;
    QStringList changes;
    // Entries of another kind or field are skipped. An empty value leaves its side of the sign
    // blank: setting a class for the first time gives ">business", and clearing it again gives
    // "business>".
    for (const HistoryEntry& e : archive.History(trip, error))
        if (e.kind == "edit" && e.field == field)
            changes << QString::fromStdString(e.oldValue + ">" + e.newValue);
    return changes;
}

// Goes from row to the journal's trip index and from there to the archive id. The result is -1
// when the trip is not shown, and it must be looked up again after a sort or a reload.
int RowOfId(JournalWindow& window, int64_t id)
{
    for (int row = 0; row < window.model().rowCount(); ++row)
        if (window.ArchiveIdOf(window.model().RowAt(row).trip) == id)
            return row;
    return -1;
}

void SelectRows(JournalWindow& window, std::initializer_list<int> rows)
{
    // The rows are gathered first and applied in one call. Selecting them one by one with
    // ClearAndSelect would leave only the last one selected.
    QItemSelection selection;
    // Each range spans the row from the first column to the last, because selectedRows() reports a
    // row only when all its columns are selected.
    for (const int row : rows)
        selection.select(window.model().index(row, 0), window.model().index(row, TripTableModel::ColumnCount - 1));
    window.table().selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// Opens the cell's editor and types `text` with Enter, as the user does.
void TypeInto(JournalWindow& window, int row, int column, const QString& text)
{
    QTableView& table = window.table();
    // Opens the editor from code, without a mouse click that would change the selection. The rows
    // chosen with SelectRows therefore stay the target of the edit.
    table.edit(window.model().index(row, column));
    // The view makes its editors children of the viewport, so the editor is found there by object
    // name. QPointer turns null when the editor is deleted, and the wait at the end depends on
    // that.
    QPointer<QLineEdit> editor = table.viewport()->findChild<QLineEdit*>(QStringLiteral("textEditor"));
    // A failure here returns from the helper only. The calling test continues, though it is
    // already recorded as failed.
    QVERIFY(editor);
    // Replaces the whole text at once. No letters are typed, so the completer does not step in and
    // change the value.
    editor->setText(text);
    // Enter commits from the event loop; the editor goes when it is done.
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!editor);
}

// The events a widget gets from a double click: press, release, press,
// double click, release, the second pair within the double-click time.
void DoubleClick(QWidget& widget, QPoint at)
{
    // The events go straight to the widget, so both its own coordinates and the global ones must
    // be supplied.
    const QPointF local(at), global(widget.mapToGlobal(at));
    const QEvent::Type types[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease};
    // Each event is stamped 20 ms after the one before, from 1020 to 1100. The second press at
    // 1060 thus comes 40 ms after the first at 1020.
    ulong time = 1000;
    for (const QEvent::Type type : types) {
        // The event's button state is the one after the event: the left button is held for a press
        // or a double click, and no button for a release.
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent event(type, local, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        event.setTimestamp(time += 20);
        // sendEvent delivers at once, so an editor opened by the double click can be looked for as
        // soon as this function returns.
        QApplication::sendEvent(&widget, &event);
    }
}

// Leaves the cell's editor without a change.
void Escape(QLineEdit* line)
{
    // The caller's plain pointer would dangle once the editor is deleted. The guarded copy turns
    // null instead and can be waited on.
    QPointer<QLineEdit> editor = line;
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_VERIFY(!editor);
}

// Chooses the class in the cell's combo.
void ChooseClass(JournalWindow& window, int row, TripClass tripClass)
{
    QTableView& table = window.table();
    table.edit(window.model().index(row, TripTableModel::Class));
    QPointer<QComboBox> box = table.viewport()->findChild<QComboBox*>(QStringLiteral("classEditor"));
    QVERIFY(box);
    // The items carry the class as an int, so the lookup does not depend on the translated text or
    // the order of the items. A class that is not offered gives -1.
    const int at = box->findData(static_cast<int>(tripClass));
    QVERIFY(at >= 0);
    box->setCurrentIndex(at);
    // setCurrentIndex does not emit activated, the signal that a user's own choice gives, so it is
    // emitted by hand.
    emit box->activated(at);
    QTRY_VERIFY(!box);
}

}  // namespace

// QTest runs each private slot as a test. There is no init or cleanup slot, so every test sets up
// what it needs itself.
class WindowJournalEditTest : public QObject {
    Q_OBJECT

private slots:
    void anEditSetsEverySelectedTripAndCtrlZUndoesIt();
    void completesFromTheColumnsEarlierValues();
    void anArchiveThatCannotBeWrittenRefusesTheEdit();
    void theClassFilterKeepsExactlyItsTrips();
    void tripsOutsideTheArchiveAreNotEditable();
    void sortsByTheArchivesFieldsAndThePlaces();
    void fromAndToNameThePlacesAndFollowAReload();
};

void WindowJournalEditTest::anEditSetsEverySelectedTripAndCtrlZUndoesIt()
{
    // Declared first and therefore destroyed last, after the window that works on the archive in
    // it.
    FreshDataHome home;
    const std::vector<int64_t> ids = ArchiveOf(4);
    // Only the first trip gets an earlier purpose. The three trips edited below then start from
    // different values, and undo must restore each one separately rather than write one value to
    // all.
    TripEdit old;
    old.purpose = "Gammalt syfte";
    EditArchive({ids[0]}, old);

    Catalogue catalogue(Language::Swedish);
    JournalWindow window(catalogue, kSwedish, JournalHost{});
    window.show();
    TripTableModel& model = window.model();
    QCOMPARE(model.rowCount(), 4);
    // These row numbers are used through the whole test, which relies on edits and undo leaving
    // the rows where they are.
    const int r0 = RowOfId(window, ids[0]), r1 = RowOfId(window, ids[1]), r2 = RowOfId(window, ids[2]);
    QCOMPARE(model.index(r0, TripTableModel::Purpose).data().toString(), QStringLiteral("Gammalt syfte"));

    // Three of four selected: the purpose typed into one reaches all three.
    SelectRows(window, {r0, r1, r2});
    TypeInto(window, r1, TripTableModel::Purpose, QStringLiteral("Kundbesök"));
    std::map<int64_t, ArchivedTrip> stored = StoredTrips();
    for (int k = 0; k < 3; ++k)
        QCOMPARE(stored[ids[k]].purpose, std::string("Kundbesök"));
    QCOMPARE(stored[ids[3]].purpose, std::string());
    // The first trip has two entries, one from the setup and one from the window. The third trip
    // had no purpose before, so its only entry starts from the empty value.
    QCOMPARE(FieldHistory(ids[0], "purpose"), QStringList({">Gammalt syfte", "Gammalt syfte>Kundbesök"}));
    QCOMPARE(FieldHistory(ids[2], "purpose"), QStringList({">Kundbesök"}));
    QCOMPARE(model.index(r2, TripTableModel::Purpose).data().toString(), QStringLiteral("Kundbesök"));
    // The selection is still there for the next edit.
    QCOMPARE(window.table().selectionModel()->selectedRows().size(), 3);
    // The class through its combo, then undone with Ctrl+Z.
    ChooseClass(window, r0, TripClass::Business);
    stored = StoredTrips();
    for (int k = 0; k < 3; ++k)
        QCOMPARE(stored[ids[k]].tripClass, TripClass::Business);
    QCOMPARE(stored[ids[3]].tripClass, TripClass::Unset);
    QCOMPARE(model.index(r1, TripTableModel::Class).data().toString(), QStringLiteral("Tjänst"));

    QCOMPARE(window.editing().undoAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    // A shortcut fires only in the active window, so the test waits for activation before it sends
    // the key.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.table().setFocus();
    // The latest edit goes first: this press takes back the class on all three trips and leaves
    // the purposes alone.
    QTest::keyClick(&window.table(), Qt::Key_Z, Qt::ControlModifier);
    stored = StoredTrips();
    for (int k = 0; k < 3; ++k)
        QCOMPARE(stored[ids[k]].tripClass, TripClass::Unset);
    // Undo is itself written as an edit, so the history grows from one entry to two and loses
    // nothing.
    QCOMPARE(FieldHistory(ids[1], "class"), QStringList({">business", "business>"}));
    QCOMPARE(model.index(r1, TripTableModel::Class).data().toString(), QString());

    // The purposes differed before: each trip gets its own back.
    QTest::keyClick(&window.table(), Qt::Key_Z, Qt::ControlModifier);
    stored = StoredTrips();
    QCOMPARE(stored[ids[0]].purpose, std::string("Gammalt syfte"));
    QCOMPARE(stored[ids[1]].purpose, std::string());
    QCOMPARE(stored[ids[2]].purpose, std::string());
    // Three entries for the first trip: the setup, the window's edit, and the undo that reverses
    // it.
    QCOMPARE(FieldHistory(ids[0], "purpose"), QStringList({">Gammalt syfte", "Gammalt syfte>Kundbesök", "Kundbesök>Gammalt syfte"}));
    QCOMPARE(model.index(r0, TripTableModel::Purpose).data().toString(), QStringLiteral("Gammalt syfte"));
    QCOMPARE(model.index(r2, TripTableModel::Purpose).data().toString(), QString());
    // Two edits and two undos leave the stack empty. The setup's edit was made outside the window
    // and never counted, so "Gammalt syfte" stays.
    QCOMPARE(window.editing().UndoDepth(), std::size_t{0});
    QTest::keyClick(&window.table(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(window.StatusText(), QStringLiteral("Inget att ångra."));
    std::string error;
    QVERIFY(OpenArchive().Verify(error).Intact());

    // A double click on a cell of the selection edits all of it too (the
    // view's first click narrows the selection to the row clicked).
    SelectRows(window, {r0, r1, r2});
    {
        QTableView& table = window.table();
        // The cell must be in view before its rectangle is taken, or the click could land outside
        // the viewport.
        table.scrollTo(model.index(r2, TripTableModel::Driver));
        // visualRect is in viewport coordinates, which is why the events are sent to the viewport
        // and not to the table.
        const QPoint cell = table.visualRect(model.index(r2, TripTableModel::Driver)).center();
        DoubleClick(*table.viewport(), cell);
        QPointer<QLineEdit> editor = table.viewport()->findChild<QLineEdit*>(QStringLiteral("textEditor"));
        QVERIFY(editor);
        // The edit goes to the selected rows, so the test waits until all three are selected again
        // before it commits. Committing sooner could reach the clicked row alone.
        QTRY_COMPARE(table.selectionModel()->selectedRows().size(), 3);
        editor->setText(QStringLiteral("Eva"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!editor);
        stored = StoredTrips();
        for (int k = 0; k < 3; ++k)
            QCOMPARE(stored[ids[k]].driver, std::string("Eva"));
        QCOMPARE(stored[ids[3]].driver, std::string());
    }
}

// Looks at the completer of an open editor, column by column, on a trip that has no values of its
// own.
void WindowJournalEditTest::completesFromTheColumnsEarlierValues()
{
    FreshDataHome home;
    const std::vector<int64_t> ids = ArchiveOf(3);
    // The first trip gets a purpose and a driver, the second a purpose only. The purpose column
    // should then offer two values and the driver column one, while the third trip is the one
    // being edited.
    TripEdit a;
    a.purpose = "Kundbesök Volvo";
    a.driver = "Anna";
    EditArchive({ids[0]}, a);
    TripEdit b;
    b.purpose = "Leverans";
    EditArchive({ids[1]}, b);

    Catalogue catalogue(Language::Swedish);
    JournalWindow window(catalogue, kSwedish, JournalHost{});
    window.show();
    QTableView& table = window.table();
    const int row = RowOfId(window, ids[2]);
    table.selectRow(row);
    table.edit(window.model().index(row, TripTableModel::Purpose));
    auto* editor = table.viewport()->findChild<QLineEdit*>(QStringLiteral("textEditor"));
    QVERIFY(editor && editor->completer());
    QCompleter& completer = *editor->completer();
    QCOMPARE(qobject_cast<QStringListModel*>(completer.model())->stringList(),
             QStringList({"Kundbesök Volvo", "Leverans"}));
    // The lower-case prefix must find "Kundbesök Volvo", so matching ignores case. "Leverans"
    // drops out, which leaves one completion.
    completer.setCompletionPrefix(QStringLiteral("kund"));
    QCOMPARE(completer.completionCount(), 1);
    QCOMPARE(completer.currentCompletion(), QStringLiteral("Kundbesök Volvo"));
    // The next editor has the same object name, so this one must be gone before the next lookup,
    // or the old one could be found.
    Escape(editor);

    // Each column offers its own values.
    table.edit(window.model().index(row, TripTableModel::Driver));
    editor = table.viewport()->findChild<QLineEdit*>(QStringLiteral("textEditor"));
    QVERIFY(editor && editor->completer());
    QCOMPARE(qobject_cast<QStringListModel*>(editor->completer()->model())->stringList(), QStringList({"Anna"}));
    Escape(editor);

    // A value just written is offered at the next edit.
    SelectRows(window, {row});
    TypeInto(window, row, TripTableModel::Contact, QStringLiteral("AB Bygg"));
    // The editor is opened on another trip than the one just written, which shows that the values
    // belong to the column and not to the row.
    table.edit(window.model().index(RowOfId(window, ids[0]), TripTableModel::Contact));
    editor = table.viewport()->findChild<QLineEdit*>(QStringLiteral("textEditor"));
    QVERIFY(editor);
    QCOMPARE(qobject_cast<QStringListModel*>(editor->completer()->model())->stringList(), QStringList({"AB Bygg"}));
}

void WindowJournalEditTest::anArchiveThatCannotBeWrittenRefusesTheEdit()
{
    FreshDataHome home;
    const std::vector<int64_t> ids = ArchiveOf(2);
    Catalogue catalogue(Language::Swedish);
    JournalWindow window(catalogue, kSwedish, JournalHost{});
    window.show();
    QCOMPARE(window.model().rowCount(), 2);
    const int row = RowOfId(window, ids[0]);
    SelectRows(window, {0, 1});
    // This edit succeeds. It makes the window use the archive while the file is still good, and it
    // puts the one entry on the undo stack that is counted further down.
    TypeInto(window, row, TripTableModel::Driver, QStringLiteral("Eva"));
    QCOMPARE(StoredTrips()[ids[1]].driver, std::string("Eva"));

    // The file is no archive any more (the window had it open for the edit
    // before): the edit is refused, the cells show what was there.
    const std::filesystem::path file = ArchivePathFromEnvironment();
    // The file is truncated and overwritten in place. The temporary stream closes at the end of
    // the statement, so all 4096 bytes are written before the next edit starts.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
    TypeInto(window, row, TripTableModel::Note, QStringLiteral("Ny anteckning"));
    QVERIFY2(window.StatusText().startsWith(QStringLiteral("Ändringen sparades inte: ")), qPrintable(window.StatusText()));
    // The message must go on after the fixed words, so that the user is given a reason.
    QVERIFY(window.StatusText().size() > QStringLiteral("Ändringen sparades inte: ").size());
    // Both rows were selected, so neither may keep the refused text.
    for (int r = 0; r < 2; ++r)
        QCOMPARE(window.model().index(r, TripTableModel::Note).data().toString(), QString());
    // Only the driver edit counts. A refused edit must not be put on the stack, or Ctrl+Z would
    // take back something that was never written.
    QCOMPARE(window.editing().UndoDepth(), std::size_t{1});
    // Opened anew, it is still refused.
    TypeInto(window, row, TripTableModel::Note, QStringLiteral("Ny anteckning"));
    QVERIFY2(window.StatusText().startsWith(QStringLiteral("Ändringen sparades inte: ")), qPrintable(window.StatusText()));
}

// Filters by the archive's fields at the model, with a trip the archive
// does not hold: only "all trips" keeps it.
void WindowJournalEditTest::theClassFilterKeepsExactlyItsTrips()
{
    auto journal = std::make_shared<const Journal>(MarchTrips(6));
    auto checks = std::make_shared<RepairPreview>();
    // The counts and marks are per record, not per trip. Every record is marked as kept.
    checks->records = checks->kept = journal->records.size();
    checks->keptRecords.assign(journal->records.size(), 1);
    Catalogue catalogue(Language::Swedish);
    TripTableModel model(catalogue, kSwedish);
    model.SetJournal(journal, checks);
    // Trip: class, purpose; trip 5 is not in the archive.
    TripNotes notes(6);
    const std::pair<TripClass, const char*> kept[] = {
        {TripClass::Business, "Möte"}, {TripClass::Business, ""}, {TripClass::Private, "Handla"},
        {TripClass::Unset, ""},        {TripClass::Unset, "Kurs"},
    };
    // Trips 0 to 4 get the archive ids 100 to 104. Trip 5 is never set, and that alone puts it
    // outside the archive.
    for (uint32_t t = 0; t < std::size(kept); ++t)
        notes.Set(t, 100 + t, kept[t].first, {QString::fromUtf8(kept[t].second), {}, {}, {}});
    model.SetNotes(std::move(notes));

    // Trip 5 has neither class nor purpose, yet WithoutPurpose gives only 1 and 3, and Unset only
    // 3 and 4: a trip the archive does not hold is not counted as one with empty fields.
    const struct {
        ClassFilter filter;
        std::set<uint32_t> trips;
    } cases[] = {
        {ClassFilter::AllTrips, {0, 1, 2, 3, 4, 5}}, {ClassFilter::WithoutPurpose, {1, 3}},
        {ClassFilter::Business, {0, 1}},             {ClassFilter::Private, {2}},
        {ClassFilter::Unset, {3, 4}},
    };
    // The same model goes through all the filters, so each must fully replace the one before.
    for (const auto& c : cases) {
        TripFilter filter;
        filter.classes = c.filter;
        model.SetFilter(filter);
        std::set<uint32_t> shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown.insert(model.RowAt(row).trip);
        QCOMPARE(shown, c.trips);
    }

    // The window's combo sets the model's filter.
    FreshDataHome home;
    ArchiveOf(2);
    JournalWindow window(catalogue, kSwedish, JournalHost{});
    window.show();
    auto* box = window.findChild<QComboBox*>(QStringLiteral("classFilter"));
    QVERIFY(box);
    // Here setCurrentIndex is enough to apply the filter, unlike the class editor in a cell, where
    // activated is emitted as well.
    box->setCurrentIndex(box->findData(static_cast<int>(ClassFilter::Private)));
    QCOMPARE(window.model().Filter().classes, ClassFilter::Private);
    // Newly imported trips have no class. Private therefore shows none of the two, and Unset below
    // shows both.
    QCOMPARE(window.model().rowCount(), 0);
    box->setCurrentIndex(box->findData(static_cast<int>(ClassFilter::Unset)));
    QCOMPARE(window.model().rowCount(), 2);
}

void WindowJournalEditTest::tripsOutsideTheArchiveAreNotEditable()
{
    auto journal = std::make_shared<const Journal>(MarchTrips(2));
    auto checks = std::make_shared<RepairPreview>();
    checks->keptRecords.assign(journal->records.size(), 1);
    Catalogue catalogue(Language::Swedish);
    TripTableModel model(catalogue, kSwedish);
    model.SetJournal(journal, checks);
    TripNotes notes(2);
    // Every editable column gets a value for trip 0, since the loop below expects text in each of
    // them. Trip 1 gets no archive id.
    notes.Set(0, 7, TripClass::Private, {QStringLiteral("Handla"), QStringLiteral("Affären"), QStringLiteral("Eva"),
                                         QStringLiteral("Regn")});
    model.SetNotes(std::move(notes));
    // The rows are looked up by trip, so the test does not depend on the model's default order.
    const int archived = model.RowOfTrip(0).value(), outside = model.RowOfTrip(1).value();
    for (const int column : TripTableModel::kNoteColumns) {
        QVERIFY(model.flags(model.index(archived, column)) & Qt::ItemIsEditable);
        QVERIFY(!(model.flags(model.index(outside, column)) & Qt::ItemIsEditable));
        QVERIFY(!model.index(archived, column).data().toString().isEmpty());
        QCOMPARE(model.index(outside, column).data().toString(), QString());
    }
    // The start comes from the log and is not something the archive lets the user note, so it
    // stays locked even for an archived trip.
    QVERIFY(!(model.flags(model.index(archived, TripTableModel::From)) & Qt::ItemIsEditable));
    QCOMPARE(model.index(archived, TripTableModel::Class).data().toString(), QStringLiteral("Privat"));
}

// Texts sort as words (the trips outside the archive first), ends by their
// place's name before the unnamed positions.
void WindowJournalEditTest::sortsByTheArchivesFieldsAndThePlaces()
{
    std::vector<TripRecord> records;
    // The trips share a start and differ in where they end. Trip 1 ends at 59.30 and trip 2 at
    // 59.50, the positions of the two places below, while trips 0 and 3 end at no named place.
    const float ends[][2] = {{59.40f, 18.0f}, {59.30f, 18.0f}, {59.50f, 18.0f}, {59.20f, 18.0f}};
    for (int k = 0; k < 4; ++k) {
        records.push_back(test::Point(4 + k, 8, 0, 59.0f, 17.0f, 0, 0x01));
        records.push_back(test::Point(4 + k, 8, 30, ends[k][0], ends[k][1], 12000, 0x07));
    }
    auto journal = std::make_shared<const Journal>(test::JournalOfRecords(std::move(records)));
    auto checks = std::make_shared<RepairPreview>();
    checks->keptRecords.assign(journal->records.size(), 1);
    Catalogue catalogue(Language::Swedish);
    TripTableModel model(catalogue, kSwedish);
    model.SetJournal(journal, checks);
    TripNotes notes(4);
    // Swedish sorts Ä after Z, so "Ärende" must come last. Sorted as a form of A it would come
    // before "Besök".
    notes.Set(0, 1, TripClass::Unset, {QStringLiteral("möte"), {}, {}, {}});
    notes.Set(1, 2, TripClass::Unset, {QStringLiteral("Ärende"), {}, {}, {}});
    notes.Set(2, 3, TripClass::Unset, {QStringLiteral("Besök"), {}, {}, {}});
    model.SetNotes(std::move(notes));
    Place north, south;
    north.name = QStringLiteral("Norrtull");
    north.position = {59.50, 18.0};
    south.name = QStringLiteral("Axelsberg");
    south.position = {59.30, 18.0};
    model.SetPlaces({north, south});

    // Reads the trips from the top row down, so the same lambda serves after each sort.
    const auto order = [&] {
        std::vector<uint32_t> trips;
        for (int row = 0; row < model.rowCount(); ++row)
            trips.push_back(model.RowAt(row).trip);
        return trips;
    };
    model.sort(TripTableModel::Purpose, Qt::AscendingOrder);
    QCOMPARE(order(), (std::vector<uint32_t>{3, 2, 0, 1}));  // –, Besök, möte, Ärende
    // By latitude alone the order would be 3, 1, 0, 2. Names come first and in alphabetical order,
    // and only the two unnamed ends are ordered by position.
    model.sort(TripTableModel::To, Qt::AscendingOrder);
    QCOMPARE(order(), (std::vector<uint32_t>{1, 2, 3, 0}));  // Axelsberg, Norrtull, 59.2, 59.4
    QCOMPARE(model.index(model.RowOfTrip(3).value(), TripTableModel::To).data().toString(),
             QStringLiteral("59.20000, 18.00000"));
}

void WindowJournalEditTest::fromAndToNameThePlacesAndFollowAReload()
{
    FreshDataHome home;
    const std::vector<int64_t> ids = ArchiveOf(3);
    {
        // The block closes this archive before the window opens its own.
        JournalArchive archive = OpenArchive();
        Place office;
        office.name = QStringLiteral("Kontoret");
        // This is where the trips start. They end nearly 3 km away, outside the place's default
        // radius, so the To column still shows coordinates.
        office.position = {59.3, 18.0};
        office.address = QStringLiteral("Storgatan 1");
        std::string error;
        QVERIFY2(archive.SetPlace(office, error), error.c_str());
    }
    Catalogue catalogue(Language::Swedish);
    JournalWindow window(catalogue, kSwedish, JournalHost{});
    window.show();
    TripTableModel& model = window.model();
    QCOMPARE(model.rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(model.index(row, TripTableModel::From).data().toString(), QStringLiteral("Kontoret, Storgatan 1"));
        QCOMPARE(model.index(row, TripTableModel::To).data().toString(), QStringLiteral("59.32000, 18.03000"));
    }
    QCOMPARE(model.headerData(TripTableModel::From, Qt::Horizontal).toString(), QStringLiteral("Från plats"));

    // Sorted newest first, two trips selected; then a place at the ends,
    // added beside the window, and the archive read again.
    window.table().sortByColumn(TripTableModel::Number, Qt::DescendingOrder);
    // The rows are looked up after the sort, which has moved them.
    SelectRows(window, {RowOfId(window, ids[0]), RowOfId(window, ids[1])});
    {
        JournalArchive archive = OpenArchive();
        Place customer;
        customer.name = QStringLiteral("Kunden");
        customer.position = {59.32, 18.03};
        // The trips' ends show as exactly these coordinates to five decimals, so they lie within
        // about a metre of the centre and well inside 50 metres.
        customer.radiusMetres = 50;
        std::string error;
        QVERIFY2(archive.SetPlace(customer, error), error.c_str());
    }
    // The place was added through another archive object, so the window learns of it only by
    // reading again. That must not cost the user the sort order or the selection.
    window.ReloadArchive();
    QCOMPARE(model.rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(model.index(row, TripTableModel::To).data().toString(), QStringLiteral("Kunden"));
    QCOMPARE(window.table().horizontalHeader()->sortIndicatorSection(), TripTableModel::Number);
    // Descending by number puts the last trip on top, so the rows themselves are still sorted and
    // not just the header's arrow.
    QCOMPARE(window.ArchiveIdOf(model.RowAt(0).trip), ids[2]);
    // Compared by archive id, because a row number could stay selected while another trip had
    // moved into it.
    std::set<int64_t> selected;
    for (const QModelIndex& index : window.table().selectionModel()->selectedRows())
        selected.insert(window.ArchiveIdOf(model.RowAt(index.row()).trip));
    QCOMPARE(selected, (std::set<int64_t>{ids[0], ids[1]}));
}

// Supplies main with a QApplication and runs the slots. The moc output is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(WindowJournalEditTest)
#include "window_journal_edit_test.moc"
