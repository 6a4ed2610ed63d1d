// The repair button against the virtual unit: the log pane holds exactly what
// the repair reports on an identical unit when it runs through a recording
// user interface, or what lumvik-cli prints for it; the limits and the option
// come from the window's controls, the limits as they stand when the checks
// begin; and the unit ends up exactly as that reference run leaves its twin.

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include "app/window/main_window.h"
#include "device/lumvik_device.h"
#include "link/posix_serial_port.h"
#include "sim/pty_unit.h"
#include "tests/window/window_test_support.h"
#include "triplog/operations.h"

#ifndef LUMVIK_CLI_PATH
#define LUMVIK_CLI_PATH ""
#endif

using namespace lumvik;
using namespace lumvik::window_test;

namespace {

const QLocale kSwedish(QLocale::Swedish, QLocale::Sweden);

// The repair run directly through the operation code, as the command-line
// tool runs it.
QStringList ReferenceRepair(sim::PtyUnit& unit, const RepairOptions& options)
{
    LumvikDevice device(PortOf(unit)());
    RecordingUi ui;
    const Catalogue catalogue(Language::Swedish);
    const OperationContext ctx{device, ui, catalogue, kSwedish, SystemClock()};
    RunRepair(ctx, options);
    return ui.lines;
}

// The same repair through the command-line tool, as a process: the lines it
// prints on standard output.
QStringList CliRepair(sim::PtyUnit& unit, const RepairOptions& options)
{
    QStringList args{QStringLiteral("--port"), QString::fromStdString(unit.SlavePath()), QStringLiteral("repair"),
                     QStringLiteral("--min-speed"), QString::number(options.limits.minSpeedKmh),
                     QStringLiteral("--min-distance"), QString::number(options.limits.minDistanceMetres),
                     QStringLiteral("--max-speed"), QString::number(options.limits.maxSpeedKmh)};
    if (options.wholeMemory)
        args.push_back(QStringLiteral("--whole-memory"));
    QProcess cli;
    cli.start(QStringLiteral(LUMVIK_CLI_PATH), args);
    if (!cli.waitForFinished(60000))
        return {QStringLiteral("lumvik-cli did not finish")};
    QStringList lines = QString::fromUtf8(cli.readAllStandardOutput()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace

class WindowRepairTest : public QObject {
    Q_OBJECT

private slots:
    void repairMatchesOperation_data();
    void repairMatchesOperation();
    void limitsTypedWhileReadingCount();
};

void WindowRepairTest::repairMatchesOperation_data()
{
    QTest::addColumn<int>("minSpeed");
    QTest::addColumn<int>("minDistance");
    QTest::addColumn<int>("maxSpeed");
    QTest::addColumn<bool>("wholeMemory");
    QTest::addColumn<bool>("tooShortReported");
    QTest::addColumn<bool>("speedReported");
    QTest::addColumn<bool>("throughCli");
    // Defaults: the 50 m trip is too short and too slow, the 60 km trip too fast.
    QTest::newRow("default limits") << 5 << 100 << 200 << false << true << true << false;
    // Relaxed limits let both trips pass.
    QTest::newRow("relaxed limits") << 0 << 10 << 400 << false << false << false << false;
    QTest::newRow("relaxed limits, lumvik-cli") << 0 << 10 << 400 << false << false << false << true;
    // Whole trip-log area, sorted: every erased slot is reported too.
    QTest::newRow("whole memory") << 5 << 100 << 200 << true << true << true << false;
}

void WindowRepairTest::repairMatchesOperation()
{
    QFETCH(int, minSpeed);
    QFETCH(int, minDistance);
    QFETCH(int, maxSpeed);
    QFETCH(bool, wholeMemory);
    QFETCH(bool, tooShortReported);
    QFETCH(bool, speedReported);
    QFETCH(bool, throughCli);
    if (throughCli && QStringLiteral(LUMVIK_CLI_PATH).isEmpty())
        QSKIP("lumvik-cli is not part of this build");

    sim::PtyUnit windowUnit(DamagedUnit());
    sim::PtyUnit referenceUnit(DamagedUnit());

    WindowConfig config;
    config.makeLink = PortOf(windowUnit);
    config.language = Language::Swedish;
    config.locale = kSwedish;
    MainWindow window(std::move(config));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto* logPane = window.findChild<QPlainTextEdit*>("logPane");
    logPane->setPlainText(QStringLiteral("rapport från förra körningen"));
    window.findChild<QSpinBox*>("minSpeedField")->setValue(minSpeed);
    window.findChild<QSpinBox*>("minDistanceField")->setValue(minDistance);
    window.findChild<QSpinBox*>("maxSpeedField")->setValue(maxSpeed);
    window.findChild<QCheckBox*>("wholeMemoryCheck")->setChecked(wholeMemory);

    // What the bar showed on the way: the phases it named, and those in
    // which it was full.
    auto* bar = window.findChild<QProgressBar*>("progressBar");
    QStringList phases;
    QStringList filled;
    connect(bar, &QProgressBar::valueChanged, &window, [&](int value) {
        const QString phase = bar->text().section(QLatin1Char(' '), 0, 0);
        if (!bar->isTextVisible() || phase.isEmpty())
            return;
        if (!phases.contains(phase))
            phases << phase;
        if (value == bar->maximum() && !filled.contains(phase))
            filled << phase;
    });

    QSignalSpy finished(&window, &MainWindow::OperationFinished);
    QTest::mouseClick(window.findChild<QPushButton*>("repairButton"), Qt::LeftButton);
    QVERIFY(!window.findChild<QPushButton*>("repairButton")->isEnabled());  // running
    QVERIFY(finished.wait(60000));

    RepairOptions options;
    options.limits.minSpeedKmh = minSpeed;
    options.limits.minDistanceMetres = minDistance;
    options.limits.maxSpeedKmh = maxSpeed;
    options.wholeMemory = wholeMemory;
    const QStringList expected =
        throughCli ? CliRepair(referenceUnit, options) : ReferenceRepair(referenceUnit, options);

    // The reference itself tells the cases apart, so the window must have
    // passed the controls' values for the two to agree.
    auto reports = [&](const char* start) {
        return std::any_of(expected.begin(), expected.end(),
                           [&](const QString& l) { return l.startsWith(QString::fromUtf8(start)); });
    };
    QCOMPARE(reports("Allt för kort körsträcka"), tooShortReported);
    QCOMPARE(reports("Otillåten medelhastighet"), speedReported);
    QCOMPARE(expected.last(), QStringLiteral("Klart!"));

    QCOMPARE(LogLines(logPane), expected);
    const sim::UnitState after = windowUnit.StateCopy();
    const sim::UnitState reference = referenceUnit.StateCopy();
    QVERIFY(after.eeprom == reference.eeprom);
    QVERIFY(after.flash == reference.flash);
    QVERIFY(after.eeprom != DamagedUnit().eeprom);  // the repair did write

    // The write-back's progress reached the bar, named as reading and then
    // writing; at the end the bar is empty and says nothing, and the
    // buttons are back.
    QCOMPARE(phases, (QStringList{QStringLiteral("Läser"), QStringLiteral("Skriver")}));
    QVERIFY2(filled.contains(QStringLiteral("Skriver")), qPrintable(filled.join(u',')));
    QCOMPARE(bar->value(), bar->minimum());
    QVERIFY(!bar->isTextVisible());
    QVERIFY(window.findChild<QPushButton*>("repairButton")->isEnabled());
}

void WindowRepairTest::limitsTypedWhileReadingCount()
{
    // The repair is held at its first flash read while the limits are
    // relaxed: its checks use the relaxed ones, so the too short, too slow
    // and too fast trips all pass.
    sim::PtyUnit windowUnit(DamagedUnit());
    sim::PtyUnit referenceUnit(DamagedUnit());
    auto gate = std::make_shared<LineGate>('e');
    WindowConfig config;
    config.makeLink = [port = PortOf(windowUnit), gate] { return std::make_unique<GatedLink>(port(), gate); };
    config.language = Language::Swedish;
    config.locale = kSwedish;
    MainWindow window(std::move(config));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QSignalSpy finished(&window, &MainWindow::OperationFinished);
    QTest::mouseClick(window.findChild<QPushButton*>("repairButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(gate->Reached(), 10000);
    window.findChild<QSpinBox*>("minSpeedField")->setValue(0);
    window.findChild<QSpinBox*>("minDistanceField")->setValue(10);
    window.findChild<QSpinBox*>("maxSpeedField")->setValue(400);
    gate->Open();
    QVERIFY(finished.wait(60000));

    RepairOptions relaxed;
    relaxed.limits.minSpeedKmh = 0;
    relaxed.limits.minDistanceMetres = 10;
    relaxed.limits.maxSpeedKmh = 400;
    const QStringList expected = ReferenceRepair(referenceUnit, relaxed);
    const auto reports = [&](const char* start) {
        return std::any_of(expected.begin(), expected.end(),
                           [&](const QString& l) { return l.startsWith(QString::fromUtf8(start)); });
    };
    QVERIFY(!reports("Allt för kort körsträcka"));
    QVERIFY(!reports("Otillåten medelhastighet"));
    QCOMPARE(LogLines(window.findChild<QPlainTextEdit*>("logPane")), expected);
    QVERIFY(windowUnit.StateCopy().flash == referenceUnit.StateCopy().flash);
}

QTEST_MAIN(WindowRepairTest)
#include "window_repair_test.moc"
