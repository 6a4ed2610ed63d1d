// The journal window on the virtual unit, offscreen: it reads the unit's
// trips into the table with the repair's verdicts, draws the selected trips
// on the map, the preview marks what a repair would drop and says how many
// records it keeps, none of it sends a write command; "Repair now" asks,
// repairs (with a backup) and reads the journal again.

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "app/window/journal_window.h"
#include "app/window/main_window.h"
#include "app/window/trip_map_view.h"
#include "sim/pty_unit.h"
#include "tests/window/window_test_support.h"

using namespace lumvik;
using namespace lumvik::window_test;

namespace {

const QLocale kSwedish(QLocale::Swedish, QLocale::Sweden);

// Letters of the commands that write: flash programming and EEPROM writes.
bool HeardAWrite(const sim::PtyUnit& unit)
{
    for (const sim::ReceivedCommand& c : unit.Log())
        if (c.letter == 'd' || c.letter == 'f')
            return true;
    return false;
}

// Pixels of the map's line colour.
int LinePixels(TripMapView& map)
{
    const QImage image = map.grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == qRgb(0x1f, 0x5f, 0xb4);
    return count;
}

}  // namespace

class WindowJournalTest : public QObject {
    Q_OBJECT

private slots:
    void readsSelectsPreviewsAndRepairs();
    void cancelStopsTheRead();
};

void WindowJournalTest::readsSelectsPreviewsAndRepairs()
{
    FreshDataHome home;
    sim::PtyUnit unit(DamagedUnit());
    QString asked;
    const QTemporaryDir reports;
    const QString reportPath = reports.filePath(QStringLiteral("journal.pdf"));
    WindowConfig config;
    config.makeLink = PortOf(unit);
    config.chooseReportFile = [&reportPath] { return reportPath; };
    config.language = Language::Swedish;
    config.locale = kSwedish;
    config.confirmJournalRepair = [&asked](const QString& question) {
        asked = question;
        return true;
    };
    MainWindow window(std::move(config));
    window.show();

    window.findChild<QAction*>(QStringLiteral("journalAction"))->trigger();
    JournalWindow* journal = window.JournalView();
    QVERIFY(journal);
    QSignalSpy shown(journal, &JournalWindow::JournalShown);
    QVERIFY(shown.wait(30000));

    // Six trips: the good one, the one whose start trip meter is not zero,
    // the too short one, the one with two end points, the too fast one and
    // the one the current point ends.
    TripTableModel& model = journal->model();
    QCOMPARE(model.rowCount(), 6);
    const TripVerdict expected[] = {TripVerdict::Kept, TripVerdict::TripDropped, TripVerdict::TripDropped,
                                    TripVerdict::Kept, TripVerdict::TripDropped, TripVerdict::Kept};
    for (int row = 0; row < 6; ++row)
        QCOMPARE(model.RowAt(row).verdict, expected[row]);
    QCOMPARE(model.index(4, TripTableModel::Check).data().toString(),
             QStringLiteral("Resan tas bort: för hög medelhastighet"));

    // Three trips selected: their seven points on the map, as lines.
    QTableView& table = journal->table();
    table.clearSelection();
    for (int row : {0, 3, 5})
        table.selectionModel()->select(model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(journal->map().PointCount(), std::size_t{7});
    QCOMPARE(journal->map().CrossedCount(), std::size_t{0});
    QTRY_VERIFY(journal->map().TracksDrawn());
    QVERIFY(LinePixels(journal->map()) > 50);

    // The preview: the dropped rows marked, their points crossed out on the
    // map, the records a repair keeps counted.
    QVERIFY(!model.index(1, 0).data(Qt::BackgroundRole).isValid());
    journal->findChild<QPushButton*>(QStringLiteral("previewButton"))->click();
    QVERIFY(shown.wait(30000));
    QCOMPARE(journal->StatusText(),
             QStringLiteral("Förhandsgranskning: 7 av 13 poster skulle behållas och 6 tas bort. Antal fel funna: 7. "
                            "Inget skrivs."));
    for (int row = 0; row < 6; ++row)
        QCOMPARE(model.index(row, 0).data(Qt::BackgroundRole).isValid(), expected[row] != TripVerdict::Kept);
    table.clearSelection();
    table.selectRow(2);
    QCOMPARE(journal->map().CrossedCount(), std::size_t{2});
    QVERIFY(!HeardAWrite(unit));

    // Print: the PDF is written and the status line names it.
    journal->findChild<QPushButton*>(QStringLiteral("printButton"))->click();
    QVERIFY(shown.wait(30000));
    QCOMPARE(journal->StatusText(), QStringLiteral("Körjournalen sparad i %1").arg(reportPath));
    QVERIFY(QFileInfo(reportPath).size() > 0);
    QVERIFY(!HeardAWrite(unit));

    // Repair now: asked, repaired, read again.
    journal->findChild<QPushButton*>(QStringLiteral("repairNowButton"))->click();
    QVERIFY(asked.contains(QStringLiteral("7 av 13")));
    QVERIFY(shown.wait(30000));
    QVERIFY(HeardAWrite(unit));
    QVERIFY(!QDir(home.BackupFolder()).entryList(QDir::Files).isEmpty());
    QCOMPARE(model.rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(model.RowAt(row).verdict, TripVerdict::Kept);
}

// Cancel while the flash is being read: the read stops, the window says
// so and shows no journal, and the unit hears no write.
void WindowJournalTest::cancelStopsTheRead()
{
    sim::PtyUnit unit(DamagedUnit());
    auto gate = std::make_shared<LineGate>('e');
    WindowConfig config;
    config.makeLink = [port = PortOf(unit), gate] { return std::make_unique<GatedLink>(port(), gate); };
    config.language = Language::Swedish;
    config.locale = kSwedish;
    MainWindow window(std::move(config));
    window.show();

    window.ShowJournal();
    JournalWindow* journal = window.JournalView();
    QVERIFY(journal);
    QSignalSpy shown(journal, &JournalWindow::JournalShown);
    QTRY_VERIFY_WITH_TIMEOUT(gate->Reached(), 10000);
    auto* cancel = journal->findChild<QPushButton*>(QStringLiteral("cancelButton"));
    QVERIFY(cancel->isVisible() && cancel->isEnabled());
    QVERIFY(journal->Busy());
    cancel->click();
    gate->Open();
    QVERIFY(shown.wait(30000));
    QCOMPARE(journal->StatusText(), QStringLiteral("Körjournalen kunde inte läsas."));
    QCOMPARE(journal->model().rowCount(), 0);
    QVERIFY(!cancel->isVisible());
    QVERIFY(!HeardAWrite(unit));
}

QTEST_MAIN(WindowJournalTest)
#include "window_journal_test.moc"
