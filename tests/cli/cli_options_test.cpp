// lumvik-cli's argument parsing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cli/cli_options.h"

namespace lumvik {
namespace {

using Args = std::vector<std::string>;
using Outcome = CliParseResult::Outcome;

// The limits are compared with the range constants rather than with numbers, so a changed default
// needs no edit here. An empty port or trace path means that the option wasn't given.
TEST(CliOptions, DefaultsAreThoseOfTheWindow)
{
    const CliParseResult r = ParseCliArguments({"repair"});
    ASSERT_EQ(r.outcome, Outcome::Run);
    EXPECT_EQ(r.options.command, CliCommand::Repair);
    EXPECT_EQ(r.options.repair.limits.minSpeedKmh, kMinSpeedKmhRange.def);
    EXPECT_EQ(r.options.repair.limits.minDistanceMetres, kMinDistanceMetresRange.def);
    EXPECT_EQ(r.options.repair.limits.maxSpeedKmh, kMaxSpeedKmhRange.def);
    EXPECT_FALSE(r.options.repair.wholeMemory);
    EXPECT_TRUE(r.options.port.empty());
    EXPECT_FALSE(r.options.assumeYes);
    EXPECT_TRUE(r.options.tracePath.empty());
}

TEST(CliOptions, GlobalAndCommandOptionsAreTaken)
{
    // Global options stand before the command here and its own after it, and both ways of giving a
    // value, "--x value" and "--x=value", are mixed. The limits are edge values: 0, 10000 and 30
    // pass, while -1, 10001 and 29 are among the refused cases at the end.
    const CliParseResult r = ParseCliArguments({"--port", "/dev/ttyX", "--via-ftdi", "--yes", "--trace=wire.txt",
                                                "repair", "--min-speed", "0", "--min-distance=10000", "--max-speed",
                                                "30", "--whole-memory"});
    ASSERT_EQ(r.outcome, Outcome::Run) << r.error;
    EXPECT_EQ(r.options.port, "/dev/ttyX");
    EXPECT_TRUE(r.options.viaFtdi);
    EXPECT_TRUE(r.options.assumeYes);
    EXPECT_EQ(r.options.tracePath, "wire.txt");
    EXPECT_EQ(r.options.repair.limits.minSpeedKmh, 0);
    EXPECT_EQ(r.options.repair.limits.minDistanceMetres, 10000);
    EXPECT_EQ(r.options.repair.limits.maxSpeedKmh, 30);
    EXPECT_TRUE(r.options.repair.wholeMemory);

    // Here --yes follows the command, where above it came first. A global option is taken on
    // either side.
    const CliParseResult erase = ParseCliArguments({"erase", "--full", "--yes"});
    ASSERT_EQ(erase.outcome, Outcome::Run) << erase.error;
    EXPECT_EQ(erase.options.command, CliCommand::Erase);
    EXPECT_TRUE(erase.options.erase.fullOverwrite);
    EXPECT_TRUE(erase.options.assumeYes);

    EXPECT_EQ(ParseCliArguments({"restore"}).options.command, CliCommand::Restore);
    EXPECT_EQ(ParseCliArguments({"dump"}).options.command, CliCommand::Dump);
    EXPECT_FALSE(ParseCliArguments({"erase"}).options.erase.fullOverwrite);
}

// Export has no limits of its own: its options fill the same repair fields that the repair command
// uses, so a change to those fields affects both commands.
TEST(CliOptions, ExportTakesTheFormatTheFileAndTheRepairsLimits)
{
    const CliParseResult r = ParseCliArguments(
        {"export", "--format", "gpx", "--output=trips.gpx", "--whole-memory", "--min-distance", "300", "--port", "p"});
    ASSERT_EQ(r.outcome, Outcome::Run) << r.error;
    EXPECT_EQ(r.options.command, CliCommand::Export);
    EXPECT_EQ(r.options.exportFormat, ExportFormat::Gpx);
    EXPECT_EQ(r.options.outputPath, "trips.gpx");
    EXPECT_TRUE(r.options.repair.wholeMemory);
    EXPECT_EQ(r.options.repair.limits.minDistanceMetres, 300);
    EXPECT_EQ(r.options.port, "p");

    // With neither --format nor --output the format falls back to CSV and the output path stays
    // empty. A path with an unknown extension gets no such fallback: "trips.txt" without --format
    // is a usage error.
    const CliParseResult defaults = ParseCliArguments({"export"});
    ASSERT_EQ(defaults.outcome, Outcome::Run);
    EXPECT_EQ(defaults.options.exportFormat, ExportFormat::Csv);
    EXPECT_TRUE(defaults.options.outputPath.empty());
    EXPECT_EQ(ParseCliArguments({"export", "--format=csv"}).options.exportFormat, ExportFormat::Csv);

    EXPECT_TRUE(ParseCliArguments({"repair", "--dry-run"}).options.repair.dryRun);
    EXPECT_FALSE(ParseCliArguments({"repair"}).options.repair.dryRun);
}

TEST(CliOptions, ExportsFormatIsGivenOrTheOutputsExtension)
{
    // The extension is matched without regard to case and is what follows the last dot, so
    // "dir.v2/trips.KML" is KML despite the dot in the directory. The value of --format is
    // stricter: "GPX" and "json" are refused there, although "trips.json" is taken as GeoJSON.
    const struct {
        std::vector<std::string> args;
        ExportFormat format;
    } cases[] = {
        {{"export", "--format", "geojson"}, ExportFormat::GeoJson},
        {{"export", "--format=kml"}, ExportFormat::Kml},
        {{"export", "--output", "dir.v2/trips.KML"}, ExportFormat::Kml},
        {{"export", "--output", "trips.geojson"}, ExportFormat::GeoJson},
        {{"export", "--output", "trips.json"}, ExportFormat::GeoJson},
        {{"export", "--output", "trips.gpx"}, ExportFormat::Gpx},
        {{"export", "--output", "trips.csv"}, ExportFormat::Csv},
        // --format wins over the extension, and makes any extension do.
        {{"export", "--output", "trips.txt", "--format", "gpx"}, ExportFormat::Gpx},
    };
    for (const auto& c : cases) {
        const CliParseResult r = ParseCliArguments(c.args);
        ASSERT_EQ(r.outcome, Outcome::Run) << r.error;
        EXPECT_EQ(r.options.exportFormat, c.format) << ::testing::PrintToString(c.args);
    }
}

TEST(CliOptions, ExportTakesADateRange)
{
    // The same day at both ends is a valid range. Only an end before the start is refused, as
    // 2024-03-06 to 2024-03-05 is in the cases at the end.
    const CliParseResult r = ParseCliArguments({"export", "--from", "2024-03-05", "--to=2024-03-05"});
    ASSERT_EQ(r.outcome, Outcome::Run) << r.error;
    EXPECT_EQ(r.options.range.from, ParseLocalDay("2024-03-05"));
    EXPECT_EQ(r.options.range.to, ParseLocalDay("2024-03-05"));
    EXPECT_TRUE(ParseCliArguments({"export"}).options.range.IsWhole());
    // A bound that isn't given stays empty, which leaves that side of the range open. The range
    // counts as whole when neither is given.
    EXPECT_FALSE(ParseCliArguments({"export", "--to", "2024-03-05"}).options.range.from);
}

// A date that has the form but no day, and an option given twice, are
// usage errors that name the cause.
TEST(CliOptions, ADayNotInTheCalendarAndARepeatedOptionSayWhy)
{
    // A date can fail in two ways with different messages: 2023-02-29 has the right form but 2023
    // is no leap year, while 5/3/2024 lacks the form. A repeated option is refused even when the
    // value is the same, when one is written with "=" and the other with a space, and when the
    // command stands between the two.
    const struct {
        Args args;
        std::string error;
    } cases[] = {
        {{"export", "--from", "2023-02-29"}, "--from 2023-02-29: there is no such day in the calendar"},
        {{"report", "--output", "j.pdf", "--to=2024-04-31"}, "--to 2024-04-31: there is no such day in the calendar"},
        {{"export", "--to", "5/3/2024"}, "--to must be a date as YYYY-MM-DD, not '5/3/2024'"},
        {{"export", "--to", "2024-03-05", "--to", "2024-03-06"}, "--to is given more than once"},
        {{"export", "--to=2024-03-05", "--from", "2024-03-01", "--to", "2024-03-05"}, "--to is given more than once"},
        {{"--yes", "repair", "--yes"}, "--yes is given more than once"},
        {{"--port", "a", "--port", "b", "repair"}, "--port is given more than once"},
        {{"repair", "--min-speed", "5", "--min-speed", "6"}, "--min-speed is given more than once"},
    };
    for (const auto& c : cases) {
        const CliParseResult r = ParseCliArguments(c.args);
        EXPECT_EQ(r.outcome, Outcome::UsageError) << c.error;
        EXPECT_EQ(r.error, c.error);
    }
    // The counterpart to the first case: 2024 is a leap year, so the same day and month must be
    // accepted.
    EXPECT_EQ(ParseCliArguments({"export", "--from", "2024-02-29"}).outcome, Outcome::Run);
}

TEST(CliOptions, TheLowestSpeedMayNotBeAboveTheHighest)
{
    for (const char* command : {"repair", "export"}) {
        SCOPED_TRACE(command);
        // Each value is within its own range, so only the comparison of the two can refuse them:
        // 50 is above 30, and 31 is above 30 by the smallest step. The second case gives the
        // highest speed first, so the comparison can't depend on the order of the options.
        for (const Args& args : {Args{command, "--min-speed", "50", "--max-speed", "30"},
                                 Args{command, "--max-speed=30", "--min-speed=31"}}) {
            const CliParseResult r = ParseCliArguments(args);
            EXPECT_EQ(r.outcome, Outcome::UsageError);
            // The wording is left free, but the message must name both options, since either could
            // be the one to change.
            EXPECT_NE(r.error.find("--min-speed"), std::string::npos) << r.error;
            EXPECT_NE(r.error.find("--max-speed"), std::string::npos) << r.error;
        }
        // Equal speeds are allowed; only a lowest speed strictly above the highest is an error.
        const CliParseResult equal = ParseCliArguments({command, "--max-speed", "40", "--min-speed", "40"});
        ASSERT_EQ(equal.outcome, Outcome::Run) << equal.error;
        EXPECT_EQ(equal.options.repair.limits.minSpeedKmh, 40);
        EXPECT_EQ(equal.options.repair.limits.maxSpeedKmh, 40);
    }
}

TEST(CliOptions, ScrambleWithoutTextReadsIt)
{
    // A global option after scramble keeps its meaning, so with --yes alone there is still no text
    // and it is to be read from the input.
    for (const Args& args : {Args{"scramble"}, Args{"scramble", "--yes"}}) {
        const CliParseResult r = ParseCliArguments(args);
        ASSERT_EQ(r.outcome, Outcome::Run) << r.error;
        EXPECT_TRUE(r.options.scrambleFromInput) << "a global option is no text";
    }
    // A leading dash doesn't make an argument an option here. Anything after scramble that isn't a
    // global option can be its text, so "-x1" is kept as it stands.
    const CliParseResult given = ParseCliArguments({"scramble", "-x1"});
    ASSERT_EQ(given.outcome, Outcome::Run) << given.error;
    EXPECT_FALSE(given.options.scrambleFromInput);
    EXPECT_EQ(given.options.scrambleText, "-x1");
}

TEST(CliOptions, MisplacedOptionsNameTheirCommand)
{
    // The message depends on where the option stands. Before a command it tells which command it
    // belongs after; after a command that doesn't take it, as with "export --dry-run", it says
    // that it isn't an option of that command.
    EXPECT_EQ(ParseCliArguments({"--min-speed", "5", "repair"}).error, "--min-speed belongs after the command repair");
    EXPECT_EQ(ParseCliArguments({"--format", "csv", "export"}).error, "--format belongs after the command export");
    EXPECT_EQ(ParseCliArguments({"export", "--dry-run"}).error, "--dry-run is not an option of export");
    EXPECT_EQ(ParseCliArguments({"export", "--format", "xml"}).error,
              "--format must be csv, gpx, geojson or kml, not 'xml'");
    EXPECT_EQ(ParseCliArguments({"repair", "--from", "2024-03-05"}).error, "--from is not an option of repair");
}

TEST(CliOptions, HelpWinsAnywhere)
{
    // Help is the outcome even where the rest wouldn't do: "--help" alone has no command, which is
    // otherwise a usage error. In the last case "p" is taken as the port before -h is reached.
    for (const Args& args : {Args{"--help"}, Args{"-h"}, Args{"repair", "--help"}, Args{"--port", "p", "erase", "-h"}})
        EXPECT_EQ(ParseCliArguments(args).outcome, Outcome::Help) << args[0];
}

TEST(CliOptions, FromDumpGoesWithTheCommandsThatRead)
{
    // Info needs the dump: without --from-dump it is among the usage errors at the end, and so is
    // giving it a port as well.
    const CliParseResult r = ParseCliArguments({"info", "--from-dump", "unit.LumvikEEFlash"});
    ASSERT_EQ(r.outcome, Outcome::Run) << r.error;
    EXPECT_EQ(r.options.command, CliCommand::Info);
    EXPECT_EQ(r.options.fromDump, "unit.LumvikEEFlash");
    // The option may stand before the command, so whether it is allowed can be decided only once
    // the command is known. The loop below uses that same order.
    EXPECT_EQ(ParseCliArguments({"--from-dump=d", "info"}).options.fromDump, "d");

    // Every command that writes to the unit is refused, and says why.
    for (const char* command : {"repair", "erase", "restore", "undo", "dump"}) {
        const CliParseResult w = ParseCliArguments({"--from-dump", "d", command});
        EXPECT_EQ(w.outcome, Outcome::UsageError) << command;
        EXPECT_NE(w.error.find("--from-dump"), std::string::npos) << w.error;
    }
}

// The fixture adds nothing of its own. It only carries the argument list, so that each list below
// runs and fails as a separate test.
class CliUsageErrors : public ::testing::TestWithParam<Args> {};

// Only the outcome and the presence of a reason are checked, which lets messages change freely.
// Where the wording matters, a test above compares it.
TEST_P(CliUsageErrors, AreRefusedWithAReason)
{
    const CliParseResult r = ParseCliArguments(GetParam());
    EXPECT_EQ(r.outcome, Outcome::UsageError);
    EXPECT_FALSE(r.error.empty());
}

// The cases come in families: no command, an unknown one or two of them; numbers one step outside
// a range or not whole; a value that is missing or empty, which are both refused; a flag given a
// value, as in "--full=yes"; an option of another command; and combinations that don't go
// together, such as --from-dump with --port. --via-ftdi without --port is refused too. When adding
// a case, give it a single fault, since the test can't tell which one caused the refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsageErrors,
    ::testing::Values(Args{}, Args{"--yes"}, Args{"fix"}, Args{"repair", "erase"}, Args{"repair", "--bogus"},
                      Args{"repair", "--min-speed", "51"}, Args{"repair", "--min-speed", "-1"},
                      Args{"repair", "--min-distance", "10001"}, Args{"repair", "--max-speed", "29"},
                      Args{"repair", "--max-speed", "2001"}, Args{"repair", "--min-speed", "5.5"},
                      Args{"repair", "--min-speed", "fem"}, Args{"repair", "--min-speed", ""},
                      Args{"repair", "--min-speed"}, Args{"repair", "--full"}, Args{"erase", "--whole-memory"},
                      Args{"restore", "--min-speed", "5"}, Args{"--full", "erase"}, Args{"--port"},
                      Args{"--port", "", "repair"}, Args{"--via-ftdi", "repair"}, Args{"erase", "--full=yes"},
                      Args{"--yes=1", "erase"}, Args{"info"}, Args{"--from-dump"}, Args{"--from-dump", "", "info"},
                      Args{"--from-dump", "d", "repair", "--whole-memory"}, Args{"--from-dump", "d", "erase", "--full"},
                      Args{"--from-dump", "d", "--port", "p", "info"}, Args{"info", "extra", "--from-dump", "d"},
                      Args{"--yes=1", "erase"}, Args{"export", "--format"}, Args{"export", "--format", "GPX"},
                      Args{"export", "--output"}, Args{"export", "--output", ""}, Args{"repair", "--output", "x"},
                      Args{"erase", "--format", "csv"}, Args{"restore", "--dry-run"}, Args{"repair", "--dry-run=1"},
                      Args{"export", "--full"}, Args{"--from-dump", "d", "backups"},
                      Args{"export", "--output", "trips.txt"}, Args{"export", "--output", "trips"},
                      Args{"export", "--format", "json"}, Args{"export", "--from", "2024-02-30"},
                      Args{"export", "--to", "5/3/2024"}, Args{"export", "--from"},
                      Args{"export", "--from", "2024-03-06", "--to", "2024-03-05"},
                      Args{"repair", "--from", "2024-03-05"}));

}  // namespace
}  // namespace lumvik
