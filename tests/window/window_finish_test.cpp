// The window's finish, without a unit: Qt's own texts in the window's
// language, disabled menu entries and buttons drawn as disabled, the menus'
// mnemonics, shortcuts and About box, the labels clear of their fields, why
// no unit was found, the file dialog that remembers where it was, and the
// program's --help and --version without a display.

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

#include "app/window/main_window.h"
#include "app/window/window_files.h"
#include "app/window/window_mnemonics.h"
#include "app/window/window_style.h"
#include "link/link_factory.h"
#include "lumvik_version.h"
#include "tests/window/window_test_support.h"

using namespace lumvik;
using namespace lumvik::window_test;

namespace {

// A window whose link looks for the unit at a port that does not exist: an
// operation ends at once with "no unit".
WindowConfig NoUnitConfig(Language language, const QString& port = QStringLiteral("/nonexistent/ttyLUMVIK"))
{
    WindowConfig config;
    config.makeLink = [port] { return MakeLink({port.toStdString(), false, {}}).link; };
    config.language = language;
    config.locale = language == Language::Swedish ? QLocale(QLocale::Swedish, QLocale::Sweden)
                                                  : QLocale(QLocale::English, QLocale::UnitedStates);
    return config;
}

QStringList ActionTexts(const QList<QAction*>& actions)
{
    QStringList texts;
    for (const QAction* a : actions) {
        if (!a->isSeparator())
            texts.push_back(a->text());
    }
    return texts;
}

// The darkest grey level inside `rect` of `image`: the text's ink.
int DarkestIn(const QImage& image, const QRect& rect)
{
    int darkest = 255;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    }
    return darkest;
}

}  // namespace

class WindowFinishTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void qtTextsFollowTheWindowLanguage();
    void disabledLooksDisabled();
    void mnemonicsAreFreeLetters_data();
    void mnemonicsAreFreeLetters();
    void menusHaveMnemonicsShortcutsQuitAndAbout();
    void labelsClearOfTheirFields_data();
    void labelsClearOfTheirFields();
    void reasonForNoUnit();
    void exportDialogRemembersFolderAndFilter();
    void helpAndVersionNeedNoDisplay();
};

void WindowFinishTest::initTestCase()
{
    // The program's look, as it starts with it.
    SetUpFormFont(*qApp);
    QVERIFY(ApplyAquaLightSlate(*qApp));
    // The file dialogs are Qt's own, here and in an offscreen run alike.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void WindowFinishTest::qtTextsFollowTheWindowLanguage()
{
    struct Case {
        Language language;
        const char* yes;
        const char* no;
        const char* title;
        const char* copy;
    };
    for (const Case& c : {Case{Language::Swedish, "&Ja", "&Nej", "Bekräfta", "&Kopiera"},
                          Case{Language::English, "&Yes", "&No", "Confirm", "&Copy"}}) {
        MainWindow window(NoUnitConfig(c.language));
        window.show();
        BoxAnswerer answerer(&window, {Answer::ClickNo});
        QVERIFY(!window.Bridge().ShowQuestion(QStringLiteral("?"), QuestionKind::Confirmation, false));
        QCOMPARE(answerer.seen.size(), std::size_t(1));
        QCOMPARE(answerer.seen[0].title, QString::fromUtf8(c.title));
        QCOMPARE(answerer.seen[0].buttonTexts.size(), 2);
        QVERIFY2(answerer.seen[0].buttonTexts.contains(QString::fromUtf8(c.yes)),
                 qPrintable(answerer.seen[0].buttonTexts.join(u',')));
        QVERIFY(answerer.seen[0].buttonTexts.contains(QString::fromUtf8(c.no)));

        // The log pane's context menu too.
        std::unique_ptr<QMenu> menu(window.findChild<QPlainTextEdit*>("logPane")->createStandardContextMenu());
        QStringList entries;
        for (const QString& text : ActionTexts(menu->actions()))
            entries << text.section(QLatin1Char('\t'), 0, 0);  // without the shortcut
        QVERIFY2(entries.contains(QString::fromUtf8(c.copy)), qPrintable(entries.join(u',')));
    }
    // Back in English once the Swedish window is gone.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Yes"));
}

void WindowFinishTest::disabledLooksDisabled()
{
    // No dump is open: "Close service dump" is disabled, "Export journal…"
    // is not. Their texts must not be drawn in the same ink.
    MainWindow window(NoUnitConfig(Language::English));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* file = window.findChild<QMenu*>("fileMenu");
    QAction* enabled = window.findChild<QAction*>("exportAction");
    QAction* disabled = window.findChild<QAction*>("closeDumpAction");
    QVERIFY(enabled->isEnabled());
    QVERIFY(!disabled->isEnabled());
    file->popup(window.mapToGlobal(QPoint(0, 0)));
    QVERIFY(QTest::qWaitForWindowExposed(file));
    const QImage menu = file->grab().toImage();
    file->hide();
    const int enabledInk = DarkestIn(menu, file->actionGeometry(enabled));
    const int disabledInk = DarkestIn(menu, file->actionGeometry(disabled));
    QVERIFY2(disabledInk - enabledInk > 60, qPrintable(QStringLiteral("%1 %2").arg(enabledInk).arg(disabledInk)));

    // The same for a button.
    auto* erase = window.findChild<QPushButton*>("eraseButton");
    auto* repair = window.findChild<QPushButton*>("repairButton");
    erase->setEnabled(false);
    const int buttonInk = DarkestIn(repair->grab().toImage(), repair->rect().adjusted(6, 6, -6, -6));
    const int disabledButtonInk = DarkestIn(erase->grab().toImage(), erase->rect().adjusted(6, 6, -6, -6));
    QVERIFY2(disabledButtonInk - buttonInk > 60,
             qPrintable(QStringLiteral("%1 %2").arg(buttonInk).arg(disabledButtonInk)));
}

void WindowFinishTest::mnemonicsAreFreeLetters_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("first letters") << QStringList{"Export", "Open", "Quit"} << QStringList{"&Export", "&Open", "&Quit"};
    QTest::newRow("taken first letter: next word")
        << QStringList{"Open dump", "Open service dump…"} << QStringList{"&Open dump", "Open &service dump…"};
    QTest::newRow("own letter kept and reserved")
        << QStringList{"Close", "&Copy"} << QStringList{"C&lose", "&Copy"};
    QTest::newRow("no word start free: any letter")
        << QStringList{"Ab", "Ac", "A"} << QStringList{"&Ab", "A&c", "A"};
    QTest::newRow("a shown ampersand is no mnemonic")
        << QStringList{"R&&D", "Repair"} << QStringList{"&R&&D", "R&epair"};
    QTest::newRow("letters of either case count once")
        << QStringList{"Ångra", "återställ"} << QStringList{"&Ångra", "å&terställ"};
}

void WindowFinishTest::mnemonicsAreFreeLetters()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, expected);
    QCOMPARE(WithMnemonics(texts), expected);
}

void WindowFinishTest::menusHaveMnemonicsShortcutsQuitAndAbout()
{
    FreshDataHome home;
    for (Language language : {Language::Swedish, Language::English}) {
        auto window = std::make_unique<MainWindow>(NoUnitConfig(language));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto* bar = window->findChild<QMenuBar*>("menuBar");
        QCOMPARE(bar->actions().size(), 2);  // File, Help
        std::vector<QList<QAction*>> groups{bar->actions()};
        for (QAction* title : bar->actions())
            groups.push_back(title->menu()->actions());
        for (const QList<QAction*>& group : groups) {
            // Every entry has one mnemonic, none shared within its menu.
            QSet<QChar> letters;
            for (const QString& text : ActionTexts(group)) {
                const qsizetype at = text.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
                QVERIFY2(at >= 0, qPrintable(text));
                const QChar letter = text[at + 1].toLower();
                QVERIFY2(!letters.contains(letter), qPrintable(text));
                letters.insert(letter);
            }
        }
        QCOMPARE(window->findChild<QAction*>("exportAction")->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
        QCOMPARE(window->findChild<QAction*>("openDumpAction")->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
        QCOMPARE(window->findChild<QAction*>("quitAction")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));

        // About: the name, the version, the licence, where backups are kept,
        // and the manual page.
        window->findChild<QAction*>("aboutAction")->trigger();
        auto* about = window->findChild<QMessageBox*>("aboutBox");
        QVERIFY(about);
        const QString text = about->text();
        QVERIFY(text.contains(QStringLiteral("Lumvik Logger Repair " LUMVIK_VERSION)));
        QVERIFY(text.contains(language == Language::Swedish ? QStringLiteral("Licens") : QStringLiteral("Licence")));
        QVERIFY2(text.contains(home.BackupFolder()), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("man lumvik-repair")));
        about->accept();

        // Ctrl+Q quits, from wherever the focus is.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->findChild<QSpinBox*>("minSpeedField")->setFocus();
        QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(!window->isVisible());
    }
}

void WindowFinishTest::labelsClearOfTheirFields_data()
{
    QTest::addColumn<Language>("language");
    QTest::newRow("Swedish") << Language::Swedish;
    QTest::newRow("English") << Language::English;
}

void WindowFinishTest::labelsClearOfTheirFields()
{
    QFETCH(Language, language);
    MainWindow window(NoUnitConfig(language));
    window.show();
    // Each label ends before the field it names begins, with a gap, and
    // starts after the field to its left.
    struct Pair {
        const char* label;
        const char* field;
        const char* before;
    };
    for (const Pair& p : {Pair{"minSpeedLabel", "minSpeedField", "repairButton"},
                          Pair{"minDistanceLabel", "minDistanceField", "minSpeedField"},
                          Pair{"maxSpeedLabel", "maxSpeedField", "repairButton"}}) {
        const QRect label = window.findChild<QLabel*>(p.label)->geometry();
        const QRect field = window.findChild<QWidget*>(p.field)->geometry();
        const QRect before = window.findChild<QWidget*>(p.before)->geometry();
        const int textWidth = window.findChild<QLabel*>(p.label)->sizeHint().width();
        QVERIFY2(label.left() + textWidth < field.left(), p.label);
        QVERIFY2(label.left() > before.right() + 1, p.label);
    }
}

void WindowFinishTest::reasonForNoUnit()
{
    // The port given does not exist: the log says so under the catalogue's line.
    MainWindow window(NoUnitConfig(Language::Swedish, QStringLiteral("/nonexistent/ttyLUMVIK")));
    QSignalSpy finished(&window, &MainWindow::OperationFinished);
    window.StartRepair();
    QVERIFY(finished.wait(10000));
    QCOMPARE(LogLines(window.findChild<QPlainTextEdit*>("logPane")),
             (QStringList{QStringLiteral("Hittar ingen Navimotra eller Lumvik"),
                          QStringLiteral("Porten /nonexistent/ttyLUMVIK finns inte.")}));
}

void WindowFinishTest::exportDialogRemembersFolderAndFilter()
{
    QTemporaryDir dir;
    const Catalogue catalogue(Language::English);
    QWidget parent;

    // A GPX chosen in `dir`...
    DriveFileDialog(
        [&](QFileDialog* d) {
            d->setDirectory(dir.path());
            d->selectNameFilter(catalogue.Text(Msg::ExportFilterGpx));
            d->selectFile(dir.filePath(QStringLiteral("journal.gpx")));
        },
        true);
    const std::optional<ExportTarget> first = AskExportTarget(&parent, catalogue);
    QVERIFY(first);
    QCOMPARE(first->path, dir.filePath(QStringLiteral("journal.gpx")));

    // ...and the next dialog opens there, with the GPX filter.
    QString folder;
    QString filter;
    DriveFileDialog(
        [&](QFileDialog* d) {
            folder = d->directory().absolutePath();
            filter = d->selectedNameFilter();
        },
        false);
    QVERIFY(!AskExportTarget(&parent, catalogue));
    QCOMPARE(folder, QDir(dir.path()).absolutePath());
    QCOMPARE(filter, catalogue.Text(Msg::ExportFilterGpx));
}

void WindowFinishTest::helpAndVersionNeedNoDisplay()
{
    // No display of any kind, and no platform chosen for Qt; the usage
    // error is read with the offscreen platform, as a window would start.
    QProcessEnvironment headless = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        headless.remove(QString::fromLatin1(name));
    QProcessEnvironment offscreen = headless;
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    struct Case {
        QStringList arguments;
        const QProcessEnvironment* env;
        int status;
        QString out;    // what standard output starts with
        QString error;  // how standard error ends
        bool wholeError = false;  // standard error is that line alone
    };
    for (const Case& c :
         {Case{{"--version"}, &headless, 0, QStringLiteral("lumvik-repair " LUMVIK_VERSION "\n"), {}},
          Case{{"--help"}, &headless, 0, QStringLiteral("Usage: "), {}},
          Case{{"--erase"}, &offscreen, 2, {},
               QStringLiteral("lumvik-repair: Unknown option 'erase'.\nTry 'lumvik-repair --help'.\n")},
          // A platform on the command line is one chosen.
          Case{{"-platform", "offscreen", "--erase"}, &headless, 2, {},
               QStringLiteral("lumvik-repair: Unknown option 'erase'.\nTry 'lumvik-repair --help'.\n")},
          // Without a display: one line of its own, not the toolkit's abort.
          Case{{}, &headless, 1, {},
               QStringLiteral("lumvik-repair behöver en skärm (varken DISPLAY eller WAYLAND_DISPLAY är satt); "
                              "lumvik-cli gör samma arbete från en terminal.\n"),
               true}}) {
        QProcess program;
        program.setProcessEnvironment(*c.env);
        program.start(QStringLiteral(LUMVIK_REPAIR_PATH), c.arguments);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), c.status);
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        QVERIFY2(out.startsWith(c.out), qPrintable(out));
        // Qt may warn about the environment first; the program's own lines end it.
        const QString error = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(c.error.isEmpty() || c.wholeError ? error == c.error : error.endsWith(c.error), qPrintable(error));
    }
}

QTEST_MAIN(WindowFinishTest)
#include "window_finish_test.moc"
