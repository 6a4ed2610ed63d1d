// The window's safety net against the virtual unit: File > Undo last change
// puts the unit back as it was before a repair; a backup that cannot be
// stored stops the write with an error box; closing during an operation
// cancels it while nothing is written yet and lets a write run to its end,
// and a close made while one of the operation's questions is open still
// closes the window once the operation has ended; an interrupted earlier write is offered for undo, and Undo now
// puts back that write's backup.

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/window/backups_dialog.h"
#include "app/window/main_window.h"
#include "core/backup_store.h"
#include "device/identity.h"
#include "sim/pty_unit.h"
#include "tests/window/window_test_support.h"

using namespace lumvik;
using namespace lumvik::window_test;

namespace {

const QLocale kSwedish(QLocale::Swedish, QLocale::Sweden);
const QString kConnected = QStringLiteral("Lumvik, Firmware 1.5, ansluten...");
const QString kCloseNote = QStringLiteral("Fönstret stängs när åtgärden är klar.");

// A Swedish window on a virtual unit, optionally behind a line gate. The
// window takes its backup folder from XDG_DATA_HOME as it stands when the rig
// is made.
struct Rig {
    explicit Rig(sim::UnitState state, std::shared_ptr<LineGate> lineGate = nullptr)
        : unit(std::move(state)), gate(std::move(lineGate))
    {
        WindowConfig config;
        config.makeLink = PortOf(unit);
        if (gate)
            config.makeLink = [port = config.makeLink, g = gate] { return std::make_unique<GatedLink>(port(), g); };
        config.language = Language::Swedish;
        config.locale = kSwedish;
        window = std::make_unique<MainWindow>(std::move(config));
        window->show();
    }
    // A test that failed half way must not leave the operation held.
    ~Rig()
    {
        if (gate)
            gate->Open();
    }

    // Starts an operation, answers the boxes as scripted and waits until
    // `operations` operations have ended.
    std::vector<SeenBox> Run(const std::function<void()>& start, std::vector<Answer> answers, int operations = 1)
    {
        BoxAnswerer answerer(window.get(), std::move(answers));
        QSignalSpy finished(window.get(), &MainWindow::OperationFinished);
        start();
        while (finished.count() < operations && finished.wait(60000)) {
        }
        if (finished.count() != operations)
            qWarning("%d of %d operations ended", int(finished.count()), operations);
        if (!answerer.Done())
            qWarning("fewer questions than answers");
        return answerer.seen;
    }
    std::function<void()> Click(const char* button)
    {
        return [this, button] {
            QTest::mouseClick(window->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        };
    }
    std::function<void()> Trigger(const char* action)
    {
        return [this, action] { window->findChild<QAction*>(QString::fromLatin1(action))->trigger(); };
    }
    QStringList Log() const { return LogLines(window->findChild<QPlainTextEdit*>("logPane")); }

    sim::PtyUnit unit;
    std::shared_ptr<LineGate> gate;
    std::unique_ptr<MainWindow> window;
};

bool SameMemory(const sim::UnitState& a, const sim::UnitState& b)
{
    return a.eeprom == b.eeprom && a.flash == b.flash;
}

bool WroteToUnit(const sim::PtyUnit& unit)
{
    const std::vector<sim::ReceivedCommand> log = unit.Log();
    return std::any_of(log.begin(), log.end(), [](const sim::ReceivedCommand& c) {
        return c.ignored == sim::Ignored::No && (c.letter == 'd' || c.letter == 'f');
    });
}

// A backup of `state` as a write would keep it: the EEPROM and `bytes` trip
// log bytes from the start of the log, taken at `createdUtc`.
UnitBackup BackupOf(const sim::UnitState& state, const char* operation, int64_t createdUtc, bool complete,
                    std::size_t bytes)
{
    UnitBackup b;
    b.operation = operation;
    b.createdUtc = createdUtc;
    b.complete = complete;
    b.unitId = UnitId(state);
    const Geometry g = ParseLumvikIdent(state.ident).geometry;
    b.identity = {state.ident[0], state.ident[1], g.flashPageSize, g.flashPageCount, g.flashSize, g.eepromSize};
    std::copy(state.idBlock.begin(), state.idBlock.end(), b.idBlock.begin());
    b.eeprom = state.eeprom;
    b.ranges = {{kLogStart, std::vector<uint8_t>(state.flash.begin() + kLogStart,
                                                 state.flash.begin() + kLogStart + static_cast<std::ptrdiff_t>(bytes))}};
    return b;
}

QString LocalTime(int64_t utc)
{
    return QDateTime::fromSecsSinceEpoch(utc).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

class WindowSafetyTest : public QObject {
    Q_OBJECT

private slots:
    void undoFromMenuPutsUnitBack();
    void backupFailureStopsTheWrite();
    void closeDuringOperation_data();
    void closeDuringOperation();
    void closeDuringQuestionIsNotLost();
    void interruptedWriteOfferedForUndo();
    void closeDuringFailedWriteStaysOpen();
    void backupsWindowListsAndUndoes();
};

void WindowSafetyTest::undoFromMenuPutsUnitBack()
{
    FreshDataHome home;
    const sim::UnitState before = DamagedUnit();
    Rig rig(before);

    rig.Run(rig.Click("repairButton"), {});
    QCOMPARE(rig.Log().last(), QStringLiteral("Klart!"));
    const sim::UnitState repaired = rig.unit.StateCopy();
    QVERIFY(!SameMemory(repaired, before));
    const std::vector<BackupEntry> kept = BackupStore(home.BackupFolder().toStdString()).List();
    QCOMPARE(kept.size(), std::size_t(1));
    QCOMPARE(kept[0].header.operation, std::string("repair"));
    const QString when = LocalTime(kept[0].header.createdUtc);

    // The undo names the backup and asks; No writes nothing.
    std::vector<SeenBox> seen = rig.Run(rig.Trigger("undoAction"), {Answer::ClickNo});
    QCOMPARE(seen.size(), std::size_t(1));
    QCOMPARE(seen[0].icon, QMessageBox::Question);
    QCOMPARE(seen[0].text, QStringLiteral("Lägga tillbaka enheten som den var före reparationen %1?").arg(when));
    QVERIFY(seen[0].defaultIsNo);
    QVERIFY(!seen[0].windowButtonsEnabled);
    // Nothing is said to be put back when nothing is.
    QCOMPARE(rig.Log(), (QStringList{kConnected, QStringLiteral("Operationen avbruten")}));
    QVERIFY(SameMemory(rig.unit.StateCopy(), repaired));

    // Yes: the unit is back as it was before the repair, byte for byte.
    seen = rig.Run(rig.Trigger("undoAction"), {Answer::ClickYes});
    QCOMPARE(seen.size(), std::size_t(1));
    QCOMPARE(rig.Log().last(), QStringLiteral("Klart!"));
    QVERIFY(SameMemory(rig.unit.StateCopy(), before));
}

void WindowSafetyTest::backupFailureStopsTheWrite()
{
    // The data folder is a file: no backup folder can be made in it.
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("data")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const test::EnvGuard dataHome("XDG_DATA_HOME", QFile::encodeName(blocker.fileName()).constData());
    const sim::UnitState before = DamagedUnit();
    Rig rig(before);

    const std::vector<SeenBox> seen = rig.Run(rig.Click("repairButton"), {Answer::ClickOk});
    QCOMPARE(seen.size(), std::size_t(1));
    QCOMPARE(seen[0].icon, QMessageBox::Critical);
    QVERIFY2(seen[0].text.startsWith(QStringLiteral("Ingen säkerhetskopia kunde sparas, så inget skrevs till enheten: ")),
             qPrintable(seen[0].text));
    QVERIFY(!WroteToUnit(rig.unit));
    QVERIFY(SameMemory(rig.unit.StateCopy(), before));
    QVERIFY(rig.window->findChild<QPushButton*>("repairButton")->isEnabled());
}

void WindowSafetyTest::closeDuringOperation_data()
{
    QTest::addColumn<char>("heldAt");
    QTest::addColumn<bool>("writing");
    QTest::newRow("before the first write") << 'e' << false;
    QTest::newRow("while writing") << 'd' << true;
}

void WindowSafetyTest::closeDuringOperation()
{
    QFETCH(char, heldAt);
    QFETCH(bool, writing);
    FreshDataHome home;
    const sim::UnitState before = DamagedUnit();
    Rig rig(before, std::make_shared<LineGate>(heldAt));
    QSignalSpy finished(rig.window.get(), &MainWindow::OperationFinished);

    rig.Click("repairButton")();
    QTRY_VERIFY_WITH_TIMEOUT(rig.gate->Reached(), 10000);
    // What the operation told the window before it reached the gate (the
    // beginning of its write phase) has arrived.
    QCoreApplication::processEvents();

    // The pane says at once that the window closes when the operation has
    // ended. Before the first write the window asks whether to cancel (Yes);
    // while writing nothing is offered.
    BoxAnswerer answerer(rig.window.get(), writing ? std::vector<Answer>{} : std::vector<Answer>{Answer::ClickYes});
    QVERIFY(!rig.window->close());
    QCOMPARE(rig.Log().last(), kCloseNote);
    QCOMPARE(QApplication::activeModalWidget() != nullptr, !writing);
    if (!writing) {
        QTRY_VERIFY_WITH_TIMEOUT(answerer.Done(), 10000);
        QCOMPARE(answerer.seen[0].text,
                 QStringLiteral("Åtgärden har ännu inte skrivit något till enheten. Avbryta den nu?"));
    }
    QVERIFY(rig.window->isVisible());

    // The held exchange goes on; the window closes once the operation has
    // ended: stopped before anything was written, or with its write done.
    rig.gate->Open();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.window->isVisible(), 30000);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(answerer.seen.size(), std::size_t(writing ? 0 : 1));
    QCOMPARE(rig.Log().contains(QStringLiteral("Klart!")), writing);
    QCOMPARE(WroteToUnit(rig.unit), writing);
    QCOMPARE(SameMemory(rig.unit.StateCopy(), before), !writing);
    const std::vector<BackupEntry> kept = BackupStore(home.BackupFolder().toStdString()).List();
    QCOMPARE(kept.size(), std::size_t(writing ? 1 : 0));
    if (writing)
        QVERIFY(kept[0].header.complete);
}

void WindowSafetyTest::closeDuringQuestionIsNotLost()
{
    FreshDataHome home;
    Rig rig(DamagedUnit());
    QSignalSpy finished(rig.window.get(), &MainWindow::OperationFinished);

    // The close comes while the erase asks; the question is then answered Yes.
    BoxAnswerer answerer(rig.window.get(), {Answer::ClickYes});
    bool closedAtOnce = true;
    QWidget* boxOnTop = nullptr;
    answerer.onBox = [&](QMessageBox* box) {
        closedAtOnce = rig.window->close();
        if (QApplication::activeModalWidget() != box)
            boxOnTop = QApplication::activeModalWidget();
    };
    rig.Click("eraseButton")();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.window->isVisible(), 30000);

    QVERIFY(!closedAtOnce);
    // No question of the window's own on top of the operation's.
    QVERIFY(!boxOnTop);
    QCOMPARE(answerer.seen.size(), std::size_t(1));
    QVERIFY(answerer.seen[0].text.startsWith(QStringLiteral("Vill du verkligen radera körjournalen? ")));
    QCOMPARE(finished.count(), 1);
    // The erase went through to its end before the window closed.
    QCOMPARE(rig.Log(), (QStringList{kConnected, kCloseNote, QStringLiteral("Raderar...")}));
    QCOMPARE(StoredCount(rig.unit.StateCopy()), uint16_t(0));
}

void WindowSafetyTest::interruptedWriteOfferedForUndo()
{
    FreshDataHome home;
    // A restore that stopped half way: the first records overwritten, the
    // record count set to 0. Its backup is marked interrupted; a later
    // write's backup (of other bytes) is the newest.
    const sim::UnitState before = DamagedUnit();
    sim::UnitState halfWritten = before;
    std::fill(halfWritten.flash.begin() + kLogStart, halfWritten.flash.begin() + kLogStart + 256, uint8_t(0xFF));
    sim::SetStoredRecordCount(halfWritten, 0);
    sim::UnitState later = halfWritten;
    std::fill(later.flash.begin() + kLogStart, later.flash.begin() + kLogStart + 512, uint8_t(0xEE));

    BackupStore store(home.BackupFolder().toStdString());
    std::string error;
    const int64_t stoppedAt = 1709287200;  // 2024-03-01 11:00:00 in Stockholm
    QVERIFY(store.Save(BackupOf(before, "restore", stoppedAt, false, 512), error));
    QVERIFY(store.Save(BackupOf(later, "repair", stoppedAt + 3600, true, 512), error));
    Rig rig(halfWritten);

    // Continue: the repair goes on, and finds no log to repair.
    std::vector<SeenBox> seen = rig.Run(rig.Click("repairButton"), {Answer::ClickNo});
    QCOMPARE(seen.size(), std::size_t(1));
    QCOMPARE(seen[0].icon, QMessageBox::Warning);
    // The box names its own button, not a command for a terminal.
    QCOMPARE(seen[0].text, QStringLiteral("En tidigare skrivning till denna enhet avbröts (återställningen "
                                          "2024-03-01 11:00:00). Välj \"Ångra nu\" för att lägga tillbaka enheten som "
                                          "den var före återställningen 2024-03-01 11:00:00."));
    QCOMPARE(seen[0].buttonTexts.size(), 2);
    QVERIFY(seen[0].buttonTexts.contains(QStringLiteral("Ångra nu")));
    QVERIFY(seen[0].buttonTexts.contains(QStringLiteral("Fortsätt")));
    QVERIFY(seen[0].defaultIsYes);
    QCOMPARE(rig.Log(), (QStringList{kConnected, QStringLiteral("Finns ingen körjournaldata")}));
    QVERIFY(SameMemory(rig.unit.StateCopy(), halfWritten));

    // Undo now: the repair ends there, and the window then puts back the
    // interrupted restore's backup, not the newest one, without asking again.
    seen = rig.Run(rig.Click("repairButton"), {Answer::ClickYes}, 2);
    QCOMPARE(seen.size(), std::size_t(1));
    QCOMPARE(rig.Log().value(1),
             QStringLiteral("Lägger tillbaka enheten som den var före den avbrutna återställningen 2024-03-01 11:00:00"));
    QCOMPARE(rig.Log().last(), QStringLiteral("Klart!"));
    QVERIFY(SameMemory(rig.unit.StateCopy(), before));
    QVERIFY(store.InterruptedFor(UnitId(before)).empty());
    QVERIFY(rig.window->findChild<QPushButton*>("repairButton")->isEnabled());
}

void WindowSafetyTest::closeDuringFailedWriteStaysOpen()
{
    // The unit refuses every flash write: the repair's write fails after
    // the close was asked for. The window stays and says why.
    FreshDataHome home;
    Rig rig(DamagedUnit(), std::make_shared<LineGate>('d'));
    sim::Faults faults;
    faults.rules.push_back(sim::FaultRule::Nak('d', 0x10));
    rig.unit.SetFaults(faults);
    QSignalSpy finished(rig.window.get(), &MainWindow::OperationFinished);

    rig.Click("repairButton")();
    QTRY_VERIFY_WITH_TIMEOUT(rig.gate->Reached(), 10000);
    QCoreApplication::processEvents();
    QVERIFY(!rig.window->close());

    BoxAnswerer answerer(rig.window.get(), {Answer::ClickNo, Answer::ClickOk});
    rig.gate->Open();
    QTRY_VERIFY_WITH_TIMEOUT(answerer.Done(), 30000);
    QCOMPARE(finished.count(), 1);
    // At once, while the operation ends: the offer to put the unit back.
    QCOMPARE(answerer.seen[0].icon, QMessageBox::Warning);
    QVERIFY2(answerer.seen[0].text.startsWith(QStringLiteral("Skrivningen till enheten stannade halvvägs (reparationen ")),
             qPrintable(answerer.seen[0].text));
    QVERIFY(answerer.seen[0].text.contains(QStringLiteral("Välj \"Ångra nu\"")));
    QVERIFY(answerer.seen[0].buttonTexts.contains(QStringLiteral("Ångra nu")));
    QCOMPARE(answerer.seen[1].icon, QMessageBox::Critical);
    QCOMPARE(answerer.seen[1].title, QStringLiteral("Fel"));
    QVERIFY2(answerer.seen[1].text.startsWith(QStringLiteral("Skrivningen till enheten slutade inte väl")),
             qPrintable(answerer.seen[1].text));
    QVERIFY(rig.window->isVisible());
    // The log says it too, after the failure, naming the menu entry that undoes.
    const QStringList log = rig.Log();
    QCOMPARE(log.value(log.size() - 2), QStringLiteral("Kan ej programmera Flashminnet."));
    QVERIFY2(log.last().startsWith(QStringLiteral("Skrivningen till enheten stannade halvvägs (reparationen ")) &&
                 log.last().contains(QStringLiteral("\"Arkiv > Ångra senaste ändringen…\" lägger tillbaka")),
             qPrintable(log.last()));
    // The bar is empty again, as at every end.
    auto* bar = rig.window->findChild<QProgressBar*>("progressBar");
    QCOMPARE(bar->value(), bar->minimum());
    QVERIFY(!bar->isTextVisible());
    // A later close is not held up.
    QVERIFY(rig.window->close());
}

void WindowSafetyTest::backupsWindowListsAndUndoes()
{
    FreshDataHome home;
    const sim::UnitState before = DamagedUnit();
    sim::UnitState later = before;
    std::fill(later.flash.begin() + kLogStart, later.flash.begin() + kLogStart + 512, uint8_t(0xEE));
    BackupStore store(home.BackupFolder().toStdString());
    std::string error;
    const int64_t older = 1709287200;  // 2024-03-01 11:00:00 in Stockholm
    QVERIFY(store.Save(BackupOf(before, "repair", older, true, 512), error));
    QVERIFY(store.Save(BackupOf(later, "erase-full", older + 3600, false, 512), error));
    Rig rig(later);

    rig.Trigger("backupsAction")();
    auto* dialog = rig.window->findChild<BackupsDialog*>("backupsDialog");
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    // No file manager on this desktop: no button that would fail.
    QVERIFY(!dialog->findChild<QPushButton*>("openFolderButton"));
    auto* list = dialog->findChild<QTreeWidget*>("backupList");
    QCOMPARE(list->topLevelItemCount(), 2);
    const QString id = QStringLiteral("%1").arg(UnitId(before), 16, 16, QLatin1Char('0')).toUpper();
    auto row = [&](int i) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << list->topLevelItem(i)->text(c);
        return cells;
    };
    // Newest first, in the window's language.
    QCOMPARE(row(0), (QStringList{"2024-03-01 12:00:00", id, QStringLiteral("fullständig radering"),
                                  QStringLiteral("kan inte ångras (fullständig radering)")}));
    QCOMPARE(row(1), (QStringList{"2024-03-01 11:00:00", id, "reparation", QStringLiteral("fullständig")}));
    QVERIFY(!list->topLevelItem(0)->text(4).isEmpty());

    // Undo this one, on the older backup: the same question as Undo last
    // change, naming that backup, and the unit is put back as it held it.
    list->setCurrentItem(list->topLevelItem(1));
    auto* undo = dialog->findChild<QPushButton*>("undoSelectedButton");
    QVERIFY(undo->isEnabled());
    const std::vector<SeenBox> seen = rig.Run([undo] { undo->click(); }, {Answer::ClickYes});
    QCOMPARE(seen.size(), std::size_t(1));
    QCOMPARE(seen[0].text, QStringLiteral("Lägga tillbaka enheten som den var före reparationen 2024-03-01 11:00:00?"));
    QCOMPARE(rig.Log().last(), QStringLiteral("Klart!"));
    QVERIFY(SameMemory(rig.unit.StateCopy(), before));
}

QTEST_MAIN(WindowSafetyTest)
#include "window_safety_test.moc"
