// The journal window over the archive, offscreen: it opens on the archive's
// trips without a unit, lists the archive's units to choose from, shows a
// read of the unit with the archive's trips the unit no longer holds marked,
// seals a month and marks the values changed after it, and with a damaged
// archive says so on one line and shows the read as before.

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/window/journal_window.h"
#include "app/window/main_window.h"
#include "journal/archive/archive.h"
#include "journal/archive/archive_location.h"
#include "sim/pty_unit.h"
#include "tests/support/march_trips.h"
#include "tests/window/window_test_support.h"

using namespace lumvik;
using namespace lumvik::window_test;

namespace {

const QLocale kSwedish(QLocale::Swedish, QLocale::Sweden);
constexpr uint64_t kUnitA = 0x1111'2222'3333'4444ull;
constexpr uint64_t kUnitB = 0x5555'6666'7777'8888ull;

// The rows whose check column says `text`.
int RowsSaying(TripTableModel& model, const QString& text)
{
    int n = 0;
    for (int row = 0; row < model.rowCount(); ++row)
        n += model.index(row, TripTableModel::Check).data().toString() == text;
    return n;
}

// The main window in Swedish on `unit`, its journal window open and reading.
WindowConfig ConfigFor(const sim::PtyUnit& unit)
{
    WindowConfig config;
    config.makeLink = PortOf(unit);
    config.language = Language::Swedish;
    config.locale = kSwedish;
    return config;
}

}  // namespace

class WindowJournalArchiveTest : public QObject {
    Q_OBJECT

private slots:
    void opensOnTheArchiveWithoutAUnit();
    void marksTripsNoLongerOnTheUnit();
    void sealsAMonthAndMarksLaterChanges();
    void aDamagedArchiveLeavesTheRead();
};

void WindowJournalArchiveTest::opensOnTheArchiveWithoutAUnit()
{
    FreshDataHome home;
    {
        JournalArchive archive = OpenArchive();
        ImportJournal(archive, kUnitA, test::MarchTrips(4, 3, 59.3f));
        ImportJournal(archive, kUnitB, test::MarchTrips(10, 1, 57.7f));
    }
    Catalogue catalogue(Language::Swedish);
    JournalWindow window(catalogue, kSwedish, JournalHost{});
    window.show();

    auto* units = window.findChild<QComboBox*>(QStringLiteral("archiveUnits"));
    QVERIFY(units);
    QCOMPARE(units->count(), 2);
    QVERIFY(units->isEnabled());
    // Without a read nothing is known of what the unit holds: no marks.
    const int a = units->findData(QVariant::fromValue<qulonglong>(kUnitA));
    const int b = units->findData(QVariant::fromValue<qulonglong>(kUnitB));
    QVERIFY(a >= 0 && b >= 0);
    units->setCurrentIndex(a);
    emit units->activated(a);
    QCOMPARE(window.model().rowCount(), 3);
    QCOMPARE(RowsSaying(window.model(), QStringLiteral("Bara i arkivet")), 0);
    QVERIFY(window.ArchiveIdOf(window.model().RowAt(0).trip) > 0);

    units->setCurrentIndex(b);
    emit units->activated(b);
    QCOMPARE(window.model().rowCount(), 1);
    QCOMPARE(window.model().index(0, TripTableModel::Date).data().toString(), QStringLiteral("2024-03-10"));
}

void WindowJournalArchiveTest::marksTripsNoLongerOnTheUnit()
{
    FreshDataHome home;
    sim::PtyUnit unit(DamagedUnit());
    MainWindow window(ConfigFor(unit));
    window.show();
    window.findChild<QAction*>(QStringLiteral("journalAction"))->trigger();
    JournalWindow* journal = window.JournalView();
    QVERIFY(journal);
    QSignalSpy shown(journal, &JournalWindow::JournalShown);
    QVERIFY(shown.wait(30000));

    // The read is kept: the unit is in the archive's list with its six trips.
    TripTableModel& model = journal->model();
    QCOMPARE(model.rowCount(), 6);
    auto* units = journal->findChild<QComboBox*>(QStringLiteral("archiveUnits"));
    QCOMPARE(units->count(), 1);
    const uint64_t id = units->currentData().toULongLong();
    for (int row = 0; row < 6; ++row)
        QVERIFY(journal->ArchiveIdOf(model.RowAt(row).trip) > 0);

    // Two trips of the unit from before an erase, kept only in the archive.
    {
        JournalArchive archive = OpenArchive();
        ImportJournal(archive, id, test::MarchTrips(4, 2, 59.3f));
    }
    journal->Read();
    QVERIFY(shown.wait(30000));
    QCOMPARE(model.rowCount(), 8);
    QCOMPARE(RowsSaying(model, QStringLiteral("Bara i arkivet")), 2);
    for (int row = 0; row < model.rowCount(); ++row) {
        const bool archived = model.index(row, TripTableModel::Check).data().toString() == QStringLiteral("Bara i arkivet");
        QCOMPARE(model.index(row, 0).data(Qt::BackgroundRole).isValid(), archived);
        QCOMPARE(model.index(row, TripTableModel::Date).data().toString().startsWith(QStringLiteral("2024-03")),
                 archived);
    }

    // The preview is of the read: its three dropped trips marked, the
    // archive's two left as they are.
    journal->findChild<QPushButton*>(QStringLiteral("previewButton"))->click();
    QVERIFY(shown.wait(30000));
    int dropped = 0;
    for (int row = 0; row < model.rowCount(); ++row)
        dropped += model.RowAt(row).verdict == TripVerdict::TripDropped;
    QCOMPARE(dropped, 3);
    QCOMPARE(RowsSaying(model, QStringLiteral("Bara i arkivet")), 2);
}

void WindowJournalArchiveTest::sealsAMonthAndMarksLaterChanges()
{
    FreshDataHome home;
    std::vector<int64_t> ids;
    {
        JournalArchive archive = OpenArchive();
        ImportJournal(archive, kUnitA, test::MarchTrips(4, 3, 59.3f));
        std::string error;
        for (const ArchivedTrip& t : archive.Trips({kUnitA, std::nullopt, std::nullopt}, error))
            ids.push_back(t.id);
        QCOMPARE(ids.size(), std::size_t{3});
        TripEdit before;
        before.purpose = "Kundbesök";
        QVERIFY2(archive.Edit({ids.data(), 1}, before, error), error.c_str());
    }
    Catalogue catalogue(Language::Swedish);
    JournalWindow window(catalogue, kSwedish, JournalHost{});
    window.show();
    QCOMPARE(window.model().rowCount(), 3);
    window.table().selectRow(0);
    window.findChild<QPushButton*>(QStringLiteral("sealButton"))->click();
    QVERIFY2(QRegularExpression(QStringLiteral("^2024-03 förseglad i arkivet: [0-9a-f]{64}$"))
                 .match(window.StatusText())
                 .hasMatch(),
             qPrintable(window.StatusText()));

    // Two changes after the seal: the original is the value at the seal.
    {
        JournalArchive archive = OpenArchive();
        std::string error;
        for (const char* purpose : {"Privat ärende", "Möte"}) {
            TripEdit after;
            after.purpose = purpose;
            QVERIFY2(archive.Edit({ids.data(), 1}, after, error), error.c_str());
        }
    }
    window.ShowArchive();
    TripTableModel& model = window.model();
    int changed = 0;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString tip = model.index(row, TripTableModel::Date).data(Qt::ToolTipRole).toString();
        const QString check = model.index(row, TripTableModel::Check).data().toString();
        if (window.ArchiveIdOf(model.RowAt(row).trip) != ids[0]) {
            QVERIFY(tip.isEmpty());
            continue;
        }
        ++changed;
        QCOMPARE(tip, QStringLiteral("purpose ändrades efter att 2024-03 förseglades; ursprungligt värde: \"Kundbesök\""));
        QVERIFY2(check.endsWith(QStringLiteral("ändrad efter försegling")), qPrintable(check));
    }
    QCOMPARE(changed, 1);
}

void WindowJournalArchiveTest::aDamagedArchiveLeavesTheRead()
{
    FreshDataHome home;
    const std::filesystem::path file = ArchivePathFromEnvironment();
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all);
    const std::string garbage(4096, 'x');
    std::ofstream(file, std::ios::binary) << garbage;
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    sim::PtyUnit unit(DamagedUnit());
    MainWindow window(ConfigFor(unit));
    window.show();
    window.findChild<QAction*>(QStringLiteral("journalAction"))->trigger();
    JournalWindow* journal = window.JournalView();
    QSignalSpy shown(journal, &JournalWindow::JournalShown);
    QVERIFY(shown.wait(30000));

    QCOMPARE(journal->model().rowCount(), 6);
    QVERIFY2(journal->StatusText().startsWith(QStringLiteral("Arkivet används inte: ")), qPrintable(journal->StatusText()));
    QVERIFY(!journal->StatusText().contains(QLatin1Char('\n')));
    QCOMPARE(journal->findChild<QComboBox*>(QStringLiteral("archiveUnits"))->count(), 0);
    QVERIFY(!journal->findChild<QPushButton*>(QStringLiteral("sealButton"))->isEnabled());
    std::ifstream in(file, std::ios::binary);
    QCOMPARE(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
}

QTEST_MAIN(WindowJournalArchiveTest)
#include "window_journal_archive_test.moc"
