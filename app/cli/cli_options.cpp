#include "app/cli/cli_options.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <optional>

namespace lumvik {

namespace {

struct Limit {
    const char* name;
    int minimum;
    int maximum;
    int RepairOptions::*field;
};

constexpr Limit kLimits[] = {
    {"--min-speed", 0, 50, &RepairOptions::minSpeedKmh},
    {"--min-distance", 0, 10000, &RepairOptions::minDistanceMetres},
    {"--max-speed", 30, 2000, &RepairOptions::maxSpeedKmh},
};

std::optional<int> ParseInt(const std::string& text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

std::optional<CliCommand> CommandNamed(const std::string& name)
{
    if (name == "repair") return CliCommand::Repair;
    if (name == "erase") return CliCommand::Erase;
    if (name == "restore") return CliCommand::Restore;
    if (name == "dump") return CliCommand::Dump;
    if (name == "scramble") return CliCommand::Scramble;
    if (name == "backups") return CliCommand::Backups;
    if (name == "undo") return CliCommand::Undo;
    if (name == "info") return CliCommand::Info;
    if (name == "export") return CliCommand::Export;
    if (name == "report") return CliCommand::Report;
    return std::nullopt;
}

std::string CommandName(CliCommand c)
{
    switch (c) {
    case CliCommand::Repair: return "repair";
    case CliCommand::Erase: return "erase";
    case CliCommand::Restore: return "restore";
    case CliCommand::Dump: return "dump";
    case CliCommand::Scramble: return "scramble";
    case CliCommand::Backups: return "backups";
    case CliCommand::Undo: return "undo";
    case CliCommand::Info: return "info";
    case CliCommand::Export: return "export";
    case CliCommand::Report: return "report";
    }
    return {};
}

CliParseResult Usage(std::string error)
{
    CliParseResult r;
    r.outcome = CliParseResult::Outcome::UsageError;
    r.error = std::move(error);
    return r;
}

}  // namespace

CliParseResult ParseCliArguments(const std::vector<std::string>& args)
{
    CliParseResult result;
    CliOptions& o = result.options;
    std::optional<CliCommand> command;
    bool scrambleTextSeen = false;
    bool undoFileSeen = false;
    bool formatSeen = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        if (name.size() > 2 && name.starts_with("--")) {
            if (const auto eq = name.find('='); eq != std::string::npos) {
                inlineValue = name.substr(eq + 1);
                name.resize(eq);
            }
        }
        // The value of an option that takes one: after '=' or the next argument.
        const auto value = [&]() -> std::optional<std::string> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 < args.size())
                return args[++i];
            return std::nullopt;
        };
        const auto flag = [&]() { return !inlineValue; };

        if (name == "--help" || name == "-h") {
            result.outcome = CliParseResult::Outcome::Help;
            return result;
        }
        if (name == "--version") {
            result.outcome = CliParseResult::Outcome::Version;
            return result;
        }
        if (name == "--port" || name == "--trace" || name == "--from-dump") {
            const auto v = value();
            if (!v || v->empty())
                return Usage(name + " needs a value");
            (name == "--port" ? o.port : name == "--trace" ? o.tracePath : o.fromDump) = *v;
            continue;
        }
        if (name == "--via-ftdi" || name == "--yes" || name == "--no-backup") {
            if (!flag())
                return Usage(name + " takes no value");
            (name == "--via-ftdi" ? o.viaFtdi : name == "--yes" ? o.assumeYes : o.noBackup) = true;
            continue;
        }
        // The text to scramble may look like an option (a password "-x1"):
        // after the command, anything but a global option is the text.
        const bool globalOption = name == "--port" || name == "--trace" || name == "--via-ftdi" || name == "--yes" ||
                                  name == "--help" || name == "-h" || name == "--version" ||
                                  name == "--no-backup" || name == "--from-dump";
        if (command == CliCommand::Scramble && !scrambleTextSeen && !globalOption) {
            o.scrambleText = args[i];
            scrambleTextSeen = true;
            continue;
        }
        if (command == CliCommand::Undo && !undoFileSeen && !name.starts_with("-")) {
            o.undoFile = args[i];
            undoFileSeen = true;
            continue;
        }
        if (!name.starts_with("-")) {
            if (command)
                return Usage("unexpected argument '" + name + "'");
            command = CommandNamed(name);
            if (!command)
                return Usage("unknown command '" + name + "'");
            o.command = *command;
            continue;
        }

        // Options of one command, or of a few; before any command the first
        // is named.
        const auto belongsTo = [&](std::initializer_list<CliCommand> owners) -> std::optional<CliParseResult> {
            if (command && std::find(owners.begin(), owners.end(), *command) != owners.end())
                return std::nullopt;
            if (!command)
                return Usage(name + " belongs after the command " + CommandName(*owners.begin()));
            return Usage(name + " is not an option of " + CommandName(*command));
        };
        bool isLimit = false;
        for (const Limit& limit : kLimits) {
            if (name != limit.name)
                continue;
            isLimit = true;
            if (auto wrong = belongsTo({CliCommand::Repair, CliCommand::Export, CliCommand::Report}))
                return *wrong;
            const auto v = value();
            if (!v)
                return Usage(name + " needs a value");
            const auto number = ParseInt(*v);
            if (!number || *number < limit.minimum || *number > limit.maximum)
                return Usage(name + " must be a whole number from " + std::to_string(limit.minimum) + " to " +
                             std::to_string(limit.maximum) + ", not '" + *v + "'");
            o.repair.*limit.field = *number;
        }
        if (isLimit)
            continue;
        if (name == "--whole-memory") {
            if (auto wrong = belongsTo({CliCommand::Repair, CliCommand::Export, CliCommand::Report}))
                return *wrong;
            if (!flag())
                return Usage(name + " takes no value");
            o.repair.wholeMemory = true;
            continue;
        }
        if (name == "--dry-run") {
            if (auto wrong = belongsTo({CliCommand::Repair}))
                return *wrong;
            if (!flag())
                return Usage(name + " takes no value");
            o.repair.dryRun = true;
            continue;
        }
        if (name == "--format") {
            if (auto wrong = belongsTo({CliCommand::Export}))
                return *wrong;
            const auto v = value();
            const std::optional<ExportFormat> format = v ? ExportFormatNamed(*v) : std::nullopt;
            if (!format)
                return Usage(name + " must be csv, gpx, geojson or kml" + (v ? ", not '" + *v + "'" : std::string()));
            o.exportFormat = *format;
            formatSeen = true;
            continue;
        }
        if (name == "--from" || name == "--to") {
            if (auto wrong = belongsTo({CliCommand::Export, CliCommand::Report}))
                return *wrong;
            const auto v = value();
            const std::optional<LocalDay> day = v ? ParseLocalDay(*v) : std::nullopt;
            if (!day)
                return Usage(name + " must be a date as YYYY-MM-DD" + (v ? ", not '" + *v + "'" : std::string()));
            (name == "--from" ? o.range.from : o.range.to) = *day;
            continue;
        }
        if (name == "--output") {
            if (auto wrong = belongsTo({CliCommand::Export, CliCommand::Report}))
                return *wrong;
            const auto v = value();
            if (!v || v->empty())
                return Usage(name + " needs a value");
            o.outputPath = *v;
            continue;
        }
        if (name == "--full") {
            if (auto wrong = belongsTo({CliCommand::Erase}))
                return *wrong;
            if (!flag())
                return Usage(name + " takes no value");
            o.erase.fullOverwrite = true;
            continue;
        }
        return Usage("unknown option '" + name + "'");
    }

    if (!command)
        return Usage("no command given");
    if (command == CliCommand::Scramble && !scrambleTextSeen)
        o.scrambleFromInput = true;
    if ((command == CliCommand::Repair || command == CliCommand::Export || command == CliCommand::Report) &&
        o.repair.minSpeedKmh > o.repair.maxSpeedKmh)
        return Usage("--min-speed (" + std::to_string(o.repair.minSpeedKmh) + ") must not be above --max-speed (" +
                     std::to_string(o.repair.maxSpeedKmh) + ")");
    if (command == CliCommand::Report && o.outputPath.empty())
        return Usage("report needs --output FILE.pdf");
    if (!o.range.IsValid())
        return Usage("--from must not be after --to");
    if (command == CliCommand::Export && !formatSeen && !o.outputPath.empty()) {
        // The file's extension names the format.
        const std::optional<ExportFormat> format = ExportFormatForFileName(o.outputPath);
        if (!format)
            return Usage("--output " + o.outputPath +
                         ": the format cannot be told from its extension (.csv, .gpx, .geojson, .json, .kml); "
                         "give --format");
        o.exportFormat = *format;
    }
    if (o.viaFtdi && o.port.empty())
        return Usage("--via-ftdi needs --port");
    if (!o.fromDump.empty()) {
        // A dump is read, never written: only the commands that read go with it.
        if ((command == CliCommand::Repair && !o.repair.dryRun) || command == CliCommand::Erase || command == CliCommand::Restore ||
            command == CliCommand::Undo || command == CliCommand::Dump)
            return Usage(CommandName(*command) + " writes to the unit and cannot be used with --from-dump");
        if (command == CliCommand::Scramble || command == CliCommand::Backups)
            return Usage(CommandName(*command) + " does not read a unit and takes no --from-dump");
        if (!o.port.empty() || !o.tracePath.empty())
            return Usage(std::string(o.port.empty() ? "--trace" : "--port") + " cannot be used with --from-dump");
    } else if (command == CliCommand::Info) {
        return Usage("info needs --from-dump FILE");
    }
    result.outcome = CliParseResult::Outcome::Run;
    return result;
}

std::string CliUsage()
{
    return "Usage: lumvik-cli [--port PATH] [--via-ftdi] [--yes] [--trace FILE] [--no-backup] COMMAND [OPTIONS]\n"
           "       lumvik-cli --from-dump FILE info | export [OPTIONS] | report [OPTIONS] | repair --dry-run [OPTIONS]\n"
           "\n"
           "Services the trip log of a Lumvik unit connected by USB.\n"
           "\n"
           "Commands:\n"
           "  repair            check the trip log and write back the points that pass\n"
           "    --min-speed KMH       lowest allowed average speed, 0 to 50 (default 5)\n"
           "    --min-distance METRES shortest allowed distance, 0 to 10000 (default 100)\n"
           "    --max-speed KMH       highest allowed average speed, 30 to 2000 (default 200)\n"
           "    --whole-memory        search the whole trip-log area and sort by time\n"
           "    --dry-run             report what a repair would write, and write nothing\n"
           "  erase             erase the trip log (its records stay restorable)\n"
           "    --full                also overwrite the whole trip-log area (not restorable)\n"
           "  restore           bring back an earlier trip log left in the flash\n"
           "  dump              send a copy of the unit's flash and EEPROM to the service server\n"
           "  scramble [TEXT]   print TEXT in the scrambled form the service settings file takes;\n"
           "                    without TEXT it is read from standard input (one line, not\n"
           "                    echoed on a terminal), which keeps it out of the shell's history\n"
           "  backups           list the backups kept of the units' trip logs, newest first\n"
           "  undo [FILE]       put the connected unit back as the newest backup (or FILE) holds it\n"
           "  info              with --from-dump: the unit's identity, EEPROM and flash index\n"
           "  export            write the journal, one trip a row or track, and nothing to the unit\n"
           "    --format csv|gpx|geojson|kml\n"
           "                          CSV, GPX 1.1, GeoJSON or KML 2.2; without it the\n"
           "                          extension of FILE, else CSV\n"
           "    --output FILE         write FILE (created or emptied) instead of standard output\n"
           "    --from DATE, --to DATE\n"
           "                          only the trips that start on these local dates\n"
           "                          (YYYY-MM-DD, both included)\n"
           "    --min-speed, --min-distance, --max-speed, --whole-memory\n"
           "                          as for repair; the limits decide the CSV's check column\n"
           "  report            print the journal for the tax office as an A4 PDF, and write\n"
           "                    nothing to the unit\n"
           "    --output FILE.pdf     the PDF file to write (created or replaced)\n"
           "    --from DATE           only trips starting on or after DATE (YYYY-MM-DD, local)\n"
           "    --to DATE             only trips starting on or before DATE\n"
           "    --min-speed, --min-distance, --max-speed, --whole-memory\n"
           "                          as for repair\n"
           "\n"
           "Options:\n"
           "  --port PATH       use this serial port instead of finding the unit\n"
           "  --via-ftdi        the port given with --port is an FTDI converter\n"
           "  --yes             answer Yes to every question\n"
           "  --trace FILE      write every byte on the line to FILE (readable by you alone)\n"
           "  --no-backup       write to the unit even when no backup can be kept\n"
           "  --from-dump FILE  read a service dump (.LumvikEEFlash) instead of a unit\n"
           "  --help            print this text\n"
           "  --version         print the version\n"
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
}

std::string CliUsageErrorText(const std::string& error)
{
    // One line for what was wrong and where to read more: the whole help
    // would push the reason off the screen.
    return "lumvik-cli: " + error + "\nTry 'lumvik-cli --help'.\n";
}

}  // namespace lumvik
