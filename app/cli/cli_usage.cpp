// lumvik-cli's usage text: the commands and their options as the option
// table lists them, between a fixed head and tail.

#include <string>
#include <string_view>

#include "app/cli/cli_option_table.h"
#include "app/cli/journal_cli_options.h"
#include "app/cli/cli_options.h"

namespace lumvik {

namespace {

constexpr std::string_view kHead =
    "Usage: lumvik-cli [--port PATH] [--via-ftdi] [--yes] [--trace FILE] [--no-backup] COMMAND [OPTIONS]\n"
    "       lumvik-cli --from-dump FILE info | export [OPTIONS] | report [OPTIONS] | repair --dry-run [OPTIONS]\n"
    "\n"
    "Services the trip log of a Lumvik unit connected by USB.\n"
    "\n"
    "Commands:\n";

constexpr std::string_view kTail =
    "\n"
    "The report goes to standard output, one line per message; questions go to\n"
    "standard error and are answered from standard input (j, ja, y or yes for Yes).\n"
    "An export to standard output sends the report to standard error instead.\n"
    "The service server's host[:port], user and password are read from\n"
    "$XDG_CONFIG_HOME/lumvik-repair/service.ini (by default ~/.config/...), as lines\n"
    "host=HEX, user=HEX and password=HEX, each value written by 'lumvik-cli scramble'.\n"
    "\n"
    "Exit status:\n"
    "  0    the command reached its normal end\n"
    "  1    it ended otherwise (no unit, a refusal, a failed read or write, No)\n"
    "  2    a usage error\n"
    "  129  stopped by SIGHUP (the terminal was closed)\n"
    "  130  stopped by SIGINT (Ctrl-C)\n"
    "  143  stopped by SIGTERM\n";

// Where the descriptions begin: after a command, after an option of a
// command, after a global option.
constexpr std::size_t kCommandColumn = 20;
constexpr std::size_t kCommandOptionColumn = 26;
constexpr std::size_t kGlobalOptionColumn = 20;

// "  label     text", the text's further lines indented to the column. A
// label that leaves no gap before the column has a line of its own.
void AppendEntry(std::string& out, std::size_t indent, std::string_view label, std::size_t column,
                 std::string_view text)
{
    std::string line(indent, ' ');
    line += label;
    if (line.size() + 1 > column) {
        out += line + "\n";
        line.clear();
    }
    line.resize(column, ' ');
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        out += line;
        out += text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        out += '\n';
        if (end == std::string_view::npos)
            break;
        start = end + 1;
        line.assign(column, ' ');
    }
}

std::string LabelOf(const CliOption& option, const CliHelpLine& line)
{
    std::string label(option.name);
    const std::string_view argument = line.argument.empty() ? option.argument : line.argument;
    if (argument != kNameOnly && !argument.empty())
        label += " " + std::string(argument);
    return label;
}

// The lines the options have in one section, in the table's order.
void AppendOptions(std::string& out, std::optional<CliCommand> section, std::size_t indent, std::size_t column)
{
    std::string label;
    for (const CliOption& option : CliOptionTable()) {
        for (const CliHelpLine& line : option.help) {
            if (line.section != section)
                continue;
            label += (label.empty() ? "" : ", ") + LabelOf(option, line);
            if (line.text.empty())
                continue;  // named on the next one's line
            AppendEntry(out, indent, label, column, line.text);
            label.clear();
        }
    }
}

}  // namespace

std::string CliUsage()
{
    std::string out(kHead);
    for (const CliCommandEntry& command : CliCommandTable()) {
        AppendEntry(out, 2, command.synopsis, kCommandColumn, command.help);
        AppendOptions(out, command.command, 4, kCommandOptionColumn);
    }
    out += "\nThe journal archive:\n" + JournalUsage();
    out += "\nOptions:\n";
    AppendOptions(out, std::nullopt, 2, kGlobalOptionColumn);
    out += kTail;
    return out;
}

std::string CliUsageErrorText(const std::string& error)
{
    // One line for what was wrong and where to read more: the whole help
    // would push the reason off the screen.
    return "lumvik-cli: " + error + "\nTry 'lumvik-cli --help'.\n";
}

}  // namespace lumvik
