// The window without a unit: the form as designed below the menu bar, its
// texts and the File menu in both languages, its font and the look of a
// ticked box, anchoring and the minimum size, the keyboard order and Enter on
// a button, the bridge between an operation's thread and the window, what
// happens when the window is closed while an operation runs, the backup
// folder the File menu opens, and the export's file name and format.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <thread>

#include "app/window/backups_dialog.h"
#include "app/window/main_window.h"
#include "lumvik_version.h"
#include "app/window/window_bridge.h"
#include "app/window/window_export_range.h"
#include "app/window/window_files.h"
#include "app/window/window_setup.h"
#include "app/window/window_style.h"
#include "triplog/repair_limits.h"
#include "tests/window/window_test_support.h"

using namespace lumvik;
using namespace lumvik::window_test;

namespace {

// A serial link whose search for the unit waits at a gate until the test
// opens it, and then finds nothing. Lets a test hold an operation in its
// prologue for as long as it needs. Counts how often it is destroyed.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    int searches = 0;
    int linksDestroyed = 0;

    void Open()
    {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
    int Searches()
    {
        std::lock_guard lock(mutex);
        return searches;
    }
};

class GateLink : public SerialLink {
public:
    explicit GateLink(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
    ~GateLink() override
    {
        std::lock_guard lock(gate_->mutex);
        ++gate_->linksDestroyed;
    }
    bool FindAndOpen(uint32_t) override
    {
        std::unique_lock lock(gate_->mutex);
        ++gate_->searches;
        gate_->cv.wait(lock, [&] { return gate_->open; });
        return false;
    }
    void Close() override {}
    bool IsOpen() const override { return false; }
    bool ViaFtdi() const override { return false; }
    Status OpenError() const override { return Status::NoUnit; }
    std::size_t Read(uint8_t*, std::size_t) override { return 0; }
    bool Write(const uint8_t*, std::size_t) override { return false; }
    bool Purge() override { return false; }
    bool Flush() override { return false; }
    std::size_t BytesWaiting() override { return 0; }
    bool SetBaud(uint32_t) override { return false; }

private:
    std::shared_ptr<Gate> gate_;
};

// Holds back the calls queued to the object it filters (a bridge's message
// boxes), counting them: what is held is never shown.
class QuestionHolder : public QObject {
public:
    int held = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::MetaCall)
            return false;
        ++held;
        return true;
    }
};

WindowConfig GatedConfig(const std::shared_ptr<Gate>& gate)
{
    WindowConfig config;
    config.makeLink = [gate] { return std::make_unique<GateLink>(gate); };
    config.language = Language::Swedish;
    return config;
}

QString TextOf(const QWidget& window, const char* name)
{
    return window.findChild<QWidget*>(QString::fromLatin1(name))->property("text").toString();
}

QPushButton* Button(const QWidget& window, const char* name)
{
    return window.findChild<QPushButton*>(QString::fromLatin1(name));
}

// The designed form sits in the client area below the menu bar.
QWidget* ClientArea(const QWidget& window)
{
    return window.findChild<QWidget*>(QStringLiteral("clientArea"));
}

int MenuBarHeight(const QWidget& window)
{
    return window.findChild<QMenuBar*>(QStringLiteral("menuBar"))->height();
}

// Resizes the window so that its client area gets this size.
void ResizeClient(QWidget& window, QSize client)
{
    window.resize(client.width(), client.height() + MenuBarHeight(window));
}

// Takes the URLs the desktop is asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls.push_back(url); }
};

}  // namespace

class WindowFormTest : public QObject {
    Q_OBJECT

private slots:
    void formTexts_data();
    void formTexts();
    void controlsAsDesigned();
    void formFontIsTahoma();
    void formFontFallsBackToDejaVuSans();
    void tickedBoxShowsATick();
    void resizeFollowsAnchors_data();
    void resizeFollowsAnchors();
    void cannotShrinkBelowMinimum();
    void keyboardOrder();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void bridgeDeliversLinesInOrder();
    void bridgeProgressFollowsLatestValues();
    void bridgeQuestions_data();
    void bridgeQuestions();
    void bridgeErrorWaitsForTheUser();
    void bridgeHeldBoxes_data();
    void bridgeHeldBoxes();
    void abandonedQuestionAnswersNo();
    void closeWhileIdleDestroysDeviceOnce();
    void closeDuringOperationIsDeferred();
    void backupsOpensTheFolder();
    void commandLine_data();
    void commandLine();
    void exportTargetFollowsExtensionOrFilter_data();
    void exportTargetFollowsExtensionOrFilter();
    void exportDialogsRangeStartsAtTheJournalsDays();
};

void WindowFormTest::formTexts_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<bool>("english");
    QTest::newRow("Swedish") << QByteArray("sv_SE.UTF-8") << false;
    QTest::newRow("Swedish, Finland") << QByteArray("sv_FI.UTF-8") << false;
    QTest::newRow("English") << QByteArray("en_GB.UTF-8") << true;
    QTest::newRow("German") << QByteArray("de_DE.UTF-8") << true;
    QTest::newRow("C locale") << QByteArray("C") << true;
}

void WindowFormTest::formTexts()
{
    QFETCH(QByteArray, locale);
    QFETCH(bool, english);
    test::EnvGuard variable("LC_ALL", locale.constData());
    MainWindow window;  // language from the locale, as at start-up

    struct Row {
        const char* control;
        const char* swedish;
        const char* english;  // nullptr: stays Swedish
    };
    const Row rows[] = {
        {"repairButton", "Reparera Körjournal", "Repair log"},
        {"dumpButton", "Sänd Flash och EEPROM data till Varnholt", "Send Flash and EEPROM data to Varnholt"},
        {"eraseButton", "Radera Körjournal", "Erase logger"},
        {"restoreButton", "Återställ en tidigare körjournal", nullptr},
        {"fullEraseCheck", "Gör fullständig överskrivning av gammal data (omöjligt att återställa)",
         "Make full erase of logger memory area (not possible to restore)"},
        {"wholeMemoryCheck", "Sök efter data i hela körjournalsminnet", nullptr},
        {"minSpeedLabel", "Lägsta tillåtna medelhastighet (km/t)", "Lowest allowed averagespeed (km/h)"},
        {"minDistanceLabel", "Kortast tillåtna körsträcka (meter)", "Shortest allowed distance (meters)"},
        {"dumpNote", "Denna knapp gör en kopia av all data i enheten och skickar till Varnholt",
         "This button makes a copy of all data and sends it to Varnholt"},
        {"restoreNote", "Raderar befintlig körjournal och försöker ta fram tidigare körjournaldata", nullptr},
        {"maxSpeedLabel", "Högsta tillåtna medelhastighet (km/t)", nullptr},
    };
    for (const Row& row : rows) {
        const char* expected = english && row.english ? row.english : row.swedish;
        QCOMPARE(TextOf(window, row.control), QString::fromUtf8(expected));
    }
    QCOMPARE(window.windowTitle(), QStringLiteral("Lumvik Logger Repair, " LUMVIK_VERSION));

    // The menu bar holds File, with its entries in five groups, and Help;
    // every entry has a mnemonic of its own.
    const QList<QAction*> menus = window.findChild<QMenuBar*>("menuBar")->actions();
    QCOMPARE(menus.size(), 2);
    QCOMPARE(menus[0]->text(), english ? QStringLiteral("&File") : QStringLiteral("&Arkiv"));
    QCOMPARE(menus[1]->text(), english ? QStringLiteral("&Help") : QStringLiteral("&Hjälp"));
    QCOMPARE(menus[1]->menu()->actions().size(), 1);
    QCOMPARE(menus[1]->menu()->actions()[0]->text(),
             english ? QStringLiteral("&About Lumvik Logger Repair") : QStringLiteral("&Om Lumvik Logger Repair"));
    QStringList entries;
    for (const QAction* entry : menus[0]->menu()->actions())
        entries.push_back(entry->isSeparator() ? QStringLiteral("--") : entry->text());
    const QStringList expectedEntries =
        english ? QStringList{QStringLiteral("&Export journal…"), QStringLiteral("&View journal…"), QStringLiteral("--"),
                              QStringLiteral("&Open service dump…"), QStringLiteral("&Close service dump"),
                              QStringLiteral("--"), QStringLiteral("&Undo last change…"), QStringLiteral("&Backups…"),
                              QStringLiteral("--"), QStringLiteral("&Stop"), QStringLiteral("--"), QStringLiteral("&Quit")}
                : QStringList{QStringLiteral("&Exportera körjournal…"), QStringLiteral("&Visa körjournal…"),
                              QStringLiteral("--"), QStringLiteral("&Öppna servicedump…"), QStringLiteral("&Stäng servicedump"),
                              QStringLiteral("--"), QStringLiteral("&Ångra senaste ändringen…"),
                              QStringLiteral("S&äkerhetskopior…"), QStringLiteral("--"), QStringLiteral("S&toppa"),
                              QStringLiteral("--"), QStringLiteral("&Avsluta")};
    QCOMPARE(entries, expectedEntries);
}

void WindowFormTest::controlsAsDesigned()
{
    MainWindow window(GatedConfig(std::make_shared<Gate>()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The menu bar spans the top; the designed client area lies right below
    // it, and the places below are in that area.
    const int menu = MenuBarHeight(window);
    QVERIFY(menu > 0);
    QCOMPARE(window.findChild<QMenuBar*>("menuBar")->geometry(), QRect(0, 0, 665, menu));
    QCOMPARE(ClientArea(window)->geometry(), QRect(0, menu, 665, 508));
    QCOMPARE(window.size(), QSize(665, 508 + menu));

    struct Place {
        const char* control;
        QRect rect;
    };
    const Place places[] = {
        {"repairBand", {8, 8, 649, 89}},          {"repairButton", {17, 16, 121, 25}},
        {"minSpeedField", {336, 17, 62, 22}},     {"minDistanceField", {572, 17, 76, 22}},
        {"maxSpeedField", {336, 45, 62, 22}},     {"wholeMemoryCheck", {17, 67, 224, 17}},
        {"dumpBand", {8, 103, 649, 42}},          {"dumpButton", {17, 112, 224, 25}},
        {"eraseBand", {8, 151, 649, 42}},         {"eraseButton", {17, 160, 121, 25}},
        {"fullEraseCheck", {144, 164, 369, 17}},  {"restoreBand", {8, 199, 649, 42}},
        {"restoreButton", {17, 208, 224, 25}},    {"logPane", {8, 247, 649, 238}},
        {"progressBar", {0, 491, 665, 17}},
    };
    for (const Place& p : places)
        QCOMPARE(window.findChild<QWidget*>(QString::fromLatin1(p.control))->geometry(), p.rect);

    // Labels sit at their places, one line high, as wide as their text.
    const std::pair<const char*, QPoint> labels[] = {{"minSpeedLabel", {144, 20}},
                                                     {"minDistanceLabel", {404, 20}},
                                                     {"maxSpeedLabel", {144, 48}},
                                                     {"dumpNote", {256, 117}},
                                                     {"restoreNote", {256, 213}}};
    for (const auto& [name, at] : labels) {
        auto* label = window.findChild<QLabel*>(QString::fromLatin1(name));
        QCOMPARE(label->pos(), at);
        QCOMPARE(label->height(), 13);
        QCOMPARE(label->width(), label->sizeHint().width());
    }

    // The fields' ranges and defaults are those the command line takes.
    const std::pair<const char*, LimitRange> spins[] = {{"minSpeedField", kMinSpeedKmhRange},
                                                        {"minDistanceField", kMinDistanceMetresRange},
                                                        {"maxSpeedField", kMaxSpeedKmhRange}};
    for (const auto& [name, range] : spins) {
        auto* spin = window.findChild<QSpinBox*>(QString::fromLatin1(name));
        QCOMPARE(spin->minimum(), range.min);
        QCOMPARE(spin->maximum(), range.max);
        QCOMPARE(spin->value(), range.def);
    }
    QVERIFY(!window.findChild<QCheckBox*>("fullEraseCheck")->isChecked());
    QVERIFY(!window.findChild<QCheckBox*>("wholeMemoryCheck")->isChecked());
    QVERIFY(window.findChild<QPlainTextEdit*>("logPane")->isReadOnly());
    QCOMPARE(window.findChild<QProgressBar*>("progressBar")->value(), 0);
}

void WindowFormTest::formFontIsTahoma()
{
    if (!QFileInfo::exists(QString::fromLatin1(kFormFontFile)))
        QSKIP("the Tahoma file of fonts-wine is not installed");
    MainWindow window(GatedConfig(std::make_shared<Gate>()));
    // Every control of the form, the menu bar with them, is in Tahoma 8 point
    // as the face loaded from its file.
    for (const char* name : {"menuBar", "repairButton", "minSpeedLabel", "wholeMemoryCheck", "logPane"}) {
        const QFont font = window.findChild<QWidget*>(QString::fromLatin1(name))->font();
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("Tahoma"));
        QCOMPARE(font.pointSize(), 8);
    }
}

void WindowFormTest::formFontFallsBackToDejaVuSans()
{
    // Also once Tahoma has been loaded from its file (by the test before).
    WindowConfig config = GatedConfig(std::make_shared<Gate>());
    config.formFontFile = QStringLiteral("/nonexistent/fonts/tahoma.ttf");
    MainWindow window(std::move(config));
    for (const char* name : {"menuBar", "repairButton", "minSpeedLabel", "logPane"}) {
        const QFont font = window.findChild<QWidget*>(QString::fromLatin1(name))->font();
        QCOMPARE(font.family(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(font.pointSize(), 8);
        QCOMPARE(font.stretch(), int(QFont::AnyStretch));
    }
}

void WindowFormTest::tickedBoxShowsATick()
{
    // The theme draws a check box as a square box, ticked with a check mark:
    // the indicator is square, ticking changes pixels inside it and nowhere
    // else, and what changes is no round dot (a dot is the same mirrored
    // left to right; a check mark is not).
    const QString sheet = AquaLightSlateStyleSheet();
    QVERIFY(!sheet.isEmpty());
    QVERIFY(!QPixmap(QStringLiteral(":/lumvik/tick.png")).isNull());
    QCheckBox box(QStringLiteral("Sök efter data i hela körjournalsminnet"));
    box.setStyleSheet(sheet);
    box.resize(224, 17);
    QStyleOptionButton option;
    option.initFrom(&box);
    const QRect indicator = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    QVERIFY2(indicator.width() >= 9 && std::abs(indicator.width() - indicator.height()) <= 1,
             qPrintable(QStringLiteral("%1 x %2").arg(indicator.width()).arg(indicator.height())));

    box.setChecked(false);
    const QImage unticked = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    box.setChecked(true);
    const QImage ticked = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(ticked.size(), unticked.size());
    auto changed = [&](int x, int y) { return ticked.pixel(x, y) != unticked.pixel(x, y); };
    int inside = 0;
    int outside = 0;
    int mirrored = 0;
    for (int y = 0; y < ticked.height(); ++y) {
        for (int x = 0; x < ticked.width(); ++x) {
            if (!changed(x, y))
                continue;
            if (!indicator.contains(x, y)) {
                ++outside;
                continue;
            }
            ++inside;
            if (changed(indicator.left() + indicator.right() - x, y))
                ++mirrored;
        }
    }
    QCOMPARE(outside, 0);
    QVERIFY2(inside >= 8, qPrintable(QString::number(inside)));
    QVERIFY2(mirrored < inside * 3 / 4, qPrintable(QStringLiteral("%1 of %2").arg(mirrored).arg(inside)));
}

void WindowFormTest::resizeFollowsAnchors_data()
{
    QTest::addColumn<QSize>("client");
    QTest::newRow("wider and taller") << QSize(900, 700);
    QTest::newRow("wider only") << QSize(1000, 508);
    QTest::newRow("taller only") << QSize(665, 800);
}

void WindowFormTest::resizeFollowsAnchors()
{
    QFETCH(QSize, client);
    MainWindow window(GatedConfig(std::make_shared<Gate>()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ResizeClient(window, client);
    QCOMPARE(ClientArea(window)->size(), client);
    const int dx = client.width() - 665;
    const int dy = client.height() - 508;

    auto at = [&](const char* name) { return window.findChild<QWidget*>(QString::fromLatin1(name))->geometry(); };
    // The log pane grows both ways, the progress bar and the two upper bands
    // grow horizontally; the bar stays on the bottom edge.
    QCOMPARE(at("logPane"), QRect(8, 247, 649 + dx, 238 + dy));
    QCOMPARE(at("progressBar"), QRect(0, 491 + dy, 665 + dx, 17));
    QCOMPARE(at("repairBand"), QRect(8, 8, 649 + dx, 89));
    QCOMPARE(at("dumpBand"), QRect(8, 103, 649 + dx, 42));
    // Everything else keeps its place and size.
    QCOMPARE(at("eraseBand"), QRect(8, 151, 649, 42));
    QCOMPARE(at("restoreBand"), QRect(8, 199, 649, 42));
    QCOMPARE(at("repairButton"), QRect(17, 16, 121, 25));
    QCOMPARE(at("minDistanceField"), QRect(572, 17, 76, 22));
    QCOMPARE(at("fullEraseCheck"), QRect(144, 164, 369, 17));

    // Back to the designed size: back to the designed places.
    ResizeClient(window, QSize(665, 508));
    QCOMPARE(at("logPane"), QRect(8, 247, 649, 238));
    QCOMPARE(at("progressBar"), QRect(0, 491, 665, 17));
}

void WindowFormTest::cannotShrinkBelowMinimum()
{
    MainWindow window(GatedConfig(std::make_shared<Gate>()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The minimum outer size 681 × 533 is the client area 665 × 508 inside
    // the designed frame; the menu bar comes on top of it.
    const int menu = MenuBarHeight(window);
    QCOMPARE(ClientArea(window)->minimumSize(), QSize(665, 508));
    QCOMPARE(window.minimumSize(), QSize(665, 508 + menu));

    window.resize(900, 700);
    window.resize(300, 200);
    QCOMPARE(ClientArea(window)->size(), QSize(665, 508));
    ResizeClient(window, QSize(500, 900));
    QCOMPARE(ClientArea(window)->size(), QSize(665, 900));
    QCOMPARE(window.findChild<QWidget*>("logPane")->geometry(), QRect(8, 247, 649, 238 + 392));
}

void WindowFormTest::keyboardOrder()
{
    MainWindow window(GatedConfig(std::make_shared<Gate>()));
    // The form's order is repairButton, progressBar, logPane, minSpeedField,
    // minDistanceField, dumpButton, eraseButton, fullEraseCheck, restoreButton,
    // wholeMemoryCheck, maxSpeedField; the progress bar takes no focus, so Tab
    // goes from repairButton to logPane.
    QCOMPARE(window.findChild<QWidget*>("progressBar")->focusPolicy(), Qt::NoFocus);
    const QStringList expected = {"repairButton",   "logPane",       "minSpeedField",    "minDistanceField",
                                  "dumpButton",     "eraseButton",   "fullEraseCheck",   "restoreButton",
                                  "wholeMemoryCheck", "maxSpeedField"};
    // Walk the focus chain from the repair button; inner widgets (a spin
    // edit's line edit, the log pane's viewport) have no name of the form and
    // are passed.
    QStringList order;
    QWidget* w = window.findChild<QWidget*>("repairButton");
    for (int steps = 0; steps < 200 && order.size() < expected.size(); ++steps, w = w->nextInFocusChain()) {
        if (expected.contains(w->objectName()) && !order.contains(w->objectName()))
            order.push_back(w->objectName());
    }
    QCOMPARE(order, expected);
}

void WindowFormTest::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("repair, Enter") << QStringLiteral("repairButton") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("erase, keypad Enter") << QStringLiteral("eraseButton") << int(Qt::Key_Enter)
                                         << int(Qt::KeypadModifier);
    QTest::newRow("restore, Enter") << QStringLiteral("restoreButton") << int(Qt::Key_Return) << int(Qt::NoModifier);
}

void WindowFormTest::enterPressesTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    auto gate = std::make_shared<Gate>();
    MainWindow window(GatedConfig(gate));
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* pressed = window.findChild<QPushButton*>(button);
    pressed->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), pressed);
    QSignalSpy finished(&window, &MainWindow::OperationFinished);

    // The key runs the button's operation, which waits in its prologue; the
    // focus has left the disabled button meanwhile.
    QTest::keyClick(pressed, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_COMPARE_WITH_TIMEOUT(gate->Searches(), 1, 10000);
    QVERIFY(!pressed->isEnabled());
    QVERIFY(QApplication::focusWidget() != pressed);

    // When it has ended the focus is back on the button that started it.
    gate->Open();
    QVERIFY(finished.wait(10000));
    QCOMPARE(QApplication::focusWidget(), pressed);
    QCOMPARE(LogLines(window.findChild<QPlainTextEdit*>("logPane")),
             QStringList{QStringLiteral("Hittar ingen Navimotra eller Lumvik")});
    QCOMPARE(gate->Searches(), 1);
}

// A bridge over a log pane and a progress bar in a shown parent, whose
// boxes the tests answer.
struct ShownBridge {
    explicit ShownBridge(Language language) : catalogue(language) { parent.show(); }
    QWidget parent;
    QPlainTextEdit* log = new QPlainTextEdit(&parent);
    QProgressBar* bar = new QProgressBar(&parent);
    const Catalogue catalogue;
    WindowBridge bridge{log, bar, &parent, catalogue};
};

void WindowFormTest::bridgeDeliversLinesInOrder()
{
    QPlainTextEdit log;
    QProgressBar bar;
    const Catalogue catalogue(Language::Swedish);
    WindowBridge bridge(&log, &bar, nullptr, catalogue);
    log.appendPlainText(QStringLiteral("from the last run"));

    // More lines than one append takes, an empty first line, a clear in the
    // middle: the pane must hold exactly what came after the last clear.
    QStringList expected{QString()};
    for (int i = 0; i < 1234; ++i)
        expected.push_back(QStringLiteral("rad %1").arg(i));
    expected.push_back(QString());
    expected.push_back(QStringLiteral("sista"));

    std::thread worker([&] {
        bridge.ClearLog();
        bridge.AddLine(QStringLiteral("before the clear"));
        bridge.ClearLog();
        for (const QString& line : expected)
            bridge.AddLine(line);
    });
    worker.join();
    // Nothing reaches the pane from the operation's thread.
    QCOMPARE(LogLines(&log), QStringList{QStringLiteral("from the last run")});
    // Delivered in slices, as the window's timer does it.
    while (!bridge.Deliver(std::chrono::milliseconds(1))) {
    }
    QCOMPARE(LogLines(&log), expected);

    // An empty first line delivered on its own stays a line of its own.
    bridge.ClearLog();
    bridge.AddLine(QString());
    bridge.Deliver(std::chrono::milliseconds::zero());
    bridge.AddLine(QStringLiteral("x"));
    bridge.Deliver(std::chrono::milliseconds::zero());
    QCOMPARE(LogLines(&log), (QStringList{QString(), QStringLiteral("x")}));
}

void WindowFormTest::bridgeProgressFollowsLatestValues()
{
    QPlainTextEdit log;
    QProgressBar bar;
    const Catalogue catalogue(Language::Swedish);
    WindowBridge bridge(&log, &bar, nullptr, catalogue);
    bar.setRange(0, 100);
    bar.setValue(40);

    // A transfer: position 0, then the maximum, then many positions.
    bridge.SetProgressPosition(0);
    bridge.SetProgressMaximum(4325376);
    for (int64_t done = 0; done <= 4325376; done += 4096)
        bridge.SetProgressPosition(done);
    bridge.SetProgressPosition(4325376);
    bridge.Deliver(std::chrono::milliseconds::zero());
    QCOMPARE(bar.maximum(), 4325376);
    QCOMPARE(bar.value(), 4325376);

    // A position past the maximum shows as full, not as a stale value.
    bridge.SetProgressMaximum(1000);
    bridge.SetProgressPosition(0);
    bridge.SetProgressPosition(5000);
    bridge.Deliver(std::chrono::milliseconds::zero());
    QCOMPARE(bar.value(), 1000);
    // The prologue's reset keeps the maximum.
    bridge.SetProgressPosition(0);
    bridge.Deliver(std::chrono::milliseconds::zero());
    QCOMPARE(bar.value(), 0);
    QCOMPARE(bar.maximum(), 1000);
}

void WindowFormTest::bridgeQuestions_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("defaultYes");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("expected");
    const int warning = int(QuestionKind::Warning);
    const int confirmation = int(QuestionKind::Confirmation);
    QTest::newRow("confirmation, Enter takes Yes")
        << confirmation << true << int(Answer::PressEnter) << QMessageBox::Question << "Confirm" << true;
    QTest::newRow("confirmation, Escape is No")
        << confirmation << true << int(Answer::PressEscape) << QMessageBox::Question << "Confirm" << false;
    QTest::newRow("warning, Enter takes No")
        << warning << false << int(Answer::PressEnter) << QMessageBox::Warning << "Warning" << false;
    QTest::newRow("warning, Yes clicked")
        << warning << false << int(Answer::ClickYes) << QMessageBox::Warning << "Warning" << true;
    QTest::newRow("warning, Escape is No")
        << warning << false << int(Answer::PressEscape) << QMessageBox::Warning << "Warning" << false;
}

void WindowFormTest::bridgeQuestions()
{
    QFETCH(int, kind);
    QFETCH(bool, defaultYes);
    QFETCH(int, answer);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(QString, title);
    QFETCH(bool, expected);

    ShownBridge rig(Language::English);
    QWidget& parent = rig.parent;
    QPlainTextEdit* log = rig.log;
    WindowBridge& bridge = rig.bridge;
    BoxAnswerer answerer(&parent, {Answer(answer)});

    std::atomic<int> result{-1};
    QStringList shownBeforeQuestion;
    std::thread worker([&] {
        bridge.AddLine(QStringLiteral("line before the question"));
        result = bridge.AskYesNo(QStringLiteral("Vill du?"), QuestionKind(kind), defaultYes) ? 1 : 0;
    });
    QTRY_VERIFY_WITH_TIMEOUT(result != -1, 10000);
    worker.join();

    QCOMPARE(result == 1, expected);
    QCOMPARE(answerer.seen.size(), std::size_t(1));
    const SeenBox& box = answerer.seen[0];
    QCOMPARE(box.icon, icon);
    QCOMPARE(box.title, title);  // the catalogue's titles, English here
    QCOMPARE(box.text, QStringLiteral("Vill du?"));
    QCOMPARE(box.defaultIsYes, defaultYes);
    QCOMPARE(box.defaultIsNo, !defaultYes);
    QCOMPARE(box.buttonTexts.size(), 2);
    QVERIFY(box.buttonTexts.contains(QStringLiteral("&Yes")));
    QVERIFY(box.buttonTexts.contains(QStringLiteral("&No")));
    // What the operation wrote before asking was on screen with the question.
    QCOMPARE(LogLines(log), QStringList{QStringLiteral("line before the question")});
}

void WindowFormTest::bridgeErrorWaitsForTheUser()
{
    ShownBridge rig(Language::Swedish);
    QWidget& parent = rig.parent;
    WindowBridge& bridge = rig.bridge;

    // The operation waits until the box is closed: when ShowError returns,
    // the box has been answered.
    std::atomic<bool> answering{false};
    std::atomic<bool> returned{false};
    bool answeredFirst = false;
    BoxAnswerer answerer(&parent, {Answer::ClickOk});
    answerer.onBox = [&](QMessageBox*) { answering = true; };
    std::thread worker([&] {
        bridge.ShowError(QStringLiteral("Anslutningen nekades"));
        answeredFirst = answering;
        returned = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(returned, 10000);
    worker.join();
    QVERIFY(answeredFirst);
    QCOMPARE(answerer.seen.size(), std::size_t(1));
    QCOMPARE(answerer.seen[0].icon, QMessageBox::Critical);
    QCOMPARE(answerer.seen[0].title, QStringLiteral("Fel"));  // the window's language, Swedish here
    QCOMPARE(answerer.seen[0].text, QStringLiteral("Anslutningen nekades"));
}

void WindowFormTest::bridgeHeldBoxes_data()
{
    QTest::addColumn<bool>("error");
    QTest::addColumn<bool>("decline");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("result");
    QTest::newRow("question, released: shown") << false << false << true << true;
    QTest::newRow("question, declined: No unseen") << false << true << false << false;
    QTest::newRow("error, declined: still shown") << true << true << true << true;
}

void WindowFormTest::bridgeHeldBoxes()
{
    QFETCH(bool, error);
    QFETCH(bool, decline);
    QFETCH(bool, shown);
    QFETCH(bool, result);

    ShownBridge rig(Language::Swedish);
    QWidget& parent = rig.parent;
    WindowBridge& bridge = rig.bridge;
    BoxAnswerer answerer(&parent, {error ? Answer::ClickOk : Answer::ClickYes});

    // While the window asks something of its own, the operation's box waits
    // unseen, and the operation with it.
    bridge.HoldBoxes();
    std::atomic<int> answer{-1};
    std::thread worker([&] {
        if (error) {
            bridge.ShowError(QStringLiteral("Fel"));
            answer = 1;
        } else {
            answer = bridge.AskYesNo(QStringLiteral("Vill du?"), QuestionKind::Confirmation, true) ? 1 : 0;
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(bridge.HoldingBox(), 10000);
    QCOMPARE(answer.load(), -1);
    QVERIFY(QApplication::activeModalWidget() == nullptr);

    if (decline)
        bridge.DeclineQuestions(true);
    bridge.ReleaseBoxes();
    QTRY_VERIFY_WITH_TIMEOUT(answer != -1, 10000);
    worker.join();
    QCOMPARE(answer == 1, result);
    QCOMPARE(answerer.seen.size(), std::size_t(shown ? 1 : 0));
    QVERIFY(!bridge.HoldingBox());
}

void WindowFormTest::abandonedQuestionAnswersNo()
{
    QPlainTextEdit log;
    QProgressBar bar;
    const Catalogue catalogue(Language::Swedish);
    auto bridge = std::make_unique<WindowBridge>(&log, &bar, nullptr, catalogue);

    // The window goes away while the operation waits for an answer that the
    // window's thread never gets to show: the question reaches the window's
    // thread and is held there, so the operation is waiting for certain.
    QuestionHolder holder;
    bridge->installEventFilter(&holder);
    std::atomic<int> result{-1};
    std::thread worker([&] { result = bridge->AskYesNo(QStringLiteral("?"), QuestionKind::Warning, false) ? 1 : 0; });
    QTRY_VERIFY_WITH_TIMEOUT(holder.held, 10000);
    QCOMPARE(result.load(), -1);
    bridge->Abandon();
    worker.join();
    QCOMPARE(result.load(), 0);
    // Later questions are not asked at all.
    QVERIFY(!bridge->AskYesNo(QStringLiteral("?"), QuestionKind::Confirmation, true));
    QCoreApplication::processEvents();
    QCOMPARE(holder.held, 1);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void WindowFormTest::closeWhileIdleDestroysDeviceOnce()
{
    auto gate = std::make_shared<Gate>();
    {
        MainWindow window(GatedConfig(gate));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(gate->linksDestroyed, 0);
        QVERIFY(window.close());
        QCOMPARE(gate->linksDestroyed, 1);
        // Nothing runs on a closed window: the buttons stay usable.
        window.StartRepair();
        QVERIFY(Button(window, "repairButton")->isEnabled());
        QCOMPARE(gate->Searches(), 0);
    }
    QCOMPARE(gate->linksDestroyed, 1);  // not again with the window object
}

void WindowFormTest::closeDuringOperationIsDeferred()
{
    auto gate = std::make_shared<Gate>();
    MainWindow window(GatedConfig(gate));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* logPane = window.findChild<QPlainTextEdit*>("logPane");
    logPane->setPlainText(QStringLiteral("report of the last run"));
    QSignalSpy finished(&window, &MainWindow::OperationFinished);

    QTest::mouseClick(Button(window, "repairButton"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(gate->Searches(), 1, 10000);  // the operation is in its prologue
    for (const char* name : {"repairButton", "dumpButton", "eraseButton", "restoreButton"})
        QVERIFY2(!Button(window, name)->isEnabled(), name);
    // The prologue's clearing reached the pane while the operation waits.
    QTRY_COMPARE_WITH_TIMEOUT(LogLines(logPane), QStringList(), 5000);

    // No second operation, neither by a click nor by a direct call.
    QTest::mouseClick(Button(window, "eraseButton"), Qt::LeftButton);
    window.StartRestore();

    QVERIFY(!window.findChild<QAction*>("undoAction")->isEnabled());

    // Closing now leaves the window open and the device object alive. The
    // pane says at once that the window closes when the operation has ended;
    // nothing has been written yet, so the window asks whether to cancel.
    // No: the operation goes on.
    const QString note = QStringLiteral("Fönstret stängs när åtgärden är klar.");
    BoxAnswerer answerer(&window, {Answer::ClickNo});
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    QCOMPARE(LogLines(logPane), QStringList{note});
    QTRY_VERIFY_WITH_TIMEOUT(answerer.Done(), 5000);
    QCOMPARE(answerer.seen[0].icon, QMessageBox::Question);
    QCOMPARE(answerer.seen[0].text,
             QStringLiteral("Åtgärden har ännu inte skrivit något till enheten. Avbryta den nu?"));
    QVERIFY(answerer.seen[0].defaultIsYes);
    QVERIFY(window.isVisible());
    QCOMPARE(gate->linksDestroyed, 0);

    // The window keeps serving its event loop meanwhile.
    QTimer tick;
    int ticks = 0;
    connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(5);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 5, 5000);

    gate->Open();
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 10000);  // closed by itself once the operation ended
    QCOMPARE(finished.count(), 1);
    QCOMPARE(gate->Searches(), 1);
    QCOMPARE(gate->linksDestroyed, 1);
    QCOMPARE(LogLines(logPane), (QStringList{note, QStringLiteral("Hittar ingen Navimotra eller Lumvik")}));
    for (const char* name : {"repairButton", "dumpButton", "eraseButton", "restoreButton"})
        QVERIFY2(Button(window, name)->isEnabled(), name);
    QVERIFY(window.findChild<QAction*>("undoAction")->isEnabled());
}

void WindowFormTest::backupsOpensTheFolder()
{
    // A data folder that does not exist yet: the Backups window says there
    // are none; where the desktop has a file manager, its Open folder makes
    // the backup folder, for the owner only, and hands it to the desktop.
    FreshDataHome home;
    const test::EnvGuard dataHome("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")).constData());
    const QString folder = home.path() + QStringLiteral("/data/lumvik-repair/backups");
    WindowConfig config = GatedConfig(std::make_shared<Gate>());
    config.fileManagerAvailable = [] { return true; };
    MainWindow window(std::move(config));

    window.findChild<QAction*>("backupsAction")->trigger();
    auto* dialog = window.findChild<BackupsDialog*>("backupsDialog");
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->findChild<QTreeWidget*>("backupList")->topLevelItemCount(), 0);
    QVERIFY(!dialog->findChild<QPushButton*>("undoSelectedButton")->isEnabled());
    QCOMPARE(dialog->findChild<QLabel*>("noBackupsNote")->text(), QStringLiteral("Inga säkerhetskopior i ") + folder);
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    dialog->findChild<QPushButton*>("openFolderButton")->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(folder)});
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
    QVERIFY(S_ISDIR(st.st_mode));
    QCOMPARE(st.st_mode & 0777, mode_t(0700));
}

void WindowFormTest::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("viaFtdi");
    QTest::addColumn<QString>("trace");
    QTest::newRow("nothing: search by USB identity") << QStringList{} << true << "" << false << "";
    QTest::newRow("fixed port") << QStringList{"--port", "/dev/ttyACM3"} << true << "/dev/ttyACM3" << false << "";
    QTest::newRow("fixed FTDI port with trace")
        << QStringList{"--port=/dev/ttyUSB0", "--via-ftdi", "--trace", "wire.txt"} << true << "/dev/ttyUSB0" << true
        << "wire.txt";
    QTest::newRow("via-ftdi alone") << QStringList{"--via-ftdi"} << false << "" << false << "";
    QTest::newRow("port without path") << QStringList{"--port"} << false << "" << false << "";
    QTest::newRow("unknown option") << QStringList{"--erase"} << false << "" << false << "";
    QTest::newRow("stray argument") << QStringList{"repair"} << false << "" << false << "";
}

void WindowFormTest::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, valid);
    QFETCH(QString, port);
    QFETCH(bool, viaFtdi);
    QFETCH(QString, trace);
    const ParsedArguments parsed = ParseWindowArguments(QStringList{"lumvik-repair"} + arguments);
    QCOMPARE(parsed.arguments.has_value(), valid);
    QCOMPARE(parsed.error.isEmpty(), valid);
    if (!valid)
        return;
    QCOMPARE(parsed.arguments->port, port);
    QCOMPARE(parsed.arguments->viaFtdi, viaFtdi);
    QCOMPARE(parsed.arguments->trace, trace);
}

void WindowFormTest::exportTargetFollowsExtensionOrFilter_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("gpx");
    const Catalogue english(Language::English);
    const QString kCsvFilter = english.Text(Msg::ExportFilterCsv);
    const QString kGpxFilter = english.Text(Msg::ExportFilterGpx);
    QTest::newRow("csv name, GPX filter") << "/t/j.csv" << kGpxFilter << "/t/j.csv" << false;
    QTest::newRow("GPX name in capitals, CSV filter") << "/t/j.GPX" << kCsvFilter << "/t/j.GPX" << true;
    QTest::newRow("no extension, GPX filter") << "/t/j" << kGpxFilter << "/t/j.gpx" << true;
    QTest::newRow("no extension, CSV filter") << "/t/j" << kCsvFilter << "/t/j.csv" << false;
    QTest::newRow("other extension, GPX filter") << "/t/j.txt" << kGpxFilter << "/t/j.txt" << true;
    QTest::newRow("KML name, CSV filter") << "/t/j.kml" << kCsvFilter << "/t/j.kml" << false;
}

void WindowFormTest::exportTargetFollowsExtensionOrFilter()
{
    QFETCH(QString, chosen);
    QFETCH(QString, filter);
    QFETCH(QString, path);
    QFETCH(bool, gpx);
    const ExportTarget target = ExportTargetFor(chosen, ExportFormatOfFilter(Catalogue(Language::English), filter));
    QCOMPARE(target.path, path);
    QCOMPARE(target.format == ExportFormat::Gpx, gpx);
}

void WindowFormTest::exportDialogsRangeStartsAtTheJournalsDays()
{
    const Catalogue catalogue(Language::English);
    const QLocale gb(QLocale::English, QLocale::UnitedKingdom);
    {
        // No journal known: both fields empty, the whole journal.
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        const ExportRangeFields range(dialog, catalogue, gb);
        QVERIFY(range.fields().from()->text().isEmpty() && range.fields().to()->text().isEmpty());
        QVERIFY(range.Input().Accepted() && range.Input().range.IsWhole());
    }
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const DateRange days{ParseLocalDay("2024-03-04"), ParseLocalDay("2024-04-30")};
    const ExportRangeFields range(dialog, catalogue, gb, days);
    DateFields& fields = range.fields();
    QVERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("exportFromDate")));
    // As the table writes dates in this locale.
    QCOMPARE(fields.from()->text(), QStringLiteral("04/03/2024"));
    QCOMPARE(fields.to()->text(), QStringLiteral("30/04/2024"));
    QCOMPARE(range.Input().range.from, days.from);
    QCOMPARE(range.Input().range.to, days.to);

    // ISO is taken too; a refused date says why, and the quick ranges fill
    // both fields.
    fields.to()->setText(QStringLiteral("2024-03-31"));
    QCOMPARE(range.Input().range.to, ParseLocalDay("2024-03-31"));
    QVERIFY(fields.problem()->text().isEmpty());
    fields.to()->setText(QStringLiteral("31/02/2024"));
    QVERIFY(!range.Input().Accepted());
    QVERIFY(fields.problem()->text().startsWith(QStringLiteral("Write the date as ")));
    QCOMPARE(fields.to()->toolTip(), fields.problem()->text());
    QVERIFY(fields.from()->toolTip().isEmpty());
    fields.SetToday([] { return QDate(2024, 1, 15); });
    fields.ApplyQuickRange(QuickRange::LastMonth);
    QCOMPARE(fields.from()->text(), QStringLiteral("01/12/2023"));
    QCOMPARE(fields.to()->text(), QStringLiteral("31/12/2023"));
    QVERIFY(range.Input().Accepted() && fields.problem()->text().isEmpty());
}

QTEST_MAIN(WindowFormTest)
#include "window_form_test.moc"
