// lumvik-cli's option table against what the user meets: the parser, the
// usage text and the bash completion must all agree with it.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/cli_option_table.h"
#include "app/cli/cli_options.h"
#include "journal/export_formats.h"
#include "triplog/repair_limits.h"

namespace lumvik {
namespace {

using Outcome = CliParseResult::Outcome;
using Names = std::set<std::string>;
using Args = std::vector<std::string>;

// The options each section of the usage text names: "Options" for the
// global ones, otherwise the command a section starts with.
std::map<std::string, Names> OptionsNamedInUsage()
{
    std::map<std::string, Names> sections;
    std::istringstream usage(CliUsage());
    std::string line, section;
    // A command line is indented by exactly two spaces and then a lowercase word, so "  repair
    // [--min-speed N]" gives "repair". Deeper-indented lines and lines starting with "  --" don't
    // match, and stay in the section already open.
    const std::regex commandLine("^  ([a-z]+)\\b.*");
    const std::regex option("--[a-z-]+");
    while (std::getline(usage, line)) {
        std::smatch m;
        // This test must come before the one for a trailing colon, which "Options:" would also
        // pass and so close the section it should open.
        if (line == "Options:")
            section = "Options";
        else if (line.empty() || line.ends_with(":"))
            section.clear();
        else if (section != "Options" && std::regex_match(line, m, commandLine))
            section = m[1];
        // Text outside a section is dropped here. Without this, options mentioned there would be
        // filed under an empty name.
        if (section.empty())
            continue;
        // The line that opens a command's section is searched too, so options on the same line as
        // the command count. A section gets an entry only once an option is found, so a command
        // without options has no key in the map.
        for (auto it = std::sregex_iterator(line.begin(), line.end(), option); it != std::sregex_iterator(); ++it)
            sections[section].insert(it->str());
    }
    return sections;
}

// What the completion script offers for the words given, the last one
// being completed.
Names Completed(const std::string& words)
{
    // This does what bash does on Tab: fills COMP_WORDS, points COMP_CWORD at the last word, calls
    // the function and reads COMPREPLY. "lumvik-cli -" makes two words, so COMP_CWORD is 1. An
    // empty last word must be passed as '', since a trailing space adds no element to the array.
    const std::string script = "source '" LUMVIK_CLI_COMPLETION "'; COMP_WORDS=(" + words +
                               "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _lumvik_cli; printf '%s\\n' \"${COMPREPLY[@]}\"";
    // popen hands the line to sh, so the whole script goes in single quotes and each quote inside
    // it becomes '\''. That also keeps sh from expanding the $ expressions, which are meant for
    // the inner bash.
    FILE* pipe = popen(("bash -c '" + std::regex_replace(script, std::regex("'"), "'\\''") + "'").c_str(), "r");
    // ASSERT_NE can't be used in a function that returns a value, so the code goes on after a
    // failure, and the loop and the close below test the pipe themselves.
    EXPECT_NE(pipe, nullptr);
    Names offered;
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) {
        std::string word(buffer);
        while (!word.empty() && word.back() == '\n')
            word.pop_back();
        // With an empty COMPREPLY, printf still writes one blank line. Dropping it makes "nothing
        // offered" an empty set.
        if (!word.empty())
            offered.insert(word);
    }
    // pclose must not get a null pipe, so a failed popen counts as status -1 and fails here as
    // well.
    EXPECT_EQ(pipe ? pclose(pipe) : -1, 0);
    return offered;
}

// Built from the table alone, so it can serve as the expected side for both the usage text and the
// completion.
Names GlobalOptions()
{
    Names names;
    for (const CliOption& o : CliOptionTable())
        if (o.IsGlobal())
            names.insert(std::string(o.name));
    return names;
}

TEST(CliOptionTable, ParserUsageAndCompletionAgree)
{
    // The map is const, so sections are read with at(), which throws and fails the test if the
    // usage text has no "Options:" section.
    const auto usage = OptionsNamedInUsage();
    const Names global = GlobalOptions();
    EXPECT_EQ(usage.at("Options"), global);
    EXPECT_EQ(Completed("lumvik-cli -"), global);

    Names commandNames;
    for (const CliCommandEntry& command : CliCommandTable()) {
        const std::string cmd(command.name);
        SCOPED_TRACE(cmd);
        // The name is recorded before the journal is skipped, because the completion of the first
        // word, checked after the loop, must offer journal too.
        commandNames.insert(cmd);
        // The journal's actions have options of their own (below).
        if (command.command == CliCommand::Journal)
            continue;
        // Global options are accepted after a command as well, so the completion has to offer them
        // there beside the command's own.
        Names expected = global;
        for (const CliOption& option : CliOptionTable()) {
            const std::string name(option.name);
            if (option.IsGlobal())
                continue;
            const bool owned = option.BelongsTo(command.command);
            if (owned)
                expected.insert(name);
            // The count(cmd) guard keeps at() from throwing for a command whose section names no
            // options. The comparison works both ways: an owned option must be named, and one that
            // isn't owned must not be.
            EXPECT_EQ(usage.count(cmd) && usage.at(cmd).count(name), owned) << name << " in --help";

            // The option is passed without a value, so an owned one may still be an error, as
            // "repair --min-speed" is. For owned options the check is therefore only that the
            // error isn't a refusal of the option itself.
            const CliParseResult r = ParseCliArguments({cmd, name});
            const std::string refused = name + " is not an option of " + cmd;
            if (command.command == CliCommand::Scramble)
                EXPECT_EQ(r.options.scrambleText, name) << "after scramble an option is its text";
            else if (owned)
                EXPECT_EQ(r.error.find(" an option"), std::string::npos) << r.error;
            else
                EXPECT_EQ(r.error, refused);
            // Before any command, it names the first command it belongs to.
            EXPECT_EQ(ParseCliArguments({name, cmd}).error,
                      name + " belongs after the command " + CliCommandName(option.commands.front()));
        }
        // After scramble comes its text, and nothing is offered.
        if (command.command == CliCommand::Scramble)
            expected.clear();
        EXPECT_EQ(Completed("lumvik-cli " + cmd + " -"), expected);
    }
    EXPECT_EQ(Completed("lumvik-cli ''"), commandNames);
}

// Each journal action: the completion offers the options the parser takes
// for it, and --help names them.
TEST(CliOptionTable, JournalActionsCompleteWhatTheyTake)
{
    // This list is written by hand. An action added here also needs an entry in the valid map
    // below, or valid.at() throws.
    const Names actions{"units", "trips", "import", "history", "seal", "verify", "set", "export", "report",
                        "place", "places", "vehicle", "odometer", "summary"};
    EXPECT_EQ(Completed("lumvik-cli journal ''"), actions);
    EXPECT_EQ(Completed("lumvik-cli journal place ''"), (Names{"add", "remove"}));
    // These are arguments with which each action parses. The loop appends one offered option at a
    // time to them, so a failure points at that option.
    const std::map<std::string, Args> valid{
        {"units", {}}, {"verify", {}}, {"history", {"3"}}, {"import", {"d.LumvikEEFlash"}},
        {"seal", {"2024-03"}}, {"set", {"4"}}, {"trips", {}}, {"export", {}}, {"report", {"--output", "r.pdf"}},
        {"place", {"add", "Hemma", "59.3,18.0"}}, {"places", {}},
        {"vehicle", {"0123456789ABCDEF", "ABC123", "--kind", "own"}},
        {"odometer", {"0123456789ABCDEF", "2024-03-01T08:15", "12345.6"}}, {"summary", {"--year", "2024"}}};
    // An option missing from this map is passed as a flag, without a value. A new option that
    // takes a value must be added here.
    const std::map<std::string, std::string> values{
        {"--journal", "j.sqlite"}, {"--unit", "0123456789ABCDEF"}, {"--from", "2024-03-01"}, {"--to", "2024-03-31"},
        {"--format", "csv"}, {"--output", "out.csv"}, {"--purpose", "x"}, {"--contact", "x"}, {"--driver", "x"},
        {"--note", "x"}, {"--min-speed", "5"}, {"--min-distance", "100"}, {"--max-speed", "150"},
        {"--radius", "200"}, {"--address", "x"}, {"--kind", "company-diesel"}, {"--year", "2024"}};
    const auto usage = OptionsNamedInUsage();
    for (const std::string& action : actions) {
        SCOPED_TRACE(action);
        const Names offered =
            Completed("lumvik-cli journal " + action + (action == "place" ? " add" : "") + " -");
        // Without this, an action for which the completion offers nothing would pass, since the
        // loop below would have nothing to check.
        EXPECT_TRUE(offered.count("--journal"));
        for (const std::string& option : offered) {
            Args args{"journal", action};
            args.insert(args.end(), valid.at(action).begin(), valid.at(action).end());
            // The sample for report already carries --output. Cutting the list back to {"journal",
            // "report"} means the option is given once, with its value from the map.
            if (action == "report" && option == "--output")
                args.resize(2);
            args.push_back(option);
            if (values.count(option))
                args.push_back(values.at(option));
            if (action == "set" && option == "--journal")
                args.push_back("--private");  // something to set
            const CliParseResult r = ParseCliArguments(args);
            EXPECT_EQ(r.outcome, Outcome::Run) << option << ": " << r.error;
            EXPECT_TRUE(usage.at("journal").count(option)) << option << " in --help";
        }
    }
    EXPECT_EQ(ParseCliArguments({"journal", "frobnicate"}).error, "unknown journal action 'frobnicate'");
    EXPECT_EQ(ParseCliArguments({"journal", "units", "--unit", "12"}).error, "journal units takes no --unit");
    // rfind(text, 0) looks only at position 0, so a result of 0 means the message starts with the
    // text. What follows it is left free.
    EXPECT_EQ(ParseCliArguments({"journal", "set", "4"}).error.rfind("journal set needs something to set", 0), 0u);
    EXPECT_EQ(ParseCliArguments({"journal", "seal", "2024-13"}).error,
              "journal seal needs the month as YYYY-MM, not '2024-13'");
    EXPECT_EQ(ParseCliArguments({"journal", "trips", "--unit", "xyz"}).error,
              "--unit must be a unit ID of 16 hexadecimal digits, not 'xyz'");
    EXPECT_EQ(ParseCliArguments({"journal", "export", "--from-dump", "d"}).error,
              "journal export reads the archive, not a unit or a dump");
    // Each entry pairs arguments with the beginning of the expected error. The values are wrong in
    // range rather than in form where they can be: latitude 91 is past 90, a radius of 2 is under
    // 10, and hour 25 doesn't exist.
    const std::pair<Args, std::string> refused[] = {
        {{"journal", "place", "add", "Hemma"}, "journal place add needs a NAME and a position LAT,LON"},
        {{"journal", "place", "add", "Hemma", "91,18"}, "a place's position is LAT,LON in degrees"},
        {{"journal", "place", "add", "Hemma", "59,18", "--radius", "2"}, "--radius must be metres from 10"},
        {{"journal", "place", "move", "Hemma"}, "journal place needs add or remove"},
        {{"journal", "vehicle", "0123456789ABCDEF", "ABC123"}, "journal vehicle needs --kind"},
        {{"journal", "vehicle", "0123456789ABCDEF", "ABC123", "--kind", "truck"}, "--kind must be own,"},
        {{"journal", "odometer", "0123456789ABCDEF", "2024-03-01T25:00", "100"}, "the reading's time must be"},
        {{"journal", "odometer", "0123456789ABCDEF", "2024-03-01", "-4"}, "the odometer reading must be km"},
        {{"journal", "summary"}, "journal summary needs --year YYYY"},
        {{"journal", "report", "--year", "2024", "--from", "2024-02-01", "--output", "r.pdf"},
         "give --year or --from and --to, not both"},
    };
    for (const auto& [args, error] : refused)
        EXPECT_EQ(ParseCliArguments(args).error.rfind(error, 0), 0u) << ParseCliArguments(args).error;
    // A reading's time is local; the report's --year is the whole year.
    const CliParseResult reading =
        ParseCliArguments({"journal", "odometer", "0123456789ABCDEF", "2024-03-01T08:15", "12345.6"});
    // Adding the offset back to the UTC seconds gives the local clock time, so the result doesn't
    // depend on the time zone of the machine running the test. 2024-03-01 begins at 1709251200,
    // and 8 h 15 min adds 29700.
    EXPECT_EQ(reading.options.journal.readingAt.utcSeconds + reading.options.journal.readingAt.offsetSeconds,
              1709280900);  // 2024-03-01 08:15 as a local clock reads it
    EXPECT_EQ(reading.options.journal.readingKm, 12345.6);
    const CliParseResult year = ParseCliArguments({"journal", "report", "--year", "2024", "--output", "r.pdf"});
    EXPECT_EQ(year.options.range.from, MakeLocalDay(2024, 1, 1));
    EXPECT_EQ(year.options.range.to, MakeLocalDay(2024, 12, 31));
}

// --format offers, parses and names in --help exactly the formats of the
// format table, and each is told by its extensions.
TEST(CliOptionTable, FormatsFollowTheFormatTable)
{
    // The names are collected twice: as a set for the completion, where order doesn't matter, and
    // joined with "|" in table order for the usage text, where it does.
    Names names;
    std::string argument;
    for (const ExportFormatInfo& f : ExportFormats()) {
        const std::string name(f.name);
        names.insert(name);
        argument += (argument.empty() ? "" : "|") + name;
        const CliParseResult r = ParseCliArguments({"export", "--format", name});
        EXPECT_TRUE(r.error.empty()) << r.error;
        EXPECT_EQ(r.options.exportFormat, f.format) << name;
        // Extensions are stored without their dot. As the parser gives one format per file name,
        // two formats that listed the same extension would fail here.
        for (const std::string_view extension : f.extensions)
            EXPECT_EQ(ParseCliArguments({"export", "--output", "j." + std::string(extension)}).options.exportFormat,
                      f.format)
                << extension;
    }
    EXPECT_EQ(Completed("lumvik-cli export --format ''"), names);
    EXPECT_NE(CliUsage().find("--format " + argument), std::string::npos);
}

TEST(CliOptionTable, LimitsAreCheckedAtTheirRangesEdges)
{
    const struct {
        const char* name;
        LimitRange range;
        // The pointer to member lets one loop check the same field in a default RepairLimits and
        // in the parsed options.
        int RepairLimits::*field;
    } limits[] = {{"--min-speed", kMinSpeedKmhRange, &RepairLimits::minSpeedKmh},
                  {"--min-distance", kMinDistanceMetresRange, &RepairLimits::minDistanceMetres},
                  {"--max-speed", kMaxSpeedKmhRange, &RepairLimits::maxSpeedKmh}};
    for (const auto& limit : limits) {
        SCOPED_TRACE(limit.name);
        EXPECT_EQ(RepairLimits{}.*limit.field, limit.range.def);
        // Both ends of a range are allowed, and the values one step outside are refused below. For
        // --min-speed that means 0 and 50 pass, while -1 and 51 don't. The -1 must be read as the
        // option's value, although it starts with a dash.
        for (const int value : {limit.range.min, limit.range.max}) {
            const CliParseResult r = ParseCliArguments({"repair", limit.name, std::to_string(value)});
            ASSERT_EQ(r.outcome, Outcome::Run) << r.error;
            EXPECT_EQ(r.options.repair.limits.*limit.field, value);
        }
        for (const int value : {limit.range.min - 1, limit.range.max + 1}) {
            const CliParseResult r = ParseCliArguments({"repair", limit.name, std::to_string(value)});
            EXPECT_EQ(r.outcome, Outcome::UsageError);
            EXPECT_EQ(r.error, std::string(limit.name) + " must be a whole number from " +
                                   std::to_string(limit.range.min) + " to " + std::to_string(limit.range.max) +
                                   ", not '" + std::to_string(value) + "'");
        }
        const std::string help = CliUsage();
        // The usage text must quote the same numbers as the range, so changing a range or its
        // default without the help text following fails here.
        EXPECT_NE(help.find(std::to_string(limit.range.min) + " to " + std::to_string(limit.range.max) +
                            " (default " + std::to_string(limit.range.def) + ")"),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace lumvik
