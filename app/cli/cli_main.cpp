// lumvik-cli: the trip-log operations from the command line.

#include <unistd.h>

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/cli/cli_options.h"
#include "app/cli/cli_run.h"
#include "lumvik_version.h"

namespace {

// Qt's own remarks (a missing XDG_RUNTIME_DIR, font lookups) are not the
// program's to make: standard error carries only what the program says.
// A fatal one still ends the program, and is said first.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "lumvik-cli: %s\n", qPrintable(message));
}

}  // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(QuietQtMessages);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const lumvik::CliParseResult parsed = lumvik::ParseCliArguments(args);
    switch (parsed.outcome) {
    case lumvik::CliParseResult::Outcome::Help:
        std::fputs(lumvik::CliUsage().c_str(), stdout);
        return 0;
    case lumvik::CliParseResult::Outcome::Version:
        std::fputs("lumvik-cli " LUMVIK_VERSION "\n", stdout);
        return 0;
    case lumvik::CliParseResult::Outcome::UsageError:
        std::fputs(lumvik::CliUsageErrorText(parsed.error).c_str(), stderr);
        return 2;
    case lumvik::CliParseResult::Outcome::Run:
        break;
    }
    lumvik::CliOptions options = parsed.options;
    // The tests' virtual unit answers at once, so they may shorten every wait
    // on the line (never lengthen it): a silent unit then costs them seconds,
    // not tens of seconds.
    if (const char* scale = std::getenv("LUMVIK_TEST_TIME_SCALE")) {
        const double value = std::strtod(scale, nullptr);
        if (value > 0.0 && value <= 1.0)
            options.lineTimeScale = value;
    }
    return lumvik::RunCliCommand(options, {stdout, stderr, stdin}, isatty(STDERR_FILENO) == 1);
}
