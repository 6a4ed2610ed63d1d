// The journal window and the main window together, offscreen, on the
// virtual unit: the preview counts findings as the repair does, the journal
// window follows what the main window does to its source (a dump opened and
// closed, a repair, an erase), and the main window's Stop ends a read but
// never a write. Then the journal window's own details: long durations, the
// whole text of a cut cell, where it opens, what it remembers, its keys.

#include <QAction>
#include <QCheckBox>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/window/journal_window.h"
#include "app/window/main_window.h"
#include "app/window/cut_cell_tips.h"
#include "core/locale_format.h"
#include "journal/repair_preview.h"
#include "sim/pty_unit.h"
#include "tests/window/window_test_support.h"

using namespace lumvik;
using namespace lumvik::window_test;

namespace {

const QLocale kSwedish(QLocale::Swedish, QLocale::Sweden);
const Catalogue kCatalogue(Language::Swedish);

// Rows marked as trips the unit no longer holds.
int OnlyInArchive(TripTableModel& model)
{
    int n = 0;
    for (int row = 0; row < model.rowCount(); ++row)
        n += model.index(row, TripTableModel::Check).data().toString() == kCatalogue.Text(Msg::JournalOnlyInArchive);
    return n;
}

bool HeardAWrite(const sim::PtyUnit& unit)
{
    for (const sim::ReceivedCommand& c : unit.Log())
        if (c.letter == 'd' || c.letter == 'f')
            return true;
    return false;
}

WindowConfig SwedishConfig(std::function<std::unique_ptr<SerialLink>()> link)
{
    WindowConfig config;
    config.makeLink = std::move(link);
    config.language = Language::Swedish;
    config.locale = kSwedish;
    return config;
}

QStringList Log(const MainWindow& window)
{
    return LogLines(window.findChild<QPlainTextEdit*>("logPane"));
}

}  // namespace

class WindowJournalFollowTest : public QObject {
    Q_OBJECT

private slots:
    void previewCountsAsTheRepair_data();
    void previewCountsAsTheRepair();
    void followsTheDumpAndTheUnit();
    void stopEndsAReadButNeverAWrite();
    void tableAndWindowDetails();
};

void WindowJournalFollowTest::previewCountsAsTheRepair_data()
{
    QTest::addColumn<bool>("wholeMemory");
    QTest::newRow("stored log") << false;
    // Every slot of the area: the never written ones count too, in the
    // thousands.
    QTest::newRow("whole memory") << true;
}

void WindowJournalFollowTest::previewCountsAsTheRepair()
{
    QFETCH(bool, wholeMemory);
    FreshDataHome home;
    sim::PtyUnit unit(DamagedUnit());
    MainWindow window(SwedishConfig(PortOf(unit)));
    window.show();
    window.findChild<QCheckBox*>("wholeMemoryCheck")->setChecked(wholeMemory);

    // The bar names the journal's build after the read.
    auto* bar = window.findChild<QProgressBar*>("progressBar");
    QStringList barTexts;
    connect(bar, &QProgressBar::valueChanged, &window, [&] { barTexts << bar->text(); });

    window.ShowJournal();
    JournalWindow* journal = window.JournalView();
    QVERIFY(journal);
    QSignalSpy shown(journal, &JournalWindow::JournalShown);
    QVERIFY(shown.wait(60000));
    QVERIFY(std::any_of(barTexts.begin(), barTexts.end(),
                        [](const QString& t) { return t.startsWith(QStringLiteral("Bygger körjournalen")); }));
    journal->findChild<QPushButton*>("previewButton")->click();
    QVERIFY(shown.wait(60000));
    const QString preview = journal->StatusText();

    // The repair of the main window on the same unit, limits and choice.
    QSignalSpy finished(&window, &MainWindow::OperationFinished);
    window.findChild<QPushButton*>("repairButton")->click();
    QVERIFY(finished.wait(60000));
    const QStringList log = Log(window);
    const auto found = std::find_if(log.begin(), log.end(),
                                    [](const QString& l) { return l.startsWith(QStringLiteral("Antal fel funna: ")); });
    QVERIFY(found != log.end());
    const qlonglong errors = found->mid(17).toLongLong();
    QVERIFY(errors > 0);
    QVERIFY(preview.contains(QStringLiteral("Antal fel funna: %1.").arg(FormatGroupedCount(kSwedish, errors))));
    if (wholeMemory)
        QVERIFY(errors > 999);  // and so written grouped

    // The repair changed the unit: the journal says so and reads it again.
    QCOMPARE(journal->StatusText(), kCatalogue.Text(Msg::JournalUnitChanged));
    QCOMPARE(journal->model().rowCount(), 0);
    QVERIFY(shown.wait(60000));
    QVERIFY(journal->model().rowCount() > 0);
    // The stored log holds what the repair kept. (The whole area still
    // holds what lay beyond it.)
    for (int row = 0; row < journal->model().rowCount() && !wholeMemory; ++row)
        QCOMPARE(journal->model().RowAt(row).verdict, TripVerdict::Kept);
}

void WindowJournalFollowTest::followsTheDumpAndTheUnit()
{
    FreshDataHome home;
    sim::PtyUnit unit(DamagedUnit());
    const QTemporaryDir dumps;
    const QString dumpFile = WriteServiceDump(UnitWithEarlierLog(), dumps.path());
    WindowConfig config = SwedishConfig(PortOf(unit));
    config.chooseDumpFile = [&dumpFile] { return dumpFile; };
    MainWindow window(std::move(config));
    window.show();

    window.ShowJournal();
    JournalWindow* journal = window.JournalView();
    QSignalSpy shown(journal, &JournalWindow::JournalShown);
    QVERIFY(shown.wait(60000));
    QCOMPARE(journal->model().rowCount(), 6);
    auto* repairNow = journal->findChild<QPushButton*>("repairNowButton");
    QVERIFY(repairNow->isEnabled());

    // A dump opened: the unit's journal goes, the dump's is read, and
    // nothing offers to write to it.
    window.OpenServiceDump();
    QCOMPARE(journal->StatusText(), kCatalogue.Text(Msg::JournalSourceDumpOpened));
    QCOMPARE(journal->model().rowCount(), 0);
    QVERIFY(shown.wait(60000));
    // The dump is of the same unit: its two trips, and the unit's six read
    // before, kept in the archive and not in the dump.
    QCOMPARE(journal->model().rowCount(), 8);
    QCOMPARE(OnlyInArchive(journal->model()), 6);
    QVERIFY(!repairNow->isEnabled());
    QCOMPARE(repairNow->toolTip(), kCatalogue.Text(Msg::JournalRepairNeedsUnit));

    // Closed again: the unit's journal.
    window.CloseServiceDump();
    QCOMPARE(journal->StatusText(), kCatalogue.Text(Msg::JournalSourceDumpClosed));
    QVERIFY(shown.wait(60000));
    QCOMPARE(journal->model().rowCount(), 8);
    QCOMPARE(OnlyInArchive(journal->model()), 2);
    QVERIFY(repairNow->isEnabled());
    QVERIFY(repairNow->toolTip().isEmpty());

    // An erase: while its question waits the bar is empty and says
    // nothing; afterwards the journal is read again and is empty, said in
    // the main window's words.
    auto* bar = window.findChild<QProgressBar*>("progressBar");
    BoxAnswerer answerer(&window, {Answer::ClickYes});
    bool barEmptyWhileAsked = false;
    answerer.onBox = [&](QMessageBox*) {
        barEmptyWhileAsked = bar->value() == bar->minimum() && !bar->isTextVisible();
    };
    QSignalSpy finished(&window, &MainWindow::OperationFinished);
    window.findChild<QPushButton*>("eraseButton")->click();
    QVERIFY(finished.wait(60000));
    QVERIFY(answerer.Done());
    QVERIFY(barEmptyWhileAsked);
    QVERIFY(shown.wait(60000));
    QCOMPARE(journal->StatusText(), kCatalogue.Text(Msg::NoLoggerData));
    // The erased trips are still in the archive, shown without a read to compare with.
    QCOMPARE(journal->model().rowCount(), 8);
    QCOMPARE(OnlyInArchive(journal->model()), 0);
}

void WindowJournalFollowTest::stopEndsAReadButNeverAWrite()
{
    FreshDataHome home;
    struct Case {
        char gate;  // the command held: a flash read, or a flash programming
        bool stops;
    };
    for (const Case c : {Case{'e', true}, Case{'d', false}}) {
        sim::PtyUnit unit(DamagedUnit());
        auto gate = std::make_shared<LineGate>(c.gate);
        MainWindow window(
            SwedishConfig([port = PortOf(unit), gate] { return std::make_unique<GatedLink>(port(), gate); }));
        window.show();
        auto* stop = window.findChild<QAction*>("stopAction");
        QVERIFY(!stop->isEnabled());  // nothing runs

        QSignalSpy finished(&window, &MainWindow::OperationFinished);
        window.findChild<QPushButton*>("repairButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(gate->Reached(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(stop->isEnabled(), c.stops, 10000);
        // Esc is the action's key.
        QCOMPARE(stop->shortcut(), QKeySequence(Qt::Key_Escape));
        stop->trigger();
        gate->Open();
        QVERIFY(finished.wait(60000));
        QVERIFY(!stop->isEnabled());
        QCOMPARE(HeardAWrite(unit), !c.stops);
        QCOMPARE(Log(window).last() == QStringLiteral("Klart!"), !c.stops);
    }
}

namespace {

TripRecord At(uint8_t flags, float latitude, float tripMeter, const QDateTime& utc)
{
    TripRecord r{};
    r.setLatitude(latitude);
    r.setLongitude(18.0f);
    r.setTripMeter(tripMeter);
    const QDate d = utc.date();
    const QTime t = utc.time();
    r.setTimeBytes({static_cast<uint8_t>(d.year() - 2000), static_cast<uint8_t>(d.month()),
                    static_cast<uint8_t>(d.day()), static_cast<uint8_t>(t.hour()), static_cast<uint8_t>(t.minute()),
                    static_cast<uint8_t>(t.second())});
    r.pointFlags = flags;
    return r;
}

}  // namespace

void WindowJournalFollowTest::tableAndWindowDetails()
{
    QSettings().clear();
    QWidget main;
    main.setGeometry(200, 150, 600, 400);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));

    auto journal = std::make_unique<JournalWindow>(kCatalogue, kSwedish, JournalHost{}, &main);
    // Two trips: one of two days, three hours and a quarter, one of ten
    // minutes.
    const QDateTime start(QDate(2024, 3, 4), QTime(8, 0), Qt::UTC);
    const std::vector<TripRecord> records{
        At(0x01, 59.0f, 0, start), At(0x07, 59.5f, 100000, start.addSecs(2 * 86400 + 3 * 3600 + 15 * 60 + 40)),
        At(0x01, 59.5f, 0, start.addDays(3)), At(0x07, 59.55f, 6000, start.addDays(3).addSecs(600))};
    auto built = std::make_shared<Journal>(BuildJournal(records, {}, {}));
    auto checks = std::make_shared<RepairPreview>(PreviewRepair(*built, records, {}, kCatalogue, kSwedish, {}));
    journal->ShowJournal(built, checks, RepairLimits{});
    TripTableModel& model = journal->model();
    QCOMPARE(model.index(0, TripTableModel::Duration).data().toString(), QStringLiteral("2 d 03:15"));
    QCOMPARE(model.index(1, TripTableModel::Duration).data().toString(), QStringLiteral("0:10:00"));

    // Opened centred on the main window, as far as the screen lets it: the
    // test screen is narrower than the window can be.
    journal->resize(400, 300);
    journal->show();
    QVERIFY(QTest::qWaitForWindowExposed(journal.get()));
    const QRect screen = main.screen()->availableGeometry();
    const QRect frame = journal->frameGeometry();
    QVERIFY(frame.height() < screen.height());
    QVERIFY(std::abs(frame.center().y() - main.frameGeometry().center().y()) <= 2);
    QCOMPARE(frame.left(), frame.width() < screen.width() ? main.frameGeometry().center().x() - frame.width() / 2
                                                          : screen.left());

    // A cut cell carries its whole text as a tooltip; a whole one none.
    QTableView& table = journal->table();
    const QModelIndex date = model.index(0, TripTableModel::Date);
    QCOMPARE(date.data().toString(), QStringLiteral("2024-03-04"));
    table.setColumnWidth(TripTableModel::Date, 30);
    QCOMPARE(journal->cellTips().TipFor(table, date), QStringLiteral("2024-03-04"));
    table.setColumnWidth(TripTableModel::Date, 300);
    QVERIFY(journal->cellTips().TipFor(table, date).isEmpty());
    QVERIFY(journal->cellTips().TipFor(table, model.index(0, TripTableModel::Number)).isEmpty());

    // The keys, and a mnemonic of its own on every button.
    QCOMPARE(journal->findChild<QShortcut*>("printShortcut")->key(), QKeySequence(Qt::CTRL | Qt::Key_P));
    QCOMPARE(journal->findChild<QShortcut*>("readShortcut")->key(), QKeySequence(Qt::Key_F5));
    QSet<QChar> letters;
    for (const QAbstractButton* b : journal->findChildren<QAbstractButton*>()) {
        const qsizetype at = b->text().indexOf(QLatin1Char('&'));
        if (b->text().isEmpty())
            continue;
        QVERIFY2(at >= 0 && at + 1 < b->text().size(), qPrintable(b->text()));
        QVERIFY2(!letters.contains(b->text()[at + 1].toLower()), qPrintable(b->text()));
        letters.insert(b->text()[at + 1].toLower());
    }

    // Ctrl+W closes it; its size and splitters are there the next time.
    journal->findChild<QSplitter*>("tableSplitter")->setSizes({100, 280});
    const QByteArray split = journal->findChild<QSplitter*>("tableSplitter")->saveState();
    const QSize left = journal->size();  // as small as its controls let it be
    QVERIFY(left != QSize(1180, 760));
    journal->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(journal.get()));
    QTest::keyClick(journal.get(), Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!journal->isVisible());
    journal.reset();
    JournalWindow again(kCatalogue, kSwedish, JournalHost{}, &main);
    QCOMPARE(again.size(), left);
    QCOMPARE(again.findChild<QSplitter*>("tableSplitter")->saveState(), split);
}

QTEST_MAIN(WindowJournalFollowTest)
#include "window_journal_follow_test.moc"
