/*
 * Turns the argument list into a CliParseResult and stops at the first error. ArgumentWalk splits
 * each argument, ParseCliArguments decides whether it is a command, a free text or an option, and
 * TakeOption checks an option's place before its table row stores the value. A command's own
 * options need the command before them, while global ones may stand on either side. CheckTogether
 * comes last, because only then are all the values known. The journal command leaves this path
 * early and gives its remaining arguments to ParseJournalArguments.
 */
#include "app/cli/cli_options.h"

#include <algorithm>
#include <optional>
#include <set>

#include "app/cli/cli_option_table.h"

namespace lumvik {

namespace {

// Starts from a fresh result, so options already stored before the error do not reach the caller.
CliParseResult Usage(std::string error)
{
    CliParseResult r;
    r.outcome = CliParseResult::Outcome::UsageError;
    r.error = std::move(error);
    return r;
}

// Walks the arguments one at a time; the value of an option that takes one
// is the text after '=' or the next argument.
class ArgumentWalk {
public:
    // Keeps a reference, so the argument list must outlive the walk.
    explicit ArgumentWalk(const std::vector<std::string>& args) : args_(args) {}

    // Moves to the next argument and splits a long option at its first '=': "--output=a=b.csv"
    // becomes the name "--output" and the value "a=b.csv". Arguments with a single dash are left
    // whole.
    bool Next()
    {
        if (++i_ >= args_.size())
            return false;
        name_ = args_[i_];
        // Cleared each time, or the value of an earlier "--name=value" would pass to the next
        // option.
        inlineValue_.reset();
        if (name_.size() > 2 && name_.starts_with("--")) {
            if (const auto eq = name_.find('='); eq != std::string::npos) {
                inlineValue_ = name_.substr(eq + 1);
                name_.resize(eq);
            }
        }
        return true;
    }
    const std::string& Name() const { return name_; }
    // The argument before splitting. Read it before Value(), which may move on to the next one.
    const std::string& Whole() const { return args_[i_]; }
    std::size_t Index() const { return i_; }
    bool HasInlineValue() const { return inlineValue_.has_value(); }
    // "--name=" gives an empty string, not nothing; nothing means that the arguments ran out. A
    // value taken from the next argument is used up, whatever it looks like, so Next() does not
    // see it again.
    std::optional<std::string> Value()
    {
        if (inlineValue_)
            return inlineValue_;
        if (i_ + 1 < args_.size())
            return args_[++i_];
        return std::nullopt;
    }

private:
    const std::vector<std::string>& args_;
    // One before the first argument: the ++ in Next() wraps this to 0, which is well defined for
    // an unsigned type.
    std::size_t i_ = static_cast<std::size_t>(-1);
    std::string name_;
    std::optional<std::string> inlineValue_;
};

// Takes one option from the table; a command's option only after its command,
// and each option once: a second value would silently win over the first.
std::optional<CliParseResult> TakeOption(const CliOption& option, std::optional<CliCommand> command,
                                         ArgumentWalk& walk, CliParseState& state,
                                         std::set<const CliOption*>& seen)
{
    const std::string& name = walk.Name();
    // Answered before any other check, as these rows have no `take` to call. Help asked for early
    // therefore wins over mistakes further on.
    if (option.kind == CliOption::Kind::Help || option.kind == CliOption::Kind::Version) {
        CliParseResult r;
        r.outcome = option.kind == CliOption::Kind::Help ? CliParseResult::Outcome::Help
                                                         : CliParseResult::Outcome::Version;
        return r;
    }
    if (!option.IsGlobal() && !command)
        return Usage(name + " belongs after the command " + CliCommandName(option.commands.front()));
    // The check above has returned if there was no command, so `command` can be dereferenced here.
    if (!option.IsGlobal() && !option.BelongsTo(*command))
        return Usage(name + " is not an option of " + CliCommandName(*command));
    if (option.kind == CliOption::Kind::Flag && walk.HasInlineValue())
        return Usage(name + " takes no value");
    // Compares rows, not spellings, so "--port A --port=B" counts as twice.
    if (!seen.insert(&option).second)
        return Usage(name + " is given more than once");
    // A flag must not ask for a value: in "--yes repair" that would swallow the command.
    const std::optional<std::string> value =
        option.kind == CliOption::Kind::Flag ? std::nullopt : walk.Value();
    if (auto error = option.take(state, name, value))
        return Usage(std::move(*error));
    return std::nullopt;
}

// The same commands as limitOwners in the option table.
bool TakesLimits(CliCommand c)
{
    return c == CliCommand::Repair || c == CliCommand::Export || c == CliCommand::Report;
}

// ".csv, .gpx, ...": every extension the formats are told by.
std::string FormatExtensionsText()
{
    std::string text;
    for (const ExportFormatInfo& f : ExportFormats())
        for (const std::string_view extension : f.extensions)
            text += (text.empty() ? "." : ", .") + std::string(extension);
    return text;
}

// What the options say together, once all are read.
std::optional<CliParseResult> CheckTogether(CliOptions& o, bool formatSeen)
{
    const CliCommand command = o.command;
    const RepairLimits& limits = o.repair.limits;
    // Equal limits pass: 5 and 5 are accepted, 6 and 5 are not.
    if (TakesLimits(command) && limits.minSpeedKmh > limits.maxSpeedKmh)
        return Usage("--min-speed (" + std::to_string(limits.minSpeedKmh) + ") must not be above --max-speed (" +
                     std::to_string(limits.maxSpeedKmh) + ")");
    if (command == CliCommand::Report && o.outputPath.empty())
        return Usage("report needs --output FILE.pdf");
    if (!o.range.IsValid())
        return Usage("--from must not be after --to");
    // Only when --format was not given; without an output file either, the default format stays.
    if (command == CliCommand::Export && !formatSeen && !o.outputPath.empty()) {
        // The file's extension names the format.
        const std::optional<ExportFormat> format = ExportFormatForFileName(o.outputPath);
        if (!format)
            return Usage("--output " + o.outputPath + ": the format cannot be told from its extension (" +
                         FormatExtensionsText() + "); give --format");
        o.exportFormat = *format;
    }
    if (o.viaFtdi && o.port.empty())
        return Usage("--via-ftdi needs --port");
    if (!o.fromDump.empty()) {
        // A dump is read, never written: only the commands that read go with it.
        if ((command == CliCommand::Repair && !o.repair.dryRun) || command == CliCommand::Erase ||
            command == CliCommand::Restore || command == CliCommand::Undo || command == CliCommand::Dump)
            return Usage(CliCommandName(command) + " writes to the unit and cannot be used with --from-dump");
        if (command == CliCommand::Scramble || command == CliCommand::Backups)
            return Usage(CliCommandName(command) + " does not read a unit and takes no --from-dump");
        // When both were given, the message names --port.
        if (!o.port.empty() || !o.tracePath.empty())
            return Usage(std::string(o.port.empty() ? "--trace" : "--port") + " cannot be used with --from-dump");
    } else if (command == CliCommand::Info) {
        return Usage("info needs --from-dump FILE");
    }
    return std::nullopt;
}

}  // namespace

CliParseResult ParseCliArguments(const std::vector<std::string>& args)
{
    CliParseResult result;
    CliOptions& o = result.options;
    // Refers to result.options, so what the options store lands directly in the result.
    CliParseState state{o};
    std::optional<CliCommand> command;
    bool scrambleTextSeen = false;
    bool undoFileSeen = false;
    std::set<const CliOption*> seen;

    for (ArgumentWalk walk(args); walk.Next();) {
        const std::string& name = walk.Name();
        // The journal's actions have options of their own: the rest is theirs.
        if (!command && name == "journal") {
            o.command = CliCommand::Journal;
            // Index() is the place of "journal" itself, so the copy starts one after it and may be
            // empty.
            const std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(walk.Index()) + 1, args.end());
            // Looked for before the actions are parsed, so help is given even when the other
            // arguments are wrong.
            if (std::find(rest.begin(), rest.end(), "--help") != rest.end() ||
                std::find(rest.begin(), rest.end(), "-h") != rest.end()) {
                result.outcome = CliParseResult::Outcome::Help;
                return result;
            }
            if (std::string error = ParseJournalArguments(rest, o); !error.empty())
                return Usage(error);
            o.command = CliCommand::Journal;
            result.outcome = CliParseResult::Outcome::Run;
            return result;
        }
        const CliOption* option = CliOptionNamed(name);
        // Tested before the command's free text, so "scramble --yes TEXT" still takes --yes as an
        // option.
        if (option && option->IsGlobal()) {
            if (auto stop = TakeOption(*option, command, walk, state, seen))
                return *stop;
            continue;
        }
        // The text to scramble may look like an option (a password "-x1"):
        // after the command, anything but a global option is the text.
        if (command == CliCommand::Scramble && !scrambleTextSeen) {
            // Whole() keeps a text such as "--x=1" in one piece, where Name() would hold only
            // "--x".
            o.scrambleText = walk.Whole();
            scrambleTextSeen = true;
        } else if (command == CliCommand::Undo && !undoFileSeen && !name.starts_with("-")) {
            o.undoFile = walk.Whole();
            undoFileSeen = true;
        } else if (!name.starts_with("-")) {
            if (command)
                return Usage("unexpected argument '" + name + "'");
            command = CliCommandNamed(name);
            if (!command)
                return Usage("unknown command '" + name + "'");
            o.command = *command;
        } else if (!option) {
            return Usage("unknown option '" + name + "'");
        } else if (auto stop = TakeOption(*option, command, walk, state, seen)) {
            // Only an option that belongs to some command gets this far; unknown names were
            // refused in the branch above.
            return *stop;
        }
    }

    if (!command)
        return Usage("no command given");
    if (command == CliCommand::Scramble && !scrambleTextSeen)
        o.scrambleFromInput = true;
    if (auto wrong = CheckTogether(o, state.formatSeen))
        return *wrong;
    // The outcome starts as UsageError and becomes Run only after every check has passed.
    result.outcome = CliParseResult::Outcome::Run;
    return result;
}

}  // namespace lumvik
