// Service dumps opened in the window and the journal export: with a dump open
// the device object reads the dump instead of the unit, the title names the
// file, what writes is disabled, and the export and the dump button work on
// the dump as on the unit it came from; closing it returns to the unit. A
// file that is no dump changes nothing. An export that fails leaves no file
// behind, and a failed upload names the server in words.

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

#include "app/window/main_window.h"
#include "lumvik_version.h"
#include "sim/pty_unit.h"
#include "tests/support/closed_port.h"
#include "tests/support/pty_port.h"
#include "tests/window/window_test_support.h"
#include "upload/memory_dump.h"
#include "upload/service_dump.h"
#include "upload/service_settings.h"

using namespace lumvik;
using namespace lumvik::window_test;

namespace {

const QLocale kSwedish(QLocale::Swedish, QLocale::Sweden);
const QString kTitle = QStringLiteral("Lumvik Logger Repair, " LUMVIK_VERSION);
const char* const kWriteButtons[] = {"repairButton", "eraseButton", "restoreButton"};

// An FTP client that keeps what it is given to store.
class KeepingFtp : public FtpClient {
public:
    bool Connect(const FtpLogin&, std::string&) override { return connected = true; }
    bool Connected() const override { return connected; }
    bool Store(const std::string& name, std::span<const uint8_t> data, ProgressSink*, std::string&) override
    {
        storedName = QString::fromStdString(name);
        stored = QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
        return true;
    }
    bool Disconnect(std::string&) override
    {
        connected = false;
        return true;
    }

    bool connected = false;
    QString storedName;
    QByteArray stored;
};

using test::ClosedPort;

// A Swedish window on a virtual unit whose file dialogs answer what the test
// has put in `dumpFile` and `exportTarget`.
// Where an export's file comes from: `exportTarget`, or the save dialog.
enum class ExportChoice { Scripted, Dialog };

struct Rig {
    explicit Rig(sim::UnitState state, std::function<Outcome(const OperationContext&)> memoryDump = {},
                 ExportChoice choice = ExportChoice::Scripted)
        : unit(std::move(state))
    {
        WindowConfig config;
        config.makeLink = PortOf(unit);
        config.language = Language::Swedish;
        config.locale = kSwedish;
        config.memoryDump = std::move(memoryDump);
        config.chooseDumpFile = [this] { return dumpFile; };
        if (choice == ExportChoice::Scripted)
            config.chooseExportFile = [this] { return exportTarget; };
        window = std::make_unique<MainWindow>(std::move(config));
        window->show();
    }

    QAction* Action(const char* name) const { return window->findChild<QAction*>(QString::fromLatin1(name)); }
    QPushButton* Button(const char* name) const
    {
        return window->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // Starts an operation, answers its boxes as scripted and waits for its end.
    std::vector<SeenBox> Run(const std::function<void()>& start, std::vector<Answer> answers = {})
    {
        BoxAnswerer answerer(window.get(), std::move(answers));
        QSignalSpy finished(window.get(), &MainWindow::OperationFinished);
        start();
        if (!finished.wait(60000))
            qWarning("the operation did not end");
        if (!answerer.Done())
            qWarning("fewer boxes than answers");
        return answerer.seen;
    }
    std::vector<SeenBox> Export(const QString& path, ExportFormat format, std::vector<Answer> answers = {},
                                DateRange range = {})
    {
        exportTarget = ExportTarget{path, format, range};
        return Run([this] { Action("exportAction")->trigger(); }, std::move(answers));
    }
    QStringList Log() const { return LogLines(window->findChild<QPlainTextEdit*>("logPane")); }

    sim::PtyUnit unit;
    QString dumpFile;
    std::optional<ExportTarget> exportTarget;
    std::unique_ptr<MainWindow> window;
};

QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

}  // namespace

class WindowDumpTest : public QObject {
    Q_OBJECT

private slots:
    void exportFromDumpMatchesTheUnit_data();
    void exportFromDumpMatchesTheUnit();
    void fileThatIsNoDumpChangesNothing();
    void dumpButtonSendsTheDumpAgain();
    void failedUploadNamesTheServer();
    void failedExportLeavesNoFile();
    void exportWithARangeHasTheTripsStartingInIt();
    void exportDialogOffersAndWritesEveryFormat();
};

void WindowDumpTest::exportFromDumpMatchesTheUnit_data()
{
    QTest::addColumn<bool>("gpx");
    QTest::addColumn<bool>("wholeMemory");
    QTest::newRow("CSV") << false << false;
    QTest::newRow("GPX, whole memory") << true << true;
}

void WindowDumpTest::exportFromDumpMatchesTheUnit()
{
    QFETCH(bool, gpx);
    QFETCH(bool, wholeMemory);
    const ExportFormat format = gpx ? ExportFormat::Gpx : ExportFormat::Csv;
    const QString extension = gpx ? QStringLiteral(".gpx") : QStringLiteral(".csv");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const sim::UnitState state = DamagedUnit();
    Rig rig(state);
    rig.dumpFile = WriteServiceDump(state, dir.path());
    QVERIFY(!rig.dumpFile.isEmpty());
    const QString dumpName = QFileInfo(rig.dumpFile).fileName();
    rig.window->findChild<QCheckBox*>("wholeMemoryCheck")->setChecked(wholeMemory);
    QCOMPARE(rig.window->windowTitle(), kTitle);
    QVERIFY(!rig.Action("closeDumpAction")->isEnabled());

    // Open: the title names the file; what writes is disabled.
    rig.Action("openDumpAction")->trigger();
    QCOMPARE(rig.window->windowTitle(), kTitle + QStringLiteral(" – ") + dumpName +
                                            QStringLiteral(" (servicedump, skrivskyddad)"));
    for (const char* name : kWriteButtons)
        QVERIFY2(!rig.Button(name)->isEnabled(), name);
    QVERIFY(!rig.Action("undoAction")->isEnabled());
    QVERIFY(rig.Button("dumpButton")->isEnabled());
    QVERIFY(rig.Action("exportAction")->isEnabled());
    QVERIFY(rig.Action("closeDumpAction")->isEnabled());
    // A direct call does not get round the disabled controls.
    rig.window->StartRepair();
    rig.window->StartUndo();

    const QString fromDump = dir.filePath(QStringLiteral("from-dump") + extension);
    QVERIFY(rig.Export(fromDump, format).empty());
    const QStringList dumpLog = rig.Log();
    QVERIFY(rig.unit.Log().empty());  // nothing reached the unit

    // Close: back to the unit, every control as before.
    rig.Action("closeDumpAction")->trigger();
    QCOMPARE(rig.window->windowTitle(), kTitle);
    for (const char* name : kWriteButtons)
        QVERIFY2(rig.Button(name)->isEnabled(), name);
    QVERIFY(rig.Action("undoAction")->isEnabled());
    QVERIFY(!rig.Action("closeDumpAction")->isEnabled());

    const QString fromUnit = dir.filePath(QStringLiteral("from-unit") + extension);
    QVERIFY(rig.Export(fromUnit, format).empty());
    const QStringList unitLog = rig.Log();
    QVERIFY(!rig.unit.Log().empty());

    // The same journal and the same report, up to the line naming the file.
    const QByteArray journal = FileBytes(fromUnit);
    QVERIFY(journal.startsWith(gpx ? QByteArray("<?xml") : QByteArray("trip,start,end,")));
    QVERIFY(journal.count('\n') > 3);
    // A GPX names the program that wrote it: the window, not the command line.
    QCOMPARE(journal.contains("creator=\"lumvik-repair\""), gpx);
    QCOMPARE(FileBytes(fromDump), journal);
    QCOMPARE(dumpLog.size(), unitLog.size());
    QCOMPARE(dumpLog.mid(0, dumpLog.size() - 1), unitLog.mid(0, unitLog.size() - 1));
    QCOMPARE(unitLog.value(unitLog.size() - 2), QStringLiteral("Klart!"));
    QCOMPARE(dumpLog.last(), QStringLiteral("Körjournalen sparad i ") + fromDump);
    QCOMPARE(unitLog.last(), QStringLiteral("Körjournalen sparad i ") + fromUnit);
    // No temporary file is left beside them.
    QCOMPARE(FilesIn(dir.path()),
             (QStringList{dumpName, QFileInfo(fromDump).fileName(), QFileInfo(fromUnit).fileName()}));
    // The unit itself was only read.
    QVERIFY(rig.unit.StateCopy().flash == state.flash);
    QVERIFY(rig.unit.StateCopy().eeprom == state.eeprom);
}

void WindowDumpTest::fileThatIsNoDumpChangesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Rig rig(DamagedUnit());
    rig.dumpFile = dir.filePath(QStringLiteral("short.LumvikEEFlash"));
    {
        QFile file(rig.dumpFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1000, '\x55'));
    }
    ServiceDump dump;
    std::string readerError;
    QVERIFY(!ReadServiceDumpFile(QFile::encodeName(rig.dumpFile).toStdString(), dump, readerError));

    BoxAnswerer answerer(rig.window.get(), {Answer::ClickOk});
    rig.Action("openDumpAction")->trigger();
    QCOMPARE(answerer.seen.size(), std::size_t(1));
    QCOMPARE(answerer.seen[0].icon, QMessageBox::Critical);
    QCOMPARE(answerer.seen[0].text, QStringLiteral("Servicedumpen short.LumvikEEFlash kan inte öppnas: ") +
                                        QString::fromStdString(readerError));

    QCOMPARE(rig.window->windowTitle(), kTitle);
    for (const char* name : kWriteButtons)
        QVERIFY2(rig.Button(name)->isEnabled(), name);
    QVERIFY(!rig.Action("closeDumpAction")->isEnabled());
    // The export still reads the unit.
    QVERIFY(rig.Export(dir.filePath(QStringLiteral("journal.csv")), ExportFormat::Csv).empty());
    QCOMPARE(rig.Log().value(0), QStringLiteral("Lumvik, Firmware 1.5, ansluten..."));
    QVERIFY(!rig.unit.Log().empty());
}

void WindowDumpTest::dumpButtonSendsTheDumpAgain()
{
    // The dump button reads the unit and sends its memory; with a dump open
    // it reads the dump, and what it sends is the dump file as it is.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const sim::UnitState state = DamagedUnit();
    KeepingFtp ftp;
    ServiceSettings settings;
    settings.host = ScrambleBytes("127.0.0.1", 0x21);
    settings.user = ScrambleBytes("service", 0x42);
    settings.password = ScrambleBytes("secret", 0x63);
    Rig rig(state, [&](const OperationContext& ctx) {
        DumpEnvironment env;
        env.ftp = &ftp;
        return RunMemoryDump(ctx, settings, env);
    });
    rig.dumpFile = WriteServiceDump(state, dir.path());
    rig.Action("openDumpAction")->trigger();
    QVERIFY(rig.window->windowTitle() != kTitle);

    QVERIFY(rig.Run([&] { QTest::mouseClick(rig.Button("dumpButton"), Qt::LeftButton); }).empty());
    QCOMPARE(rig.Log().last(), QStringLiteral("FTP sessionen avslutad"));
    QCOMPARE(ftp.stored, FileBytes(rig.dumpFile));
    const QString id = QFileInfo(rig.dumpFile).fileName().left(16);
    QVERIFY2(ftp.storedName.startsWith(id + QStringLiteral("_1.5c0_")), qPrintable(ftp.storedName));
    QVERIFY(rig.unit.Log().empty());
}

void WindowDumpTest::failedUploadNamesTheServer()
{
    // The settings name a port where nobody listens: the error box says in
    // words that the server could not be reached and which one, then gives
    // the FTP client's own message; the password and user name stay out.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ClosedPort closed;
    QVERIFY(closed.port() != 0);
    const std::string server = "127.0.0.1:" + std::to_string(closed.port());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("config/lumvik-repair")));
    {
        QFile ini(dir.filePath(QStringLiteral("config/lumvik-repair/service.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(("host=" + ScrambleText(server, 0x17) + "\nuser=" + ScrambleText("servicetech", 0x29) +
                   "\npassword=" + ScrambleText("Pw!7zq#Kx", 0x3B) + "\n")
                      .c_str());
    }
    const test::EnvGuard configHome("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))).constData());
    const sim::UnitState state = DamagedUnit();
    Rig rig(state);
    rig.dumpFile = WriteServiceDump(state, dir.path());
    rig.Action("openDumpAction")->trigger();

    const std::vector<SeenBox> seen =
        rig.Run([&] { QTest::mouseClick(rig.Button("dumpButton"), Qt::LeftButton); }, {Answer::ClickOk});
    QCOMPARE(seen.size(), std::size_t(1));
    QCOMPARE(seen[0].icon, QMessageBox::Critical);
    const QString expected = QStringLiteral("Kunde inte ansluta till serviceservern %1.\n\nTeknisk information: ")
                                 .arg(QString::fromStdString(server));
    QVERIFY2(seen[0].text.startsWith(expected), qPrintable(seen[0].text));
    QVERIFY(seen[0].text.size() > expected.size());
    QVERIFY(!seen[0].text.contains(QStringLiteral("Pw!7zq#Kx")));
    QVERIFY(!seen[0].text.contains(QStringLiteral("servicetech")));
}

void WindowDumpTest::failedExportLeavesNoFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // A folder that does not exist: refused before the unit is asked.
    {
        Rig rig(DamagedUnit());
        const QString path = dir.filePath(QStringLiteral("missing/journal.csv"));
        const std::vector<SeenBox> seen = rig.Export(path, ExportFormat::Csv, {Answer::ClickOk});
        QCOMPARE(seen.size(), std::size_t(1));
        QCOMPARE(seen[0].icon, QMessageBox::Critical);
        QVERIFY2(seen[0].text.startsWith(QStringLiteral("Filen %1 kan inte skrivas: ").arg(path)),
                 qPrintable(seen[0].text));
        QVERIFY(rig.unit.Log().empty());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
        QVERIFY(rig.Action("exportAction")->isEnabled());
    }

    // No unit to read: an earlier file of that name stays as it was, and no
    // temporary file is left beside it.
    const QString path = dir.filePath(QStringLiteral("journal.csv"));
    {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier journal\n");
    }
    WindowConfig config;
    config.makeLink = [missing = dir.filePath(QStringLiteral("no-such-port")).toStdString()] {
        return test::PtyPort(missing);
    };
    config.language = Language::Swedish;
    config.chooseExportFile = [path] { return ExportTarget{path, ExportFormat::Csv, {}}; };
    MainWindow window(std::move(config));
    window.show();
    QSignalSpy finished(&window, &MainWindow::OperationFinished);
    window.findChild<QAction*>("exportAction")->trigger();
    QVERIFY(finished.wait(60000));
    // The report names why no unit was found.
    QCOMPARE(LogLines(window.findChild<QPlainTextEdit*>("logPane")),
             (QStringList{QStringLiteral("Hittar ingen Navimotra eller Lumvik"),
                          QStringLiteral("Porten %1 finns inte.").arg(dir.filePath(QStringLiteral("no-such-port")))}));
    QCOMPARE(FileBytes(path), QByteArray("earlier journal\n"));
    QCOMPARE(FilesIn(dir.path()), QStringList{QStringLiteral("journal.csv")});
}

void WindowDumpTest::exportWithARangeHasTheTripsStartingInIt()
{
    // The whole journal (an earlier log in the area: two days), then the one
    // day of its first trip: the rows of the trips that start on that local
    // day, numbered as in the whole.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Rig rig(UnitWithEarlierLog());
    rig.window->findChild<QCheckBox*>("wholeMemoryCheck")->setChecked(true);
    const QString whole = dir.filePath(QStringLiteral("whole.csv"));
    QVERIFY(rig.Export(whole, ExportFormat::Csv).empty());
    QList<QByteArray> rows = FileBytes(whole).split('\n');
    const QByteArray header = rows.takeFirst();
    rows.removeAll(QByteArray());
    QVERIFY(rows.size() >= 2);
    const QByteArray firstDay = rows.first().split(',').value(1).left(10);  // start: YYYY-MM-DD...
    QList<QByteArray> expected{header};
    for (const QByteArray& row : rows)
        if (row.split(',').value(1).startsWith(firstDay))
            expected.append(row);
    QVERIFY(expected.size() < rows.size() + 1);  // the day is not the whole journal

    const QString ranged = dir.filePath(QStringLiteral("ranged.csv"));
    const std::optional<LocalDay> day = ParseLocalDay(firstDay.toStdString());
    QVERIFY(day);
    QVERIFY(rig.Export(ranged, ExportFormat::Csv, {}, DateRange{day, day}).empty());
    QList<QByteArray> got = FileBytes(ranged).split('\n');
    got.removeAll(QByteArray());
    QCOMPARE(got, expected);
}

void WindowDumpTest::exportDialogOffersAndWritesEveryFormat()
{
    // Each format picked by its filter in the save dialog, the name typed
    // without an extension: the file gets the format's extension and holds
    // what an export in that format writes.
    QTemporaryDir dir;
    const Catalogue catalogue(Language::Swedish);
    QStringList filters;
    for (const ExportFormatInfo& info : ExportFormats())
        filters << catalogue.Text(info.dialogFilter);
    Rig scripted(DamagedUnit());
    Rig rig(DamagedUnit(), {}, ExportChoice::Dialog);
    for (const ExportFormatInfo& info : ExportFormats()) {
        const QString name = dir.filePath(QStringLiteral("journal-") + QString::fromLatin1(info.name));
        QStringList offered;
        DriveFileDialog(
            [&](QFileDialog* d) {
                offered = d->nameFilters();
                const QString filter = catalogue.Text(info.dialogFilter);
                d->selectNameFilter(filter);
                // As a click in the filter box does.
                QMetaObject::invokeMethod(d, "filterSelected", Q_ARG(QString, filter));
                d->selectFile(name);
            },
            true);
        rig.Run([&rig] { rig.Action("exportAction")->trigger(); });
        QCOMPARE(offered, filters);
        const QString written = name + QLatin1Char('.') + QString::fromLatin1(info.extensions.front());
        QVERIFY2(QFileInfo::exists(written), qPrintable(written));
        const QString expected = dir.filePath(QStringLiteral("expected.") + QString::fromLatin1(info.name));
        scripted.Export(expected, info.format);
        QCOMPARE(FileBytes(written), FileBytes(expected));
        QVERIFY(!FileBytes(written).isEmpty());
    }
}

QTEST_MAIN(WindowDumpTest)
#include "window_dump_test.moc"

