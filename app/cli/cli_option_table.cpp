/*
 * Keeps the command and option tables and the look-ups by name that read them; each table is built
 * once, at its first use. An option row carries a `take` function that checks one value and stores
 * it through CliParseState, and hands back either the text of a usage error or nothing. A value is
 * judged alone here, because the other options may not have been read yet. Names and arguments in
 * the rows are string_views, so the text behind them must live as long as the tables. The order of
 * rows matters too: a help line without text is joined to the next one.
 */
#include "app/cli/cli_option_table.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "journal/export_formats.h"
#include "triplog/repair_limits.h"

namespace lumvik {

namespace {

using C = CliCommand;
using Value = std::optional<std::string>;
using Error = std::optional<std::string>;

// The whole text must be one decimal number. "12" gives 12, but "12km" stops from_chars before the
// end and gives nothing, as do "+5", " 5", an empty text and a number too large for int. "-5" does
// parse, so the caller has to check the range.
std::optional<int> ParseInt(const std::string& text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// Takes the name as typed, so that "-h"-style aliases and long names alike appear in the error the
// way the user wrote them.
Error NeedsValue(std::string_view name)
{
    return std::string(name) + " needs a value";
}

// A value that must not be empty, kept as given.
Error TakeText(std::string& into, std::string_view name, const Value& v)
{
    // "--port=" arrives as an empty string and a trailing "--port" as no value at all; both get
    // the same error, and `into` keeps what it had.
    if (!v || v->empty())
        return NeedsValue(name);
    into = *v;
    return std::nullopt;
}

// Both ends of the range are allowed. `into` is written only after the check, so a refused value
// leaves the default standing.
Error TakeLimit(int& into, std::string_view name, LimitRange range, const Value& v)
{
    if (!v)
        return NeedsValue(name);
    const auto number = ParseInt(*v);
    // The number is tested before it is dereferenced: an unreadable text and one outside the range
    // share this message, which quotes the text as typed.
    if (!number || *number < range.min || *number > range.max)
        return std::string(name) + " must be a whole number from " + std::to_string(range.min) + " to " +
               std::to_string(range.max) + ", not '" + *v + "'";
    into = *number;
    return std::nullopt;
}

// YYYY-MM-DD with digits where they belong, whether or not the day exists.
bool ShapedLikeADay(const std::string& text)
{
    // The length is checked first, so the fixed positions 4 and 7 below exist.
    if (text.size() != 10)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i == 4 || i == 7 ? text[i] != '-' : !std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// Tells two mistakes apart once ParseLocalDay has refused the text: one shaped like a date is
// called a day that does not exist, anything else, such as "15.12.2026", gets the expected form.
// That a range runs forwards is not checked here, since the other end may still follow.
Error TakeDay(std::optional<LocalDay>& into, std::string_view name, const Value& v)
{
    const std::optional<LocalDay> day = v ? ParseLocalDay(*v) : std::nullopt;
    if (!day && v && ShapedLikeADay(*v))
        return std::string(name) + " " + *v + ": there is no such day in the calendar";
    // With no value at all there is nothing to quote, so the ", not '...'" part is left out.
    if (!day)
        return std::string(name) + " must be a date as YYYY-MM-DD" + (v ? ", not '" + *v + "'" : std::string());
    into = *day;
    return std::nullopt;
}

// "a, b or c"
std::string EnglishList(const std::vector<std::string>& items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Only the last item is preceded by " or ": two items give "a or b", three give "a, b or
        // c", and a single one stands alone.
        if (i > 0)
            text += i + 1 == items.size() ? " or " : ", ";
        text += items[i];
    }
    return text;
}

// The export formats as --format names them, and as --help calls them.
std::vector<std::string> FormatNames()
{
    std::vector<std::string> names;
    for (const ExportFormatInfo& f : ExportFormats())
        names.emplace_back(f.name);
    return names;
}

// Joins the names with '|' as the usage text shows a choice. CliOption::argument is a string_view,
// so the joined text is kept in a static; a temporary would be gone before the table is read.
const std::string& FormatArgument()
{
    static const std::string text = [] {
        std::string joined;
        for (const std::string& name : FormatNames())
            joined += (joined.empty() ? "" : "|") + name;
        return joined;
    }();
    return text;
}

// Returned by value, unlike FormatArgument, because CliHelpLine::text owns its string. The closing
// words name the first entry of ExportFormats() as the fallback, so that entry has to be the
// format CliOptions starts with.
std::string FormatHelp()
{
    std::vector<std::string> titles;
    for (const ExportFormatInfo& f : ExportFormats())
        titles.emplace_back(f.title);
    return EnglishList(titles) + "; without it the\nextension of FILE, else " + std::string(ExportFormats()[0].title);
}

// Setting formatSeen is what makes an explicit format win: without it the parser would go on to
// choose one from the extension of the output file.
Error TakeFormat(CliParseState& s, std::string_view name, const Value& v)
{
    const std::optional<ExportFormat> format = v ? ExportFormatNamed(*v) : std::nullopt;
    if (!format)
        return std::string(name) + " must be " + EnglishList(FormatNames()) + (v ? ", not '" + *v + "'" : std::string());
    s.options.exportFormat = *format;
    s.formatSeen = true;
    return std::nullopt;
}

// "lowest allowed average speed, 0 to 50 (default 5)"
std::string LimitHelp(std::string_view what, LimitRange range)
{
    // The numbers come from the same LimitRange that TakeLimit checks against, so the help and the
    // check change together.
    return std::string(what) + ", " + std::to_string(range.min) + " to " + std::to_string(range.max) + " (default " +
           std::to_string(range.def) + ")";
}

// The limits and --whole-memory under export and report: named only.
std::vector<CliHelpLine> AsForRepair(std::string_view underExport, std::string_view underReport)
{
    // An empty text makes the line share the next option's. The three limits pass empty texts and
    // --whole-memory passes the words, so under export all four names stand before one
    // explanation.
    return {{C::Export, std::string(underExport), kNameOnly}, {C::Report, std::string(underReport), kNameOnly}};
}

// Takes `a` by value and appends to that copy, so the repair line comes first and the export and
// report lines follow.
std::vector<CliHelpLine> Joined(std::vector<CliHelpLine> a, const std::vector<CliHelpLine>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each row fills CliOption in the order of its members: name, alias, argument, commands, help,
// kind, take. The lambdas capture nothing, which lets them become plain function pointers; what
// they need comes through the parse state. --help and --version have no `take`, so the parser must
// deal with their kinds before it calls one.
std::vector<CliOption> MakeTable()
{
    using K = CliOption::Kind;
    // The first command in a row's list is the one named when the option is typed too early:
    // "--min-speed 5 repair" is told that it belongs after repair. TakesLimits in the parser lists
    // the same three commands and has to be changed along with this.
    const std::vector<C> limitOwners{C::Repair, C::Export, C::Report};
    return {
        {"--port", "", "PATH", {}, {{{}, "use this serial port instead of finding the unit"}}, K::Value,
         [](CliParseState& s, std::string_view n, const Value& v) { return TakeText(s.options.port, n, v); }},
        {"--via-ftdi", "", "", {}, {{{}, "the port given with --port is an FTDI converter"}}, K::Flag,
         [](CliParseState& s, std::string_view, const Value&) -> Error { s.options.viaFtdi = true; return {}; }},
        {"--yes", "", "", {}, {{{}, "answer Yes to every question"}}, K::Flag,
         [](CliParseState& s, std::string_view, const Value&) -> Error { s.options.assumeYes = true; return {}; }},
        {"--trace", "", "FILE", {}, {{{}, "write every byte on the line to FILE (readable by you alone)"}}, K::Value,
         [](CliParseState& s, std::string_view n, const Value& v) { return TakeText(s.options.tracePath, n, v); }},
        {"--no-backup", "", "", {}, {{{}, "write to the unit even when no backup can be kept"}}, K::Flag,
         [](CliParseState& s, std::string_view, const Value&) -> Error { s.options.noBackup = true; return {}; }},
        {"--from-dump", "", "FILE", {}, {{{}, "read a service dump (.LumvikEEFlash) instead of a unit"}}, K::Value,
         [](CliParseState& s, std::string_view n, const Value& v) { return TakeText(s.options.fromDump, n, v); }},
        {"--journal", "", "FILE", {}, {{{}, "the journal archive that keeps every read (default\n~/.local/share/lumvik-repair/journal.sqlite)"}}, K::Value,
         [](CliParseState& s, std::string_view n, const Value& v) { return TakeText(s.options.archivePath, n, v); }},
        {"--help", "-h", "", {}, {{{}, "print this text"}}, K::Help, nullptr},
        {"--version", "", "", {}, {{{}, "print the version"}}, K::Version, nullptr},

        {"--format", "", FormatArgument(), {C::Export}, {{C::Export, FormatHelp()}}, K::Value,
         TakeFormat},
        {"--output", "", "FILE", {C::Export, C::Report},
         {{C::Export, "write FILE (created or emptied) instead of standard output"},
          {C::Report, "the PDF file to write (created or replaced)", "FILE.pdf"}},
         K::Value,
         [](CliParseState& s, std::string_view n, const Value& v) { return TakeText(s.options.outputPath, n, v); }},
        {"--from", "", "DATE", {C::Export, C::Report},
         {{C::Export, ""}, {C::Report, "only trips starting on or after DATE (YYYY-MM-DD, local)"}}, K::Value,
         [](CliParseState& s, std::string_view n, const Value& v) { return TakeDay(s.options.range.from, n, v); }},
        {"--to", "", "DATE", {C::Export, C::Report},
         {{C::Export, "only the trips that start on these local dates\n(YYYY-MM-DD, both included)"},
          {C::Report, "only trips starting on or before DATE"}},
         K::Value,
         [](CliParseState& s, std::string_view n, const Value& v) { return TakeDay(s.options.range.to, n, v); }},

        {"--min-speed", "", "KMH", limitOwners,
         Joined({{C::Repair, LimitHelp("lowest allowed average speed", kMinSpeedKmhRange)}}, AsForRepair("", "")),
         K::Value,
         [](CliParseState& s, std::string_view n, const Value& v) {
             // Checked against its own range only. Whether it exceeds the highest speed is decided
             // after all arguments are read, as --max-speed may come later.
             return TakeLimit(s.options.repair.limits.minSpeedKmh, n, kMinSpeedKmhRange, v);
         }},
        {"--min-distance", "", "METRES", limitOwners,
         Joined({{C::Repair, LimitHelp("shortest allowed distance", kMinDistanceMetresRange)}}, AsForRepair("", "")),
         K::Value,
         [](CliParseState& s, std::string_view n, const Value& v) {
             return TakeLimit(s.options.repair.limits.minDistanceMetres, n, kMinDistanceMetresRange, v);
         }},
        {"--max-speed", "", "KMH", limitOwners,
         Joined({{C::Repair, LimitHelp("highest allowed average speed", kMaxSpeedKmhRange)}}, AsForRepair("", "")),
         K::Value,
         [](CliParseState& s, std::string_view n, const Value& v) {
             return TakeLimit(s.options.repair.limits.maxSpeedKmh, n, kMaxSpeedKmhRange, v);
         }},
        {"--whole-memory", "", "", limitOwners,
         Joined({{C::Repair, "search the whole trip-log area and sort by time"}},
                AsForRepair("as for repair; the limits decide the CSV's check column", "as for repair")),
         K::Flag,
         [](CliParseState& s, std::string_view, const Value&) -> Error {
             // Stored in the repair options for export and report as well; they have no switch of
             // their own.
             s.options.repair.wholeMemory = true;
             return {};
         }},
        {"--dry-run", "", "", {C::Repair}, {{C::Repair, "report what a repair would write, and write nothing"}}, K::Flag,
         [](CliParseState& s, std::string_view, const Value&) -> Error { s.options.repair.dryRun = true; return {}; }},
        {"--full", "", "", {C::Erase}, {{C::Erase, "also overwrite the whole trip-log area (not restorable)"}}, K::Flag,
         [](CliParseState& s, std::string_view, const Value&) -> Error { s.options.erase.fullOverwrite = true; return {}; }},
    };
}

}  // namespace

// Gives out a reference to a table that lasts as long as the program, so callers may keep pointers
// and views into it.
const std::vector<CliCommandEntry>& CliCommandTable()
{
    // An enumerator without a row here could not be typed and would have an empty name in
    // messages. The journal row serves the texts: the parser recognises that word itself before it
    // looks here.
    static const std::vector<CliCommandEntry> table{
        {C::Repair, "repair", "repair", "check the trip log and write back the points that pass"},
        {C::Erase, "erase", "erase", "erase the trip log (its records stay restorable)"},
        {C::Restore, "restore", "restore", "bring back an earlier trip log left in the flash"},
        {C::Dump, "dump", "dump", "send a copy of the unit's flash and EEPROM to the service server"},
        {C::Scramble, "scramble", "scramble [TEXT]",
         "print TEXT in the scrambled form the service settings file takes;\n"
         "without TEXT it is read from standard input (one line, not\n"
         "echoed on a terminal), which keeps it out of the shell's history"},
        {C::Backups, "backups", "backups", "list the backups kept of the units' trip logs, newest first"},
        {C::Undo, "undo", "undo [FILE]", "put the connected unit back as the newest backup (or FILE) holds it"},
        {C::Info, "info", "info", "with --from-dump: the unit's identity, EEPROM and flash index"},
        {C::Export, "export", "export", "write the journal, one trip a row or track, and nothing to the unit"},
        {C::Report, "report", "report", "print the journal for the tax office as an A4 PDF, and write\nnothing to the unit"},
        {C::Journal, "journal", "journal ACTION", "the archive on this computer of every trip read (below)"},
    };
    return table;
}

// The match is exact: no abbreviations and no other letter case.
std::optional<CliCommand> CliCommandNamed(std::string_view name)
{
    for (const CliCommandEntry& c : CliCommandTable())
        if (c.name == name)
            return c.command;
    return std::nullopt;
}

// The reverse look-up, used to word usage errors; a command without a row gives an empty string.
std::string CliCommandName(CliCommand command)
{
    for (const CliCommandEntry& c : CliCommandTable())
        if (c.command == command)
            return std::string(c.name);
    return {};
}

// False for a global option, whose list is empty, so ask IsGlobal() first.
bool CliOption::BelongsTo(CliCommand command) const
{
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

// Hands out the same rows at every call. The parser relies on that, as it remembers a row's
// address to notice an option given twice.
const std::vector<CliOption>& CliOptionTable()
{
    static const std::vector<CliOption> table = MakeTable();
    return table;
}

// The result points into the table and is null for an unknown name. An alias leads to the same row
// as the full name, so "-h" and "--help" are one option.
const CliOption* CliOptionNamed(std::string_view name)
{
    for (const CliOption& o : CliOptionTable())
        if (o.name == name || (!o.alias.empty() && o.alias == name))
            return &o;
    return nullptr;
}

}  // namespace lumvik
