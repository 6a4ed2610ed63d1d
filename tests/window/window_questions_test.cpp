// The erase and restore buttons against the virtual unit: their questions are
// standard Yes/No message boxes of the kind and with the default button the
// operation asks for, only Yes changes the unit, and the window's buttons stay
// disabled while a question is open.

#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/window/main_window.h"
#include "device/lumvik_device.h"
#include "link/posix_serial_port.h"
#include "sim/pty_unit.h"
#include "tests/window/window_test_support.h"
#include "triplog/operations.h"

using namespace lumvik;
using namespace lumvik::window_test;

namespace {

const QLocale kSwedish(QLocale::Swedish, QLocale::Sweden);
const QString kConnected = QStringLiteral("Lumvik, Firmware 1.5, ansluten...");

struct Rig {
    explicit Rig(sim::UnitState state, Language language = Language::Swedish) : unit(std::move(state))
    {
        WindowConfig config;
        config.makeLink = PortOf(unit);
        config.language = language;
        config.locale = kSwedish;
        window = std::make_unique<MainWindow>(std::move(config));
        window->show();
    }

    // Clicks the button, answers the boxes as scripted and waits for the end.
    std::vector<SeenBox> Run(const char* button, std::vector<Answer> answers)
    {
        BoxAnswerer answerer(window.get(), std::move(answers));
        QSignalSpy finished(window.get(), &MainWindow::OperationFinished);
        QTest::mouseClick(window->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        if (!finished.wait(60000))
            qWarning("the operation did not end");
        if (!answerer.Done())
            qWarning("fewer questions than answers");
        return answerer.seen;
    }
    QStringList Log() const { return LogLines(window->findChild<QPlainTextEdit*>("logPane")); }

    sim::PtyUnit unit;
    std::unique_ptr<MainWindow> window;
};

bool SameMemory(const sim::UnitState& a, const sim::UnitState& b)
{
    return a.eeprom == b.eeprom && a.flash == b.flash;
}

}  // namespace

class WindowQuestionsTest : public QObject {
    Q_OBJECT

private slots:
    void eraseOnlyOnYes();
    void fullEraseSaysItCannotBeUndoneAndDefaultsToNo();
    void restoreAsksTwice();
    void dumpWithoutSettingsShowsAnError_data();
    void dumpWithoutSettingsShowsAnError();
};

void WindowQuestionsTest::eraseOnlyOnYes()
{
    const sim::UnitState before = DamagedUnit();
    Rig rig(before);

    // Escape answers No: nothing changes and nothing more is written.
    std::vector<SeenBox> seen = rig.Run("eraseButton", {Answer::PressEscape});
    QCOMPARE(seen.size(), std::size_t(1));
    QCOMPARE(seen[0].icon, QMessageBox::Question);  // a confirmation
    // The log is kept in the archive first, and the question says so.
    QVERIFY2(seen[0].text.startsWith(QStringLiteral("Vill du verkligen radera körjournalen? ")) &&
                 seen[0].text.endsWith(QStringLiteral(" resor finns kvar i arkivet på den här datorn.")),
             qPrintable(seen[0].text));
    QVERIFY(seen[0].defaultIsYes);
    QVERIFY(!seen[0].windowButtonsEnabled);
    QCOMPARE(rig.Log(), QStringList{kConnected});
    QVERIFY(SameMemory(rig.unit.StateCopy(), before));

    // Enter takes the default, Yes: the record count goes to 0, the records
    // stay in flash for a later restore (no full overwrite asked for).
    seen = rig.Run("eraseButton", {Answer::PressEnter});
    QCOMPARE(seen.size(), std::size_t(1));
    QCOMPARE(rig.Log(), (QStringList{kConnected, QStringLiteral("Raderar...")}));
    const sim::UnitState after = rig.unit.StateCopy();
    QCOMPARE(StoredCount(after), uint16_t(0));
    QVERIFY(after.flash == before.flash);
    QVERIFY(rig.window->findChild<QPushButton*>("eraseButton")->isEnabled());
}

void WindowQuestionsTest::fullEraseSaysItCannotBeUndoneAndDefaultsToNo()
{
    const sim::UnitState before = DamagedUnit();
    Rig rig(before);
    rig.window->findChild<QCheckBox*>("fullEraseCheck")->setChecked(true);

    // Enter takes the default, No: nothing is written.
    std::vector<SeenBox> seen = rig.Run("eraseButton", {Answer::PressEnter});
    QCOMPARE(seen.size(), std::size_t(1));
    QVERIFY(seen[0].defaultIsNo);
    QVERIFY(seen[0].text.contains(QStringLiteral("Körjournalen kan inte återställas eller ångras efteråt.")));
    QCOMPARE(rig.Log(), QStringList{kConnected});
    QVERIFY(SameMemory(rig.unit.StateCopy(), before));
}

void WindowQuestionsTest::restoreAsksTwice()
{
    const sim::UnitState before = UnitWithEarlierLog();
    Rig rig(before);
    const QString overwrite = QStringLiteral(
        "Det finns befintlig körjournaldata, denna kommer att raderas om du fortsätter, vill du fortsätta?");

    // No to the first question: stopped before anything is read.
    std::vector<SeenBox> seen = rig.Run("restoreButton", {Answer::ClickNo});
    QCOMPARE(seen.size(), std::size_t(1));
    QCOMPARE(seen[0].icon, QMessageBox::Warning);
    QCOMPARE(seen[0].text, overwrite);
    QVERIFY(seen[0].defaultIsNo);
    QCOMPARE(rig.Log(), (QStringList{kConnected, QStringLiteral("Operationen avbruten")}));

    // Yes, then Escape on the second question: the unit stays as it was.
    seen = rig.Run("restoreButton", {Answer::ClickYes, Answer::PressEscape});
    QCOMPARE(seen.size(), std::size_t(2));
    QCOMPARE(seen[1].icon, QMessageBox::Warning);
    QVERIFY(seen[1].text.startsWith(QStringLiteral("Vill du återställa denna data på ")));
    QVERIFY(seen[1].text.endsWith(QStringLiteral(" loggposter?")));
    QVERIFY(seen[1].defaultIsNo);
    QVERIFY(!seen[1].windowButtonsEnabled);
    QCOMPARE(rig.Log().last(), QStringLiteral("Operationen avbruten"));
    QVERIFY(SameMemory(rig.unit.StateCopy(), before));

    // Yes to both: the same report and the same unit as the operation run
    // with two Yes answers on a twin of the unit.
    seen = rig.Run("restoreButton", {Answer::ClickYes, Answer::ClickYes});
    QCOMPARE(seen.size(), std::size_t(2));

    sim::PtyUnit twin(before);
    LumvikDevice device(PortOf(twin)());
    RecordingUi ui;
    ui.answers = {true, true};
    const Catalogue catalogue(Language::Swedish);
    RunRestore(OperationContext{device, ui, catalogue, kSwedish, SystemClock()});

    QCOMPARE(ui.lines.last(), QStringLiteral("Klart!"));
    QCOMPARE(rig.Log(), ui.lines);
    QVERIFY(SameMemory(rig.unit.StateCopy(), twin.StateCopy()));
    QVERIFY(StoredCount(rig.unit.StateCopy()) != StoredCount(before));
}

void WindowQuestionsTest::dumpWithoutSettingsShowsAnError_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("command");
    QTest::newRow("Swedish") << false
                             << QStringLiteral("Inställningsfilen för serviceservern finns inte: ")
                             << QStringLiteral("\"lumvik-cli scramble\" skriver ut");
    QTest::newRow("English") << true
                             << QStringLiteral("The service server settings file does not exist: ")
                             << QStringLiteral("what \"lumvik-cli scramble\" prints");
}

void WindowQuestionsTest::dumpWithoutSettingsShowsAnError()
{
    QFETCH(bool, english);
    QFETCH(QString, missing);
    QFETCH(QString, command);
    // No settings file: the dump button clears the report as every operation
    // does, and says in an error box, in the window's language, where the
    // file belongs and how its values are made, before it asks the unit
    // anything.
    QTemporaryDir config;
    QVERIFY(config.isValid());
    const test::EnvGuard configHome("XDG_CONFIG_HOME", QFile::encodeName(config.path()).constData());
    Rig rig(DamagedUnit(), english ? Language::English : Language::Swedish);
    rig.window->findChild<QPlainTextEdit*>("logPane")->setPlainText(QStringLiteral("report of the last run"));
    const std::vector<SeenBox> seen = rig.Run("dumpButton", {Answer::ClickOk});
    QCOMPARE(seen.size(), std::size_t(1));
    QCOMPARE(seen[0].icon, QMessageBox::Critical);
    const QString path = config.path() + QStringLiteral("/lumvik-repair/service.ini");
    QVERIFY2(seen[0].text.startsWith(missing + path + QLatin1Char('\n')), qPrintable(seen[0].text));
    QVERIFY2(seen[0].text.contains(command), qPrintable(seen[0].text));
    for (const char* key : {"host=", "user=", "password="})
        QVERIFY2(seen[0].text.contains(QLatin1String(key)), key);
    QCOMPARE(rig.Log(), QStringList());
    QVERIFY(rig.unit.Log().empty());
    QVERIFY(rig.window->findChild<QPushButton*>("dumpButton")->isEnabled());
}

QTEST_MAIN(WindowQuestionsTest)
#include "window_questions_test.moc"
