/*
 * Turns the command line into a ParsedArguments and the device options into a factory for the
 * link. Parsing prints nothing: it ends with a help or version wish, an error, or filled
 * arguments, and leaves acting on them to the caller. The factory opens no trace and makes no link
 * until it is called.
 */
#include "app/window/window_setup.h"

#include <QCommandLineParser>
#include <cstdio>

#include "link/link_factory.h"

namespace lumvik {

ParsedArguments ParseWindowArguments(const QStringList& argv)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lumvik Logger Repair: repairs, erases and restores the trip log "
                                                    "of a Lumvik unit."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Use this serial port instead of finding the unit by its USB identity."),
                                  QStringLiteral("PATH"));
    const QCommandLineOption viaFtdi(QStringLiteral("via-ftdi"),
                                     QStringLiteral("The port given with --port is the FTDI converter's."));
    const QCommandLineOption trace(QStringLiteral("trace"),
                                   QStringLiteral("Write every byte to and from the unit to this file."),
                                   QStringLiteral("FILE"));
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                  QStringLiteral("Run a repair, save a picture of the window, quit."),
                                  QStringLiteral("FILE"));
    screenshot.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption journalScreenshot(QStringLiteral("journal-screenshot"),
                                         QStringLiteral("Show the journal with a map and the repair preview, save a "
                                                        "picture of the journal window, quit."),
                                         QStringLiteral("FILE"));
    journalScreenshot.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({port, viaFtdi, trace, screenshot, journalScreenshot});

    ParsedArguments result;
    // Taken once all options are added, so that it lists them, and before parsing, so that every
    // result carries it, errors included.
    result.helpText = parser.helpText();
    // parse() only reports failure, where process() would print a message and end the program
    // itself.
    if (!parser.parse(argv)) {
        result.error = parser.errorText();
        return result;
    }
    // Help is looked at first: "--help --version" gives help, and so does "--help extra" in spite
    // of the stray argument. An unknown option beside --help is still an error, as parsing has
    // failed by then.
    if (parser.isSet(help)) {
        result.wantsHelp = true;
        return result;
    }
    if (parser.isSet(version)) {
        result.wantsVersion = true;
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.error = QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
        return result;
    }
    WindowArguments args;
    // value() gives an empty text for an option that was not given, which is how WindowArguments
    // marks it as unset.
    args.port = parser.value(port);
    args.viaFtdi = parser.isSet(viaFtdi);
    args.trace = parser.value(trace);
    args.screenshot = parser.value(screenshot);
    args.journalScreenshot = parser.value(journalScreenshot);
    // Testing the text rather than isSet(port) also refuses "--via-ftdi --port=", where the path
    // is empty.
    if (args.viaFtdi && args.port.isEmpty()) {
        result.error = QStringLiteral("--via-ftdi needs --port");
        return result;
    }
    // Set only here, past every check, so a filled `arguments` means a usable command line.
    result.arguments = args;
    return result;
}

std::function<std::unique_ptr<SerialLink>()> LinkFactoryFor(const WindowArguments& arguments)
{
    // The arguments are captured by value, so the factory stays valid after the caller's copy is
    // gone.
    return [arguments]() -> std::unique_ptr<SerialLink> {
        MadeLink made = MakeLink({arguments.port.toStdString(), arguments.viaFtdi, arguments.trace.toStdString()});
        // A trace file that cannot be written costs only this message; the link is returned all
        // the same.
        if (!made.traceOk)
            std::fprintf(stderr, "lumvik-repair: cannot write the trace file %s\n", qPrintable(arguments.trace));
        return std::move(made.link);
    };
}

}  // namespace lumvik
