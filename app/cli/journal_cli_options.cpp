#include "app/cli/journal_cli_options.h"

#include <charconv>

#include "app/cli/cli_options.h"

namespace lumvik {

namespace {

struct ActionName {
    JournalAction action;
    const char* name;
};
constexpr ActionName kActions[] = {
    {JournalAction::Units, "units"},   {JournalAction::Trips, "trips"},   {JournalAction::Import, "import"},
    {JournalAction::History, "history"}, {JournalAction::Seal, "seal"},   {JournalAction::Verify, "verify"},
    {JournalAction::Set, "set"},       {JournalAction::Export, "export"}, {JournalAction::Report, "report"},
};

std::optional<int64_t> ParseTripId(const std::string& text)
{
    int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || value < 1)
        return std::nullopt;
    return value;
}

// 16 hexadecimal digits, as every text shows a unit ID.
std::optional<uint64_t> ParseUnitId(const std::string& text)
{
    uint64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || text.size() > 16 || ec != std::errc() || ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Takes --journal and --unit out of `args`, wherever they stand.
std::string TakeCommon(std::vector<std::string>& args, JournalCliOptions& j)
{
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        if (name != "--journal" && name != "--unit") {
            rest.push_back(args[i]);
            continue;
        }
        if (!value && i + 1 < args.size())
            value = args[++i];
        if (!value || value->empty())
            return name + " needs a value";
        if (name == "--journal") {
            if (!j.archivePath.empty())
                return "--journal is given more than once";
            j.archivePath = *value;
        } else {
            if (j.unitId)
                return "--unit is given more than once";
            j.unitId = ParseUnitId(*value);
            if (!j.unitId)
                return "--unit must be a unit ID of 16 hexadecimal digits, not '" + *value + "'";
        }
    }
    args = std::move(rest);
    return {};
}

std::string ParseSet(const std::vector<std::string>& args, JournalCliOptions& j)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        if (!name.starts_with("-")) {
            const std::optional<int64_t> id = ParseTripId(name);
            if (!id)
                return "a trip ID is a whole number from 1, not '" + name + "'";
            j.tripIds.push_back(*id);
            continue;
        }
        if (name == "--business" || name == "--private") {
            if (j.edit.tripClass)
                return "give --business or --private once";
            j.edit.tripClass = name == "--business" ? TripClass::Business : TripClass::Private;
            continue;
        }
        std::optional<std::string>* field = name == "--purpose"   ? &j.edit.purpose
                                            : name == "--contact" ? &j.edit.contact
                                            : name == "--driver"  ? &j.edit.driver
                                            : name == "--note"    ? &j.edit.note
                                                                  : nullptr;
        if (!field)
            return "unknown option '" + name + "' of journal set";
        if (*field)
            return name + " is given more than once";
        if (!value && i + 1 < args.size())
            value = args[++i];
        if (!value)
            return name + " needs a value";
        *field = *value;  // an empty text clears the field
    }
    if (j.tripIds.empty())
        return "journal set needs at least one trip ID";
    if (j.edit.Empty())
        return "journal set needs something to set (--business, --private, --purpose, --contact, --driver or --note)";
    return {};
}

}  // namespace

std::string ParseJournalArguments(const std::vector<std::string>& given, CliOptions& o)
{
    JournalCliOptions& j = o.journal;
    std::vector<std::string> args = given;
    if (std::string error = TakeCommon(args, j); !error.empty())
        return error;
    if (args.empty())
        return "journal needs an action: units, trips, import, history, seal, verify, set, export or report";
    const std::string action = args.front();
    args.erase(args.begin());
    bool known = false;
    for (const ActionName& a : kActions)
        if (action == a.name) {
            j.action = a.action;
            known = true;
        }
    if (!known)
        return "unknown journal action '" + action + "'";
    const auto noMore = [&]() -> std::string {
        return args.empty() ? std::string() : "unexpected argument '" + args.front() + "' of journal " + action;
    };
    const auto noUnit = [&]() -> std::string {
        return j.unitId ? "journal " + action + " takes no --unit" : std::string();
    };

    switch (j.action) {
    case JournalAction::Units:
    case JournalAction::Verify:
        if (std::string e = noUnit(); !e.empty())
            return e;
        return noMore();
    case JournalAction::Trips:
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (a == "--format" || a.starts_with("--format=")) {
                const std::string v = a == "--format" ? (i + 1 < args.size() ? args[++i] : "") : a.substr(9);
                if (v != "text" && v != "csv")
                    return "--format of journal trips must be text or csv" + (v.empty() ? "" : ", not '" + v + "'");
                j.csv = v == "csv";
                continue;
            }
            if (a == "--from" || a == "--to" || a.starts_with("--from=") || a.starts_with("--to=")) {
                const bool from = a.starts_with("--from");
                const std::size_t eq = a.find('=');
                const std::string v = eq != std::string::npos ? a.substr(eq + 1) : (i + 1 < args.size() ? args[++i] : "");
                const std::optional<LocalDay> day = ParseLocalDay(v);
                if (!day)
                    return std::string(from ? "--from" : "--to") + " must be a date as YYYY-MM-DD" +
                           (v.empty() ? "" : ", not '" + v + "'");
                (from ? o.range.from : o.range.to) = *day;
                continue;
            }
            return "unexpected argument '" + a + "' of journal trips";
        }
        if (!o.range.IsValid())
            return "--from must not be after --to";
        return {};
    case JournalAction::Import:
        if (std::string e = noUnit(); !e.empty())
            return e;
        for (const std::string& a : args) {
            if (a.starts_with("-"))
                return "unknown option '" + a + "' of journal import";
            j.dumps.push_back(a);
        }
        return j.dumps.empty() ? "journal import needs at least one dump file" : std::string();
    case JournalAction::History:
        if (std::string e = noUnit(); !e.empty())
            return e;
        if (!args.empty()) {
            j.trip = ParseTripId(args.front());
            if (!j.trip)
                return "a trip ID is a whole number from 1, not '" + args.front() + "'";
            args.erase(args.begin());
        }
        return noMore();
    case JournalAction::Seal: {
        if (args.empty())
            return "journal seal needs the month as YYYY-MM";
        const std::string& m = args.front();
        const std::optional<LocalDay> day = m.size() == 7 ? ParseLocalDay(m + "-01") : std::nullopt;
        if (!day)
            return "journal seal needs the month as YYYY-MM, not '" + m + "'";
        j.sealYear = std::stoi(m.substr(0, 4));
        j.sealMonth = std::stoi(m.substr(5, 2));
        args.erase(args.begin());
        return noMore();
    }
    case JournalAction::Set:
        if (std::string e = noUnit(); !e.empty())
            return e;
        return ParseSet(args, j);
    case JournalAction::Export:
    case JournalAction::Report: {
        // The export's and the report's own options, as for a unit.
        std::vector<std::string> inner{action};
        inner.insert(inner.end(), args.begin(), args.end());
        const CliParseResult parsed = ParseCliArguments(inner);
        if (parsed.outcome != CliParseResult::Outcome::Run)
            return parsed.error.empty() ? "journal " + action + ": --help is not an option here" : parsed.error;
        if (!parsed.options.fromDump.empty() || !parsed.options.port.empty())
            return "journal " + action + " reads the archive, not a unit or a dump";
        const JournalCliOptions kept = j;
        const std::string archive = o.archivePath;
        o = parsed.options;
        o.journal = kept;
        o.archivePath = archive;
        return {};
    }
    }
    return {};
}

std::string JournalUsage()
{
    return "  journal units               the units in the archive of this computer\n"
           "  journal trips [--unit ID] [--from DATE] [--to DATE] [--format text|csv]\n"
           "                              the archived trips; csv: id,unit,start,end,km,...\n"
           "  journal import DUMP...      keep the trips of service dumps in the archive\n"
           "  journal history [TRIP-ID]   every import, edit and seal, oldest first\n"
           "  journal seal YYYY-MM [--unit ID]\n"
           "                              seal a month: later changes to it are marked\n"
           "  journal verify              recompute the history's hashes and the trips\n"
           "  journal set TRIP-ID... [--business|--private] [--purpose TEXT]\n"
           "              [--contact TEXT] [--driver TEXT] [--note TEXT]\n"
           "                              what the trips were for, in one change\n"
           "  journal export|report [OPTIONS] [--unit ID]\n"
           "                              the export or the report of the archived trips,\n"
           "                              with their options: --format, --output, --from,\n"
           "                              --to, --min-speed, --min-distance, --max-speed,\n"
           "                              --whole-memory\n"
           "    --journal FILE            use FILE as the archive (default\n"
           "                              ~/.local/share/lumvik-repair/journal.sqlite)\n";
}

}  // namespace lumvik
