// The journal window on the virtual unit, offscreen: it reads the unit's
// trips into the table with the repair's verdicts, draws the selected trips
// on the map, the preview marks what a repair would drop and says how many
// records it keeps, none of it sends a write command; "Repair now" asks,
// repairs (with a backup) and reads the journal again. The print holds what
// the table shows, refuses while a date field is red, asks before a long
// journal and runs on the worker thread, with progress and a cancel.

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "app/window/journal_window.h"
#include "app/window/main_window.h"
#include "app/window/trip_map_view.h"
#include "journal/view/journal_report.h"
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

// pdftotext's lines of a PDF, laid out as on the page.
QStringList PdfLines(const QString& path)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!text.waitForFinished(20000))
        return {};
    return QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\n'));
}

int PdfPages(const QString& path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    if (!info.waitForFinished(20000))
        return -1;
    const QString line =
        QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n')).filter(QStringLiteral("Pages:")).value(0);
    return line.section(QLatin1Char(':'), 1).trimmed().toInt();
}

// 1,200 trips of 10 km, four a day from 2023-01-01: a report of more than
// fifty pages.
sim::UnitState UnitWithManyTrips()
{
    std::vector<TripRecord> stored;
    const QDateTime first(QDate(2023, 1, 1), QTime(6, 0), Qt::UTC);
    const auto point = [](uint8_t flags, float meters, const QDateTime& t) {
        TripRecord r{};
        r.setLatitude(59.3f);
        r.setLongitude(18.0f + meters / 1e6f);
        r.setTripMeter(meters);
        r.setTimeBytes({static_cast<uint8_t>(t.date().year() - 2000), static_cast<uint8_t>(t.date().month()),
                        static_cast<uint8_t>(t.date().day()), static_cast<uint8_t>(t.time().hour()),
                        static_cast<uint8_t>(t.time().minute()), 0});
        r.pointFlags = flags;
        return r;
    };
    for (int k = 0; k < 1200; ++k) {
        const QDateTime start = first.addSecs(k * 6 * 3600);
        stored.push_back(point(0x01, 0, start));
        stored.push_back(point(0x07, 10000, start.addSecs(900)));
    }
    const TripRecord current = stored.back();
    stored.pop_back();
    return UnitWithLog(stored, current, 3000);
}

// The main window in Swedish on `unit`, its journal window open and reading,
// the report going to a file in a folder of its own.
struct PrintRig {
    explicit PrintRig(const sim::PtyUnit& unit) : window(Config(unit, reportPath))
    {
        window.show();
        window.ShowJournal();
        journal = window.JournalView();
        if (journal)
            shown = std::make_unique<QSignalSpy>(journal, &JournalWindow::JournalShown);
    }
    static WindowConfig Config(const sim::PtyUnit& unit, const QString& reportPath)
    {
        WindowConfig config;
        config.makeLink = PortOf(unit);
        config.chooseReportFile = [reportPath] { return reportPath; };
        config.language = Language::Swedish;
        config.locale = kSwedish;
        return config;
    }

    const QTemporaryDir reports;
    const QString reportPath = reports.filePath(QStringLiteral("journal.pdf"));
    MainWindow window;
    JournalWindow* journal = nullptr;
    std::unique_ptr<QSignalSpy> shown;
};

}  // namespace

class WindowJournalTest : public QObject {
    Q_OBJECT

private slots:
    void readsSelectsPreviewsAndRepairs();
    void cancelStopsTheRead();
    void printHoldsWhatTheTableShows();
    void aLongPrintAsksFirstAndCanBeCancelled();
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
    // The unit keeps three trips; the three the repair dropped are still in
    // the archive, marked as no longer on the unit.
    QCOMPARE(model.rowCount(), 6);
    int onlyInArchive = 0;
    for (int row = 0; row < 6; ++row) {
        if (model.index(row, TripTableModel::Check).data().toString() == QStringLiteral("Bara i arkivet"))
            ++onlyInArchive;
        else
            QCOMPARE(model.RowAt(row).verdict, TripVerdict::Kept);
    }
    QCOMPARE(onlyInArchive, 3);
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

// The PDF holds the rows of the table as it stands: only trips with
// findings, sorted by distance, longest first, each marked as the preview
// marks it. A date field that cannot be read, or a range the wrong way
// round, prints nothing and says why.
void WindowJournalTest::printHoldsWhatTheTableShows()
{
    sim::PtyUnit unit(DamagedUnit());
    PrintRig rig(unit);
    QVERIFY(rig.journal && rig.shown->wait(30000));
    JournalWindow* journal = rig.journal;
    QSignalSpy& shown = *rig.shown;
    const QString& reportPath = rig.reportPath;
    journal->findChild<QPushButton*>(QStringLiteral("previewButton"))->click();
    QVERIFY(shown.wait(30000));

    journal->findChild<QCheckBox*>(QStringLiteral("onlyFindings"))->setChecked(true);
    journal->table().sortByColumn(TripTableModel::Distance, Qt::DescendingOrder);
    TripTableModel& model = journal->model();
    QCOMPARE(model.rowCount(), 3);
    auto* print = journal->findChild<QPushButton*>(QStringLiteral("printButton"));
    print->click();
    QVERIFY(shown.wait(30000));

    QStringList tripLines;
    const QStringList lines = PdfLines(reportPath);
    for (const QString& line : lines)
        if (line.contains(QStringLiteral("2023-05-17")) && !line.contains(QStringLiteral("Period")))
            tripLines << line;
    QCOMPARE(tripLines.size(), model.rowCount());
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString km = model.index(row, TripTableModel::Distance).data().toString();
        QVERIFY2(tripLines[row].contains(km), qPrintable(tripLines[row] + QStringLiteral(" / ") + km));
        QCOMPARE(tripLines[row].contains(QStringLiteral("×")), model.RowAt(row).verdict == TripVerdict::TripDropped);
    }
    QVERIFY(!lines.filter(QStringLiteral("× resan tas bort vid en reparation")).isEmpty());

    struct DateCase {
        const char* from;
        const char* to;
        const char* why;
    };
    const DateCase cases[] = {
        {"2023-13-01", "", "Inget skrivs ut: Det datumet finns inte: 2023-13-01."},
        {"2023-05-18", "2023-05-17", "Inget skrivs ut: Från-datumet ligger efter till-datumet."},
    };
    auto* from = journal->findChild<QLineEdit*>(QStringLiteral("fromDate"));
    auto* to = journal->findChild<QLineEdit*>(QStringLiteral("toDate"));
    for (const DateCase& c : cases) {
        QVERIFY(QFile::remove(reportPath));
        from->setText(QString::fromUtf8(c.from));
        to->setText(QString::fromUtf8(c.to));
        print->click();
        QCOMPARE(journal->StatusText(), QString::fromUtf8(c.why));
        QVERIFY(!journal->Busy());
        QVERIFY(!QFileInfo::exists(reportPath));
        from->clear();
        to->clear();
        print->click();
        QVERIFY(shown.wait(30000));
        QVERIFY(QFileInfo::exists(reportPath));
    }
}

// More than fifty pages: the question names them and the trips; "narrow
// with the filter" prints nothing and puts the cursor in the filter. Printed
// after all, the work runs on the worker thread with the main window's
// progress bar named "printing", and Cancel stops it with no file left.
void WindowJournalTest::aLongPrintAsksFirstAndCanBeCancelled()
{
    // An archive of its own: the same virtual unit's trips of the other tests are not on this one.
    FreshDataHome home;
    sim::PtyUnit unit(UnitWithManyTrips());
    PrintRig rig(unit);
    QVERIFY(rig.journal && rig.shown->wait(30000));
    JournalWindow* journal = rig.journal;
    QSignalSpy& shown = *rig.shown;
    const QString& reportPath = rig.reportPath;
    TripTableModel& model = journal->model();
    QCOMPARE(model.rowCount(), 1200);
    std::vector<std::size_t> trips;
    for (int row = 0; row < model.rowCount(); ++row)
        trips.push_back(model.RowAt(row).trip);
    const int pages = ReportPageCount(*model.journal(), trips);
    QVERIFY(pages > JournalWindow::kPagesWithoutAsking);
    const QString pagesText = kSwedish.toString(pages);
    auto* print = journal->findChild<QPushButton*>(QStringLiteral("printButton"));
    auto* cancel = journal->findChild<QPushButton*>(QStringLiteral("cancelButton"));

    {
        BoxAnswerer answerer(journal, {Answer::ClickNo});
        print->click();
        QVERIFY(answerer.Done());
        QVERIFY(answerer.seen[0].text.contains(pagesText + QStringLiteral(" sidor (") + kSwedish.toString(1200) +
                                               QStringLiteral(" resor)")));
        QCOMPARE(answerer.seen[0].buttonTexts.contains(QStringLiteral("Skriv ut alla %1 sidor").arg(pagesText)), true);
        QVERIFY(answerer.seen[0].buttonTexts.contains(QStringLiteral("Avgränsa med filtret")));
        QVERIFY(!journal->Busy());
        QCOMPARE(journal->focusWidget(), journal->findChild<QLineEdit*>(QStringLiteral("fromDate")));
        QVERIFY(!QFileInfo::exists(reportPath));
    }
    {
        BoxAnswerer answerer(journal, {Answer::ClickYes});
        print->click();
        QVERIFY(answerer.Done());
        // The GUI thread is free at once; the print can be cancelled.
        QVERIFY(journal->Busy());
        QVERIFY(cancel->isVisible() && cancel->isEnabled());
        cancel->click();
        QVERIFY(shown.wait(30000));
        QCOMPARE(journal->StatusText(),
                 QStringLiteral("Rapporten avbröts innan den var klar; %1 har inte ersatts.").arg(reportPath));
        QVERIFY(!QFileInfo::exists(reportPath));
    }
    {
        auto* bar = rig.window.findChild<QProgressBar*>(QStringLiteral("progressBar"));
        QStringList formats;
        connect(bar, &QProgressBar::valueChanged, bar, [&formats, bar] { formats << bar->format(); });
        BoxAnswerer answerer(journal, {Answer::ClickYes});
        print->click();
        QVERIFY(shown.wait(60000));
        QCOMPARE(journal->StatusText(), QStringLiteral("Körjournalen sparad i %1").arg(reportPath));
        QCOMPARE(PdfPages(reportPath), pages);
        QVERIFY(formats.contains(QStringLiteral("Skriver ut %p %")));
    }
}

QTEST_MAIN(WindowJournalTest)
#include "window_journal_test.moc"
