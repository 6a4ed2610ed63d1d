#pragma once
// lumvik-cli's commands and options as data: the parser, the usage text and
// the completion's test all read them from here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/cli_options.h"

namespace lumvik {

struct CliCommandEntry {
    CliCommand command;
    std::string_view name;      // as typed
    std::string_view synopsis;  // as the usage text names it: "scramble [TEXT]"
    std::string_view help;      // lines after the first indented below it
};

// Every command, in the usage text's order.
const std::vector<CliCommandEntry>& CliCommandTable();
std::optional<CliCommand> CliCommandNamed(std::string_view name);
std::string CliCommandName(CliCommand command);

// The parser's state while it walks the arguments.
struct CliParseState {
    CliOptions& options;
    bool formatSeen = false;
};

// One line of the usage text that an option has, under a command or under
// "Options:" for a global one. A line with no text shares the next one's
// line: its label and the next one's are joined with ", ".
struct CliHelpLine {
    std::optional<CliCommand> section;  // empty: the global options
    std::string text;                   // lines after the first indented below it
    // What follows the name in the label; empty: the option's argument.
    // kNameOnly: the name alone.
    std::string_view argument = {};
};
inline constexpr std::string_view kNameOnly = "-";

struct CliOption {
    enum class Kind { Flag, Value, Help, Version };
    std::string_view name;
    std::string_view alias;     // another spelling, or empty
    std::string_view argument;  // what the value is called; empty for a flag
    std::vector<CliCommand> commands;  // empty: a global option
    std::vector<CliHelpLine> help;
    Kind kind = Kind::Flag;
    // Takes the option: the value after '=' or the next argument, empty when
    // there is none (and always for a flag). Returns a usage error, or
    // nothing when the option is taken.
    std::optional<std::string> (*take)(CliParseState& state, std::string_view name,
                                       const std::optional<std::string>& value) = nullptr;

    bool IsGlobal() const { return commands.empty(); }
    bool BelongsTo(CliCommand command) const;
};

// Every option, in the order the usage text lists them under each command.
const std::vector<CliOption>& CliOptionTable();
const CliOption* CliOptionNamed(std::string_view name);

}  // namespace lumvik
