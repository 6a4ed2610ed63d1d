// lumvik-repair: the desktop window. Applies the theme, builds the window (which
// creates the one device object and picks the language from the locale) and
// runs the event loop until the window closes. Returns 0 whenever the window
// has run (and for --help and --version, which need no display); 2 for a
// command-line usage error.

#include <QApplication>
#include <QCoreApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "lumvik_version.h"
#include "app/window/journal_window.h"
#include "app/window/main_window.h"
#include "app/window/window_setup.h"
#include "app/window/window_style.h"

namespace {

// --screenshot: repair, then save what the window shows and quit. The
// whole-memory box is ticked once the repair has ended, so the picture shows
// a tick beside the ordinary repair's report.
void ScheduleScreenshot(lumvik::MainWindow& window, const QString& path, int& exitCode)
{
    QObject::connect(&window, &lumvik::MainWindow::OperationFinished, &window, [&window, path, &exitCode] {
        if (auto* wholeMemory = window.findChild<QCheckBox*>(QStringLiteral("wholeMemoryCheck")))
            wholeMemory->setChecked(true);
        // Let the last lines and the progress bar paint before the picture.
        QTimer::singleShot(300, &window, [&window, path, &exitCode] {
            if (!window.grab().save(path)) {
                std::fprintf(stderr, "lumvik-repair: cannot save %s\n", qPrintable(path));
                exitCode = 1;
            }
            window.close();
        });
    });
    QTimer::singleShot(500, &window, [&window] { window.StartRepair(); });
}

// --journal-screenshot: the journal window read, a few trips selected, the
// repair preview run, then a picture of the journal window, and quit.
void ScheduleJournalScreenshot(lumvik::MainWindow& window, const QString& path, int& exitCode)
{
    QTimer::singleShot(300, &window, [&window, path, &exitCode] {
        window.ShowJournal();
        lumvik::JournalWindow* journal = window.JournalView();
        if (!journal)
            return;
        journal->resize(1360, 780);
        auto previewed = std::make_shared<bool>(false);
        QObject::connect(journal, &lumvik::JournalWindow::JournalShown, journal, [&window, journal, path, &exitCode, previewed] {
            if (*previewed) {
                QTimer::singleShot(300, journal, [&window, journal, path, &exitCode] {
                    if (!journal->grab().save(path)) {
                        std::fprintf(stderr, "lumvik-repair: cannot save %s\n", qPrintable(path));
                        exitCode = 1;
                    }
                    window.close();
                });
                return;
            }
            *previewed = true;
            QTableView& table = journal->table();
            table.selectRow(0);
            for (int row = 1; row < std::min(6, journal->model().rowCount()); ++row)
                table.selectionModel()->select(journal->model().index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
            journal->Preview();
        });
    });
}

// The caption of an error box shown without the window.
QString ErrorCaption()
{
    return lumvik::Catalogue::FromEnvironment().Text(lumvik::Msg::DialogTitleError);
}

// The command line as the application object in use leaves it (the window's
// takes the toolkit's own options, such as -platform, out).
lumvik::ParsedArguments ReadArguments()
{
    QCoreApplication::setApplicationName(QStringLiteral("lumvik-repair"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMVIK_VERSION));
    return lumvik::ParseWindowArguments(QCoreApplication::arguments());
}

// --help and --version print their text; anything else is for the window.
bool Answered(const lumvik::ParsedArguments& parsed)
{
    if (!parsed.wantsHelp && !parsed.wantsVersion)
        return false;
    std::fputs(qPrintable(parsed.wantsHelp ? parsed.helpText : QStringLiteral("lumvik-repair " LUMVIK_VERSION "\n")),
               stdout);
    return true;
}

// Whether the window has somewhere to appear: a display, or a platform
// chosen for the toolkit. Without either it would abort with its own message.
bool DisplayChosen(int argc, char** argv)
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0 ||
            std::strncmp(argv[i], "-platform=", 10) == 0)
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    // --help and --version are answered before any display is opened, so
    // they work without one. A command line with the toolkit's own options
    // is read again once the window's application has taken those out.
    {
        const QCoreApplication console(argc, argv);
        if (Answered(ReadArguments()))
            return 0;
    }
    if (!DisplayChosen(argc, argv)) {
        std::fprintf(stderr, "%s\n", qPrintable(lumvik::Catalogue::FromEnvironment().Text(lumvik::Msg::WindowNeedsDisplay)));
        return 1;
    }

    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("lumvik-repair"));
    const lumvik::ParsedArguments parsed = ReadArguments();
    if (Answered(parsed))
        return 0;
    if (!parsed.arguments) {
        std::fprintf(stderr, "lumvik-repair: %s\nTry 'lumvik-repair --help'.\n", qPrintable(parsed.error));
        return 2;
    }

    int exitCode = 0;
    try {
        lumvik::SetUpFormFont(app);
        if (!lumvik::ApplyAquaLightSlate(app))
            std::fprintf(stderr, "lumvik-repair: the theme could not be applied; using the system look\n");

        lumvik::WindowConfig config;
        config.makeLink = lumvik::LinkFactoryFor(*parsed.arguments);
        if (parsed.arguments->viaFtdi)
            config.ftdiPort = parsed.arguments->port;
        lumvik::MainWindow window(std::move(config));
        window.show();
        if (!parsed.arguments->screenshot.isEmpty())
            ScheduleScreenshot(window, parsed.arguments->screenshot, exitCode);
        else if (!parsed.arguments->journalScreenshot.isEmpty())
            ScheduleJournalScreenshot(window, parsed.arguments->journalScreenshot, exitCode);
        QApplication::exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, ErrorCaption(), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, ErrorCaption(), QString());
    }
    return exitCode;
}
