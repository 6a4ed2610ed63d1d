/*
 * Turns the words after "journal" into the fields of JournalCliOptions and returns an empty
 * string, or the usage error for the first thing it cannot accept. ParseJournalArguments lets
 * TakeCommon pull out --journal and --unit, looks up the action and parses the remaining words in
 * one switch, with ParsePlaceAdd and ParseSet for the longer grammars. Export and report pass
 * their words on to ParseCliArguments and merge the result back. After an error the options may be
 * partly filled, so the returned string has to be tested before they are used.
 */
#include "app/cli/journal_cli_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "app/cli/cli_options.h"
#include "app/cli/journal_cli_texts.h"
#include "triplog/local_zone.h"

namespace lumvik {

namespace {

struct ActionName {
    JournalAction action;
    const char* name;
};
// "place" maps to PlaceAdd for both of its subcommands; ParseJournalArguments changes the action
// to PlaceRemove once it has read "remove".
constexpr ActionName kActions[] = {
    {JournalAction::Units, "units"},   {JournalAction::Trips, "trips"},   {JournalAction::Import, "import"},
    {JournalAction::History, "history"}, {JournalAction::Seal, "seal"},   {JournalAction::Verify, "verify"},
    {JournalAction::Set, "set"},       {JournalAction::Export, "export"}, {JournalAction::Report, "report"},
    {JournalAction::PlaceAdd, "place"}, {JournalAction::Places, "places"}, {JournalAction::Vehicle, "vehicle"},
    {JournalAction::Odometer, "odometer"}, {JournalAction::Summary, "summary"},
};

// The position of a name is cast to VehicleKind, so the order here must be that of the
// enumeration: "company-diesel" becomes the value 2.
constexpr const char* kKinds[] = {"own", "company-petrol", "company-diesel", "company-electric"};

// ", not 'VALUE'" after a usage error, when a value was given.
std::string NotGiven(const std::string& value)
{
    // An empty value adds no clause, so a missing value and an empty one both end in the plain
    // usage error.
    return value.empty() ? std::string() : JournalText(Msg::JournalUsageNotGiven, {Qs(value)});
}

// Accepts a text only when from_chars consumes all of it: "12km" stops at the k and is refused, as
// are a leading blank and a plus sign. "inf" and "nan" do parse, which is why isfinite is asked as
// well. The decimal sign is a point whatever the locale.
std::optional<double> ParseNumber(const std::string& text)
{
    double value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Goes through ParseNumber, so "2024.0" passes as 2024, while 2024.5 differs from its truncated
// value and is refused. The lower bound of 1970 also keeps 0 free to mean that no year was given.
std::optional<int> ParseYear(const std::string& text)
{
    const std::optional<double> y = ParseNumber(text);
    if (!y || *y != static_cast<int>(*y) || *y < 1970 || *y > 9999)
        return std::nullopt;
    return static_cast<int>(*y);
}

// The value of "--name=value", `name` cut to "--name"; none otherwise.
std::optional<std::string> InlineValue(std::string& name)
{
    // The first equals sign splits, so "--note=a=b" gives "--note" and "a=b". "--note=" gives an
    // empty value, which is not the same as none.
    const auto eq = name.find('=');
    if (!name.starts_with("--") || eq == std::string::npos)
        return std::nullopt;
    // The value has to be copied out before resize cuts it off the name.
    std::string value = name.substr(eq + 1);
    name.resize(eq);
    return value;
}

// An option's value: "--name=value" or the next argument.
std::optional<std::string> ValueOf(const std::vector<std::string>& args, std::size_t& i, std::string& name)
{
    // `name` is set even when no value follows, because the callers need it for their error. When
    // the value is the next argument, `i` moves onto it, so the caller's own ++i steps past it.
    // That argument is taken whatever it looks like, even if it begins with "--".
    name = args[i];
    if (std::optional<std::string> value = InlineValue(name))
        return value;
    if (i + 1 < args.size())
        return args[++i];
    return std::nullopt;
}

// Options and plain words may come in any order; the words are collected and judged after the
// loop, where the first must be the name and the second the position.
std::string ParsePlaceAdd(const std::vector<std::string>& args, JournalCliOptions& j)
{
    std::vector<std::string> words;
    bool radius = false, address = false, purpose = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Two dashes make an option here, not one, so a southern position such as "-33.9,18.4"
        // still counts as a word.
        if (!args[i].starts_with("--")) {
            words.push_back(args[i]);
            continue;
        }
        if (args[i] == "--business" || args[i] == "--private") {
            // The class itself serves as the mark that one was given, so --business after
            // --private is refused, and so is the same switch twice.
            if (j.place.tripClass != TripClass::Unset)
                return JournalText(Msg::JournalUsageClassOnce);
            j.place.tripClass = args[i] == "--business" ? TripClass::Business : TripClass::Private;
            continue;
        }
        std::string name;
        const std::optional<std::string> value = ValueOf(args, i, name);
        // Picks the flag that belongs to the option; a null pointer means the name is unknown. The
        // flags are needed because an empty address or purpose could not show that the option had
        // already been given.
        bool* given = name == "--radius" ? &radius : name == "--address" ? &address : name == "--purpose" ? &purpose
                                                                                                         : nullptr;
        // Tested before the missing value, so a mistyped option at the end of the line is reported
        // as unknown and not as lacking a value.
        if (!given)
            return JournalText(Msg::JournalUsageUnknownOption, {Qs(name), QStringLiteral("place add")});
        if (*given)
            return JournalText(Msg::JournalUsageGivenTwice, {Qs(name)});
        if (!value)
            return JournalText(Msg::JournalUsageNeedsValue, {Qs(name)});
        *given = true;
        if (name == "--radius") {
            // Both limits are allowed values. Without --radius the field keeps whatever Place
            // starts with.
            const std::optional<double> m = ParseNumber(*value);
            if (!m || *m < 10 || *m > 10000)
                return JournalText(Msg::JournalUsageBadRadius, {Qs(*value)});
            j.place.radiusMetres = *m;
        } else {
            (name == "--address" ? j.place.address : j.place.purpose) = QString::fromStdString(*value);
        }
    }
    if (words.size() != 2)
        return JournalText(Msg::JournalUsagePlaceAdd);
    // Trimmed before the test, so a name made of blanks alone is refused like an empty one.
    j.place.name = QString::fromStdString(words[0]).trimmed();
    if (j.place.name.isEmpty())
        return JournalText(Msg::JournalUsagePlaceName);
    const std::string& at = words[1];
    // The first comma splits: "52.5,13.4" gives 52.5 and 13.4. Without a comma both halves stay
    // empty, and a second comma or a blank after the first is left in the longitude's text, which
    // ParseNumber then refuses.
    const std::size_t comma = at.find(',');
    const std::optional<double> lat = comma == std::string::npos ? std::nullopt : ParseNumber(at.substr(0, comma));
    const std::optional<double> lon = comma == std::string::npos ? std::nullopt : ParseNumber(at.substr(comma + 1));
    if (!lat || !lon || *lat < -90 || *lat > 90 || *lon < -180 || *lon > 180)
        return JournalText(Msg::JournalUsageBadPosition, {Qs(at)});
    j.place.position = {*lat, *lon};
    return {};
}

// DATE or DATETHH:MM, local time.
std::optional<JournalTime> ParseMoment(const std::string& text)
{
    // A text shorter than ten characters is passed on whole, since substr from 0 never throws. The
    // fixed positions read with stoi further down rely on this check having accepted the date.
    const std::optional<LocalDay> day = ParseLocalDay(text.substr(0, 10));
    int hour = 0, minute = 0;
    if (!day)
        return std::nullopt;
    // A date on its own means midnight local time, as hour and minute stay 0.
    if (text.size() != 10) {
        // The length and the separators are tested first, so the later indexes exist. By itself
        // %2d would skip a blank or take a sign, so the first character of the hour and of the
        // minute must be a digit: "T 8:30" and "T+8:30" are refused.
        if (text.size() != 16 || text[10] != 'T' || text[13] != ':' ||
            std::sscanf(text.c_str() + 11, "%2d:%2d", &hour, &minute) != 2 || hour > 23 || minute > 59 ||
            !std::isdigit(static_cast<unsigned char>(text[11])) || !std::isdigit(static_cast<unsigned char>(text[14])))
            return std::nullopt;
    }
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0: 2024-03-05 becomes 124, 2 and 5.
    tm.tm_year = std::stoi(text.substr(0, 4)) - 1900;
    tm.tm_mon = std::stoi(text.substr(5, 2)) - 1;
    tm.tm_mday = std::stoi(text.substr(8, 2));
    tm.tm_hour = hour;
    tm.tm_min = minute;
    // -1 lets mktime find out whether summer time applies on that date. With 0, a reading in July
    // would come out an hour off in a zone that has summer time.
    tm.tm_isdst = -1;
    const std::time_t utc = std::mktime(&tm);
    // The offset in force at that instant is stored with it, so Iso can later print the reading in
    // the local time it was given in.
    return JournalTime{static_cast<int64_t>(utc), LocalOffsetAt(static_cast<int64_t>(utc))};
}


// Trip IDs start at 1, so 0 and negative numbers are refused. A number too large for 64 bits makes
// from_chars report an error instead of wrapping round.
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
    // Fewer than 16 digits pass too, so leading zeros can be left out: "1f" is 31. A "0x" prefix
    // is refused because from_chars stops at the x. The length test is still needed, as 17 digits
    // with a leading zero would fit the number.
    uint64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || text.size() > 16 || ec != std::errc() || ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Takes --journal and --unit out of `args`, wherever they stand.
std::string TakeCommon(std::vector<std::string>& args, JournalCliOptions& j)
{
    // Collects what belongs to the action, in its old order. `args` is replaced only at the end,
    // so on an error the caller's list is unchanged.
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value = InlineValue(name);
        // The untouched args[i] is kept, not `name`, from which InlineValue has already cut the
        // "=value" part.
        if (name != "--journal" && name != "--unit") {
            rest.push_back(args[i]);
            continue;
        }
        if (!value && i + 1 < args.size())
            value = args[++i];
        // An empty value is refused here, so a non-empty archivePath below reliably shows that
        // --journal was already given.
        if (!value || value->empty())
            return JournalText(Msg::JournalUsageNeedsValue, {Qs(name)});
        if (name == "--journal") {
            if (!j.archivePath.empty())
                return JournalText(Msg::JournalUsageGivenTwice, {QStringLiteral("--journal")});
            j.archivePath = *value;
        } else {
            if (j.unitId)
                return JournalText(Msg::JournalUsageGivenTwice, {QStringLiteral("--unit")});
            j.unitId = ParseUnitId(*value);
            if (!j.unitId)
                return JournalText(Msg::JournalUsageBadUnitOption, {Qs(*value)});
        }
    }
    args = std::move(rest);
    return {};
}

// Fills j.tripIds and j.edit; IDs and options may be mixed, as in "12 --note x 13". An ID given
// twice is stored twice.
std::string ParseSet(const std::vector<std::string>& args, JournalCliOptions& j)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value = InlineValue(name);
        // One dash is enough to make an option here, so "-5" is reported as an unknown option and
        // not as a bad trip ID.
        if (!name.starts_with("-")) {
            const std::optional<int64_t> id = ParseTripId(name);
            if (!id)
                return JournalText(Msg::JournalUsageBadTripId, {Qs(name)});
            j.tripIds.push_back(*id);
            continue;
        }
        if (name == "--business" || name == "--private") {
            if (j.edit.tripClass)
                return JournalText(Msg::JournalUsageClassOnce);
            j.edit.tripClass = name == "--business" ? TripClass::Business : TripClass::Private;
            continue;
        }
        // Points at the field the option fills, or is null for an unknown name. The optional
        // doubles as the mark that the option was given, even when its text is empty, so "--note=
        // --note x" is refused as a repeat.
        std::optional<std::string>* field = name == "--purpose"   ? &j.edit.purpose
                                            : name == "--contact" ? &j.edit.contact
                                            : name == "--driver"  ? &j.edit.driver
                                            : name == "--note"    ? &j.edit.note
                                                                  : nullptr;
        if (!field)
            return JournalText(Msg::JournalUsageUnknownOption, {Qs(name), QStringLiteral("set")});
        if (*field)
            return JournalText(Msg::JournalUsageGivenTwice, {Qs(name)});
        // The next argument is taken only once the option is known to need a value, so a wrong
        // name consumes nothing.
        if (!value && i + 1 < args.size())
            value = args[++i];
        if (!value)
            return JournalText(Msg::JournalUsageNeedsValue, {Qs(name)});
        *field = *value;  // an empty text clears the field
    }
    if (j.tripIds.empty())
        return JournalText(Msg::JournalUsageSetNeedsTrip);
    // IDs alone would ask for a change that changes nothing.
    if (j.edit.Empty())
        return JournalText(Msg::JournalUsageSetNeedsField);
    return {};
}

}  // namespace

// Expects the arguments without the leading "journal" and options that hold no journal values yet,
// because fields already filled would count as given.
std::string ParseJournalArguments(const std::vector<std::string>& given, CliOptions& o)
{
    JournalCliOptions& j = o.journal;
    // A working copy: the steps below erase from the front whatever they have dealt with, and what
    // remains at the end is unexpected.
    std::vector<std::string> args = given;
    // Must come before the action is read, so that "--unit 1f trips" works as well as "trips
    // --unit 1f".
    if (std::string error = TakeCommon(args, j); !error.empty())
        return error;
    if (args.empty())
        return JournalText(Msg::JournalUsageNeedsAction);
    const std::string action = args.front();
    args.erase(args.begin());
    bool known = false;
    for (const ActionName& a : kActions)
        if (action == a.name) {
            j.action = a.action;
            known = true;
        }
    if (!known)
        return JournalText(Msg::JournalUsageUnknownAction, {Qs(action)});
    // Captures args by reference and so sees the list as it stands at the call; an action has to
    // erase its own words first. It reports the first one left over.
    const auto noMore = [&]() -> std::string {
        return args.empty() ? std::string()
                            : JournalText(Msg::JournalUsageUnexpected, {Qs(args.front()), Qs(action)});
    };
    // For actions on which --unit has no meaning. Vehicle and odometer must ask this before they
    // store their own UNIT-ID in the same field.
    const auto noUnit = [&]() -> std::string {
        return j.unitId ? JournalText(Msg::JournalUsageNoUnit, {Qs(action)}) : std::string();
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
                // "--format=" has nine characters, hence substr(9). A missing value becomes an
                // empty text, which then fails the test for a known format.
                const std::string v = a == "--format" ? (i + 1 < args.size() ? args[++i] : "") : a.substr(9);
                if (v != "text" && v != "csv")
                    return JournalText(Msg::JournalUsageTripsFormat) + NotGiven(v);
                j.csv = v == "csv";
                continue;
            }
            if (a == "--from" || a == "--to" || a.starts_with("--from=") || a.starts_with("--to=")) {
                const bool from = a.starts_with("--from");
                const std::size_t eq = a.find('=');
                const std::string v = eq != std::string::npos ? a.substr(eq + 1) : (i + 1 < args.size() ? args[++i] : "");
                // A missing value arrives here as an empty text and is answered with the same
                // error as a bad date. A repeated --from or --to replaces the earlier one.
                const std::optional<LocalDay> day = ParseLocalDay(v);
                if (!day)
                    return JournalText(Msg::JournalUsageBadDate, {Qs(from ? "--from" : "--to")}) + NotGiven(v);
                (from ? o.range.from : o.range.to) = *day;
                continue;
            }
            return JournalText(Msg::JournalUsageUnexpected, {Qs(a), QStringLiteral("trips")});
        }
        // Tested after the loop, because --to may stand before --from.
        if (!o.range.IsValid())
            return JournalText(Msg::JournalUsageFromAfterTo);
        return {};
    case JournalAction::Import:
        if (std::string e = noUnit(); !e.empty())
            return e;
        for (const std::string& a : args) {
            if (a.starts_with("-"))
                return JournalText(Msg::JournalUsageUnknownOption, {Qs(a), QStringLiteral("import")});
            j.dumps.push_back(a);
        }
        return j.dumps.empty() ? JournalText(Msg::JournalUsageImportNeedsDump) : std::string();
    case JournalAction::History:
        if (std::string e = noUnit(); !e.empty())
            return e;
        if (!args.empty()) {
            // The ID is optional: without it j.trip stays empty. Once read it is erased, so a
            // second ID is caught by noMore.
            j.trip = ParseTripId(args.front());
            if (!j.trip)
                return JournalText(Msg::JournalUsageBadTripId, {Qs(args.front())});
            args.erase(args.begin());
        }
        return noMore();
    case JournalAction::Seal: {
        if (args.empty())
            return JournalText(Msg::JournalUsageSealMonth);
        const std::string& m = args.front();
        // Adding "-01" lets ParseLocalDay check year and month together: "2024-03" is tested as
        // "2024-03-01" and then gives 2024 and 3. The length test keeps a full date from getting
        // this far.
        const std::optional<LocalDay> day = m.size() == 7 ? ParseLocalDay(m + "-01") : std::nullopt;
        if (!day)
            return JournalText(Msg::JournalUsageSealMonth) + NotGiven(m);
        j.sealYear = std::stoi(m.substr(0, 4));
        j.sealMonth = std::stoi(m.substr(5, 2));
        // `m` refers to the element erased here, so it must not be read after this line.
        args.erase(args.begin());
        return noMore();
    }
    case JournalAction::Set:
        if (std::string e = noUnit(); !e.empty())
            return e;
        return ParseSet(args, j);
    case JournalAction::PlaceAdd:
    case JournalAction::PlaceRemove: {
        if (std::string e = noUnit(); !e.empty())
            return e;
        // A copy and not a reference, since the element is erased before `sub` is compared again.
        const std::string sub = args.empty() ? std::string() : args.front();
        if (sub != "add" && sub != "remove")
            return JournalText(Msg::JournalUsagePlaceAddOrRemove);
        args.erase(args.begin());
        if (sub == "add")
            return ParsePlaceAdd(args, j);
        j.action = JournalAction::PlaceRemove;
        if (args.size() != 1 || args.front().starts_with("--"))
            return JournalText(Msg::JournalUsagePlaceRemove);
        j.place.name = QString::fromStdString(args.front());
        return {};
    }
    case JournalAction::Places:
        if (std::string e = noUnit(); !e.empty())
            return e;
        return noMore();
    case JournalAction::Vehicle: {
        if (std::string e = noUnit(); !e.empty())
            return e;
        std::vector<std::string> words;
        // j.kind starts as Own, so the field alone could not show that --kind was left out; this
        // flag does, and makes the option compulsory.
        bool kind = false;
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (!args[i].starts_with("--")) {
                words.push_back(args[i]);
                continue;
            }
            std::string name;
            const std::optional<std::string> value = ValueOf(args, i, name);
            if (name != "--kind" && name != "--from")
                return JournalText(Msg::JournalUsageUnknownOption, {Qs(name), QStringLiteral("vehicle")});
            if (!value)
                return JournalText(Msg::JournalUsageNeedsValue, {Qs(name)});
            if (name == "--kind") {
                // The pointer's distance from the start of kKinds is the kind's value; a pointer
                // to the end means the name is not listed.
                const auto* k = std::find(std::begin(kKinds), std::end(kKinds), *value);
                if (k == std::end(kKinds))
                    return JournalText(Msg::JournalUsageBadKind, {Qs(*value)});
                j.kind = static_cast<VehicleKind>(k - std::begin(kKinds));
                kind = true;
            } else {
                const std::optional<LocalDay> day = ParseLocalDay(*value);
                if (!day)
                    return JournalText(Msg::JournalUsageBadDate, {QStringLiteral("--from")}) + NotGiven(*value);
                j.fittedFrom = *day;
            }
        }
        if (words.size() != 2)
            return JournalText(Msg::JournalUsageVehicle);
        // UNIT-ID goes into the field that --unit fills elsewhere, so the code that runs the
        // command finds the unit in one place.
        j.unitId = ParseUnitId(words[0]);
        if (!j.unitId)
            return JournalText(Msg::JournalUsageBadUnitId, {Qs(words[0])});
        // Trimmed and put in capitals, so "ab 12" and "AB 12 " are stored alike.
        j.registration = QString::fromStdString(words[1]).trimmed().toUpper();
        if (j.registration.isEmpty())
            return JournalText(Msg::JournalUsageRegistration);
        if (!kind)
            return JournalText(Msg::JournalUsageKind);
        return {};
    }
    case JournalAction::Odometer: {
        if (std::string e = noUnit(); !e.empty())
            return e;
        if (args.size() != 3)
            return JournalText(Msg::JournalUsageOdometer);
        j.unitId = ParseUnitId(args[0]);
        if (!j.unitId)
            return JournalText(Msg::JournalUsageBadUnitId, {Qs(args[0])});
        const std::optional<JournalTime> at = ParseMoment(args[1]);
        if (!at)
            return JournalText(Msg::JournalUsageReadingTime, {Qs(args[1])});
        const std::optional<double> km = ParseNumber(args[2]);
        // Both ends are allowed. The value is kept as a double, so tenths of a kilometre survive.
        if (!km || *km < 0 || *km > 10000000)
            return JournalText(Msg::JournalUsageReadingKm, {Qs(args[2])});
        j.readingAt = *at;
        j.readingKm = *km;
        return {};
    }
    case JournalAction::Summary: {
        for (std::size_t i = 0; i < args.size(); ++i) {
            std::string name;
            // ValueOf also puts a plain word into `name`, so a stray argument ends in the error
            // for an unexpected one.
            const std::optional<std::string> value = ValueOf(args, i, name);
            if (name != "--year")
                return JournalText(Msg::JournalUsageUnexpected, {Qs(name), QStringLiteral("summary")});
            const std::optional<int> year = value ? ParseYear(*value) : std::nullopt;
            if (!year)
                return JournalText(Msg::JournalUsageBadYear) + NotGiven(value.value_or(std::string()));
            j.year = *year;
        }
        // 0 can stand for a missing year because ParseYear accepts nothing below 1970.
        return j.year == 0 ? JournalText(Msg::JournalUsageSummaryYear) : std::string();
    }
    case JournalAction::Export:
    case JournalAction::Report: {
        // --year of the report: the whole year, instead of --from and --to.
        if (j.action == JournalAction::Report) {
            for (std::size_t i = 0; i < args.size(); ++i) {
                if (args[i] != "--year" && !args[i].starts_with("--year="))
                    continue;
                // `k` walks on to the value while `i` stays at the option, and both bound the
                // erase: "--year 2024" at index 2 removes elements 2 and 3, "--year=2024" only
                // element 2. The first --year is taken out; a further one stays in the list for
                // ParseCliArguments.
                std::size_t k = i;
                std::string name;
                const std::optional<std::string> value = ValueOf(args, k, name);
                const std::optional<int> year = value ? ParseYear(*value) : std::nullopt;
                if (!year)
                    return JournalText(Msg::JournalUsageBadYear) + NotGiven(value.value_or(std::string()));
                j.year = *year;
                args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(k + 1));
                break;
            }
        }
        // The export's and the report's own options, as for a unit.
        std::vector<std::string> inner{action};
        // The action's name goes first, as ParseCliArguments is given a complete command such as
        // "export --format csv".
        inner.insert(inner.end(), args.begin(), args.end());
        const CliParseResult parsed = ParseCliArguments(inner);
        // Any outcome but Run ends here. One without an error text, such as a request for help,
        // gets a message of its own, because an empty string would be read as success.
        if (parsed.outcome != CliParseResult::Outcome::Run)
            return parsed.error.empty() ? JournalText(Msg::JournalUsageNoHelp, {Qs(action)}) : parsed.error;
        // These name another source for the trips, while this command takes them from the archive.
        if (!parsed.options.fromDump.empty() || !parsed.options.port.empty())
            return JournalText(Msg::JournalUsageReadsArchive, {Qs(action)});
        // The assignment to `o` below overwrites its journal part too, and `j` refers to that
        // part. Both saved values must therefore be copied first and put back after it; then `j`
        // is valid again and still holds the year.
        const JournalCliOptions kept = j;
        const std::string archive = o.archivePath;
        o = parsed.options;
        o.journal = kept;
        o.archivePath = archive;
        if (j.year != 0) {
            // Asked while o.range still holds what --from and --to gave. For 2024 the range then
            // becomes 2024-01-01 to 2024-12-31.
            if (!o.range.IsWhole())
                return JournalText(Msg::JournalUsageYearOrRange);
            o.range = {MakeLocalDay(j.year, 1, 1), MakeLocalDay(j.year, 12, 31)};
        }
        return {};
    }
    }
    return {};
}

std::string JournalUsage()
{
    // Adjacent literals join into one string. The commands and kinds are written out by hand, so a
    // change to kActions or kKinds has to be repeated here.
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
           "  journal place add NAME LAT,LON [--radius METRES] [--address TEXT]\n"
           "              [--business|--private] [--purpose TEXT]\n"
           "                              name a place; trips ending there without a\n"
           "                              class or purpose take its\n"
           "  journal place remove NAME   forget a place's name\n"
           "  journal places              the named places\n"
           "  journal vehicle UNIT-ID REGISTRATION --kind KIND [--from DATE]\n"
           "                              the vehicle the unit sits in; KIND: own,\n"
           "                              company-petrol, company-diesel, company-electric\n"
           "  journal odometer UNIT-ID DATE[THH:MM] KM\n"
           "                              a reading of the vehicle's odometer\n"
           "  journal summary --year YYYY [--unit ID]\n"
           "                              the year's figures for the tax office\n"
           "  journal export [OPTIONS] [--unit ID]\n"
           "                              the archived trips, with the export's options\n"
           "                              --format, --output, --from, --to, --min-speed,\n"
           "                              --min-distance, --max-speed, --whole-memory;\n"
           "                              csv has the logbook's columns\n"
           "  journal report --year YYYY | [--from DATE] [--to DATE] --output FILE.pdf\n"
           "              [--unit ID]     the logbook for the tax office as an A4 PDF\n"
           "    --journal FILE            use FILE as the archive (default\n"
           "                              ~/.local/share/lumvik-repair/journal.sqlite)\n";
}

}  // namespace lumvik
