// lumvik-cli as a whole process against a virtual unit on a pseudo-terminal:
// what it prints where, how it takes answers, and its exit status.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ops/ops_support.h"
#include "lumvik_version.h"
#include "tests/support/cli_process.h"
#include "upload/service_settings.h"

namespace lumvik::ops_test {
namespace {

using ProcessResult = test::CliProcessResult;

// Runs lumvik-cli with the arguments, the environment variables (on top of a
// clean environment) and standard input; waits at most a minute.
ProcessResult RunCli(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                     const std::string& input = {})
{
    test::CliProcessOptions options;
    // Env entries are "NAME=value" strings, one variable each. As the program starts from a clean
    // environment, a test that cares about the language has to pass its own locale here.
    options.env = env;
    options.input = input;
    return test::RunCliProcess(LUMVIK_CLI_PATH, args, options);
}

// Joins the expected output lines with a newline after each, the last one included, so the result
// compares equal to a whole captured stream. The text becomes UTF-8 bytes, the form in which the
// Swedish letters come back from the process.
std::string Lines(std::initializer_list<QString> lines)
{
    std::string out;
    for (const QString& l : lines)
        out += l.toStdString() + "\n";
    return out;
}

// LC_ALL outranks LANG and the single LC_ categories, so this one entry settles the whole locale.
const std::vector<std::string> kSwedish{"LC_ALL=sv_SE.UTF-8"};
const TripRecord kCurrent = AsCurrentPoint(Point(kEnd, 59.005f, 18.0f, 5000, {2024, 3, 5, 8, 10, 0}));

// A clean log: one trip whose end is the current point.
sim::UnitState CleanUnit()
{
    // The log stores one record, the start, and the trip's end is only in the current point. The
    // program counts both, which is why reports on this unit say 2 records while the stored count
    // is 1.
    return UnitWithLog({Point(kStart, 59.0f, 18.0f, 0, {2024, 3, 5, 8, 0, 0})}, 1, kCurrent);
}

// None of these runs names a port or a dump, so every answer has to come from the arguments alone.
// Usage errors end with status 2 and leave standard output empty.
TEST(CliProcess, HelpAndUsageErrorsNeedNoUnit)
{
    const ProcessResult help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the very beginning, so this is a "starts with"
    // check. The same form is used below wherever just the first line is pinned.
    EXPECT_EQ(help.out.rfind("Usage: lumvik-cli", 0), 0u) << help.out;
    // Every exit status the program can end with is explained.
    for (const char* status : {"\n  0 ", "\n  1 ", "\n  2 ", "\n  129 ", "\n  130 ", "\n  143 "})
        EXPECT_NE(help.out.find(status), std::string::npos) << status;

    // 2001 is the first value above the accepted range of 30 to 2000.
    const ProcessResult bad = RunCli({"repair", "--max-speed", "2001"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.out.empty());
    // One line naming the fault and a pointer to --help, not the whole help.
    EXPECT_EQ(bad.err, "lumvik-cli: --max-speed must be a whole number from 30 to 2000, not '2001'\n"
                       "Try 'lumvik-cli --help'.\n");

    // The limits contradict each other: a usage error that names both.
    const ProcessResult limits = RunCli({"export", "--min-speed", "50", "--max-speed", "30"});
    EXPECT_EQ(limits.status, 2);
    EXPECT_TRUE(limits.out.empty());
    EXPECT_EQ(limits.err.rfind("lumvik-cli: --min-speed (50) must not be above --max-speed (30)\n", 0), 0u)
        << limits.err;
    const ProcessResult range = RunCli({"export", "--from", "2024-03-06", "--to", "2024-03-05"});
    EXPECT_EQ(range.status, 2);
    EXPECT_EQ(range.err.rfind("lumvik-cli: --from must not be after --to\n", 0), 0u) << range.err;

    const ProcessResult version = RunCli({"--version"});
    EXPECT_EQ(version.status, 0);
    // The version macro is joined to its neighbours by the compiler, so it has to be a string
    // literal.
    EXPECT_EQ(version.out, "lumvik-cli " LUMVIK_VERSION "\n");
    EXPECT_NE(help.out.find("  --version "), std::string::npos);
}

TEST(CliProcess, ScrambleWritesTheSettingsFormAndDumpNeedsTheSettingsFirst)
{
    // A text that looks like an option is still the text to scramble.
    for (const std::string& text : {std::string("s3cret pass"), std::string("-x1"), std::string("")}) {
        const ProcessResult r = RunCli({"scramble", text});
        // These two are ASSERTs because the code below takes back() and size() - 1 of the output,
        // which needs at least one character.
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_FALSE(r.out.empty());
        EXPECT_EQ(r.out.back(), '\n');
        // An empty text is found at position 0 of any string, so the check that the clear text
        // doesn't show can only be made for a text with characters in it.
        if (!text.empty()) {
            EXPECT_EQ(r.out.find(text), std::string::npos);
        }
        // Only the hex bytes are parsed; the closing newline is cut off first. Unscrambling them
        // must give back exactly the text that was passed in.
        const auto bytes = ParseHexBytes(r.out.substr(0, r.out.size() - 1));
        ASSERT_TRUE(bytes) << r.out;
        EXPECT_EQ(UnscrambleText(*bytes), text);
    }

    // No settings file: the error names it, and the unit is never asked anything.
    PtyRig rig(CleanUnit());
    // mkdtemp writes the chosen name over the X's in place, so this has to be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/lumvik-cli-config-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    // The settings are looked up in a new, empty folder, so a service.ini belonging to whoever
    // runs the test can't be picked up. The unit is connected and able to answer, which gives the
    // empty log below its meaning: the program gave up before sending anything.
    const ProcessResult dump =
        RunCli({"--port", rig.unit->SlavePath(), "dump"}, {"XDG_CONFIG_HOME=" + std::string(dir), "LANG=sv_SE.UTF-8"});
    rmdir(dir);
    EXPECT_EQ(dump.status, 1);
    EXPECT_TRUE(dump.out.empty()) << dump.out;
    EXPECT_NE(dump.err.find("service.ini"), std::string::npos) << dump.err;
    EXPECT_TRUE(rig.unit->Log().empty());
}

TEST(CliProcess, ACleanRepairPrintsExactlyTheReportAndWritesATrace)
{
    PtyRig rig(CleanUnit());
    const std::string trace = test::OwnTempPath("trace.txt");
    // A trace left by an earlier run could satisfy the check for "# open ok" without this run
    // writing one.
    std::remove(trace.c_str());
    const ProcessResult r = RunCli({"--port", rig.unit->SlavePath(), "--trace", trace, "repair"}, kSwedish);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Lines({kConnected, "Antal poster med körjournaldata: 2", "Start adress för Loggerdata: 001000h",
                            "Reserverat utrymme för körjournal (antal poster): 2000", "Inga fel funna!", "Klart!"}));
    EXPECT_TRUE(r.err.empty()) << r.err;  // not a terminal: no progress bar
    std::ifstream file(trace);
    std::stringstream traced;
    traced << file.rdbuf();
    EXPECT_NE(traced.str().find("# open ok"), std::string::npos) << traced.str();
    std::remove(trace.c_str());
}

TEST(CliProcess, LimitsAndLanguageFollowTheArgumentsAndTheLocale)
{
    // The one trip drives 5000 m: exactly the shortest distance asked for.
    PtyRig rig(CleanUnit());
    // The limit itself doesn't pass: 5000 m driven against --min-distance 5000 is reported as too
    // short, so a trip has to be longer than the value given. With the only trip rejected there is
    // nothing to keep, and the repair ends with status 1.
    const ProcessResult r =
        RunCli({"--port", rig.unit->SlavePath(), "repair", "--min-distance", "5000"}, {"LANG=en_US.UTF-8"});
    EXPECT_EQ(r.status, 1) << r.err;  // nothing passes: the unit is left alone
    // Under an English locale the line about the fault is in English while the lines around it
    // stay Swedish, so the expected text mixes both.
    EXPECT_EQ(r.out, Lines({kConnected, "Antal poster med körjournaldata: 2", "Start adress för Loggerdata: 001000h",
                            "Reserverat utrymme för körjournal (antal poster): 2000", "Too short travel distance, index1",
                            "Antal fel funna: 1", "Inga poster klarade kontrollerna, enheten lämnas oförändrad"}));
}

TEST(CliProcess, EraseAskedOnStandardInput)
{
    struct Case {
        const char* input;
        int status;
        uint16_t countAfter;
    };
    // Only a yes erases. A "n" and input that ends without an answer both give status 1 and leave
    // the one stored record in place.
    for (const Case& c : {Case{"ja\n", 0, 0}, Case{"n\n", 1, 1}, Case{"", 1, 1}}) {
        SCOPED_TRACE(c.input);
        // Each case gets its own unit, since a confirmed erase would leave the next case with an
        // empty log.
        PtyRig rig(CleanUnit());
        const ProcessResult r = RunCli({"--port", rig.unit->SlavePath(), "erase"}, kSwedish, c.input);
        EXPECT_EQ(r.status, c.status) << r.err;
        // The question goes to standard error, so standard output holds nothing but the report,
        // and after a refusal just the connection line.
        EXPECT_NE(r.err.find("Vill du verkligen radera körjournalen?"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, c.status == 0 ? Lines({kConnected, "Raderar..."}) : Lines({kConnected}));
        EXPECT_EQ(StoredCount(rig.State()), c.countAfter);
    }
}

TEST(CliProcess, YesAnswersEveryQuestion)
{
    const Time feb{2024, 2, 1, 7, 0, 0};
    // The stored count is 1, so only index 0 belongs to the current log. Indexes 1 and 2 are an
    // older February trip still lying in the area, and the erased record ends it; hence the 2
    // records from index 1 in the output.
    const std::vector<TripRecord> area{Point(kStart, 59.0f, 18.0f, 0, {2024, 3, 5, 8, 0, 0}),
                                       Point(kStart, 58.0f, 17.0f, 0, feb),
                                       Point(kEnd, 58.0f, 17.1f, 9000, feb.Plus(600)), Erased()};
    PtyRig rig(UnitWithLog(area, 1, kCurrent));
    // No standard input is given, so --yes has to answer both questions. They are still printed,
    // as the next checks show.
    const ProcessResult r = RunCli({"--yes", "--port", rig.unit->SlavePath(), "restore"}, kSwedish);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Det finns befintlig körjournaldata"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Vill du återställa denna data på 2 loggposter?"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Hittat 2st loggposter, med start från index 1\n"), std::string::npos) << r.out;
    // "Klart!" and its newline are seven characters, so this compares the very end of the output.
    EXPECT_EQ(r.out.substr(r.out.size() - 7), "Klart!\n");
    EXPECT_EQ(StoredCount(rig.State()), 1);
}

// What an export says about the clean unit. It goes to standard error when the journal takes
// standard output, and to standard output when the journal goes to a file; the next two tests
// check one case each.
const std::string kCleanUnitReport =
    Lines({kConnected, "Antal poster med körjournaldata: 2", "Start adress för Loggerdata: 001000h",
           "Reserverat utrymme för körjournal (antal poster): 2000", "Klart!"});

TEST(CliProcess, ExportToStandardOutputLeavesItToTheJournalAlone)
{
    // A Swedish locale writes decimal commas; the journal keeps its dots.
    PtyRig rig(CleanUnit());
    const ProcessResult r = RunCli({"--port", rig.unit->SlavePath(), "export"}, kSwedish);
    EXPECT_EQ(r.status, 0) << r.err;
    // CSV is the default format, with CRLF line ends. The figures follow from the two points: 5000
    // m driven is 5.00 km, 0.005 degrees of latitude is about 0.56 km in a straight line, and 5 km
    // in 600 s is 30.0 km/h.
    EXPECT_EQ(r.out,
              "trip,start,end,start_lat,start_lon,end_lat,end_lon,distance_km,straight_km,duration,avg_kmh,check\r\n"
              "1,2024-03-05T08:00:00+00:00,2024-03-05T08:10:00+00:00,59.000000,18.000000,59.005000,18.000000,"
              "5.00,0.56,600,30.0,ok\r\n");
    EXPECT_EQ(r.err, kCleanUnitReport);
    // find_first_of matches any one of the listed characters, so neither a d nor an f may be among
    // the letters the unit heard.
    EXPECT_EQ(HeardLetters(*rig.unit).find_first_of("df"), std::string::npos) << HeardLetters(*rig.unit);
}

TEST(CliProcess, ExportToAFileLeavesTheReportOnStandardOutput)
{
    PtyRig rig(CleanUnit());
    const std::string file = test::OwnTempPath("journal.gpx");
    // The temporary stream is closed at the end of this statement, so the old text is on disk
    // before the program starts. If the export merely wrote over the beginning, the dots would
    // remain after the closing tag and the whole-file comparison below would fail.
    std::ofstream(file) << "an older file, longer than the export that replaces it" << std::string(2000, '.');
    const ProcessResult r =
        RunCli({"--port", rig.unit->SlavePath(), "export", "--format", "gpx", "--output", file}, kSwedish);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kCleanUnitReport);
    EXPECT_TRUE(r.err.empty()) << r.err;
    std::ifstream in(file);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<gpx version=\"1.1\" creator=\"lumvik-cli\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
              "  <wpt lat=\"59.000000\" lon=\"18.000000\"><time>2024-03-05T08:00:00Z</time><name>Trip 1 start</name></wpt>\n"
              "  <wpt lat=\"59.005000\" lon=\"18.000000\"><time>2024-03-05T08:10:00Z</time><name>Trip 1 end</name></wpt>\n"
              "  <trk><name>Trip 1</name><trkseg>\n"
              "    <trkpt lat=\"59.000000\" lon=\"18.000000\"><time>2024-03-05T08:00:00Z</time></trkpt>\n"
              "    <trkpt lat=\"59.005000\" lon=\"18.000000\"><time>2024-03-05T08:10:00Z</time></trkpt>\n"
              "  </trkseg></trk>\n"
              "</gpx>\n");
    std::remove(file.c_str());
}

TEST(CliProcess, AnExportFileThatCannotBeWrittenIsRefusedBeforeTheUnitIsAsked)
{
    // A working unit is attached although the export can't succeed: the empty log then shows that
    // the output path was tested first, not that there was nobody to ask.
    PtyRig rig(CleanUnit());
    const ProcessResult r =
        RunCli({"--port", rig.unit->SlavePath(), "export", "--output", "/nonexistent/lumvik/journal.csv"}, kSwedish);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(r.err, "lumvik-cli: cannot write /nonexistent/lumvik/journal.csv: No such directory\n");
    EXPECT_TRUE(rig.unit->Log().empty());
}

TEST(CliProcess, DryRunSaysWhatTheRepairWouldWriteAndLeavesTheUnitAsItWas)
{
    // Three stored records and the current point make the 4 that are reported. The first trip
    // covers 60 m in 20 s and is dropped with both its records, so 4 - 2 = 2 would be kept: the
    // 08:00 start and the current point as its end.
    const sim::UnitState before =
        UnitWithLog({Point(kStart, 59.0f, 18.0f, 0, {2024, 3, 5, 7, 0, 0}),
                     Point(kEnd, 59.0005f, 18.0f, 60, {2024, 3, 5, 7, 0, 20}),  // too short
                     Point(kStart, 59.0f, 18.0f, 0, {2024, 3, 5, 8, 0, 0})},
                    3, kCurrent);
    PtyRig rig(before);
    const ProcessResult r = RunCli({"--port", rig.unit->SlavePath(), "repair", "--dry-run"}, {"LANG=en_US.UTF-8"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Lines({kConnected, "Antal poster med körjournaldata: 4", "Start adress för Loggerdata: 001000h",
                            "Reserverat utrymme för körjournal (antal poster): 2000", "Too short travel distance, index1",
                            "Antal fel funna: 1", "Dry run: 2 records would be kept and written; nothing is written."}));
    EXPECT_EQ(HeardLetters(*rig.unit).find_first_of("df"), std::string::npos) << HeardLetters(*rig.unit);
    // Comparing the full contents of both memories catches a change at any address, whatever
    // command caused it.
    EXPECT_EQ(rig.State().flash, before.flash);
    EXPECT_EQ(rig.State().eeprom, before.eeprom);
}

// A service dump of a unit gives the same export and the same dry run as the
// unit itself, and nothing can be written to it.
TEST(CliProcess, ADumpIsReadAsTheUnitItCameFrom)
{
    const sim::UnitState state = UnitToChange();
    // The ID block is stored lowest byte first, so the loop starts at byte 7 and shifts downwards.
    // Bytes 01 02 03 04 05 06 07 08 become 0807060504030201, printed as 16 hex digits at the front
    // of the file name.
    uint64_t id = 0;
    for (int i = 7; i >= 0; --i)
        id = (id << 8) | state.idBlock[static_cast<std::size_t>(i)];
    char name[64];
    std::snprintf(name, sizeof name, "%016llX_1.12c0_0001.LumvikEEFlash", static_cast<unsigned long long>(id));
    // The dump keeps its own name (it tells the unit's ID), in a folder of
    // this process's own.
    const std::filesystem::path folder = test::OwnTempPath("dump");
    std::filesystem::create_directories(folder);
    const std::string file = (folder / name).string();
    {
        std::vector<uint8_t> bytes(state.flash.begin(), state.flash.end());
        bytes.insert(bytes.end(), state.eeprom.begin(), state.eeprom.end());
        // With F bytes of flash and E bytes of EEPROM the size is F + E here, and F + E + 256 - E
        // = F + 256 afterwards: the EEPROM part is filled with zeros to 256 bytes.
        bytes.resize(bytes.size() + 256 - state.eeprom.size(), 0);
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    for (const std::vector<std::string>& command : {std::vector<std::string>{"export"},
                                                   {"export", "--format", "gpx", "--whole-memory"},
                                                   {"repair", "--dry-run"}}) {
        // Each command gets a fresh unit in the same state as the dump, so both sides start from
        // identical memory. The two command lines differ only in where the data comes from.
        PtyRig rig(state);
        std::vector<std::string> onUnit{"--port", rig.unit->SlavePath()};
        std::vector<std::string> onDump{"--from-dump", file};
        onUnit.insert(onUnit.end(), command.begin(), command.end());
        onDump.insert(onDump.end(), command.begin(), command.end());
        const ProcessResult fromUnit = RunCli(onUnit, kSwedish);
        const ProcessResult fromDump = RunCli(onDump, kSwedish);
        EXPECT_EQ(fromUnit.status, 0) << fromUnit.err;
        EXPECT_EQ(fromDump.status, 0) << fromDump.err;
        // Without this, two empty outputs would count as equal.
        EXPECT_FALSE(fromDump.out.empty());
        EXPECT_EQ(fromDump.out, fromUnit.out) << command[0];
    }
    // A real repair on a dump is refused as a usage error, status 2, while the same command with
    // --dry-run passes in the loop above.
    EXPECT_EQ(RunCli({"--from-dump", file, "repair"}, kSwedish).status, 2);

    // A dump whose EEPROM fails its check bytes says so, not that no unit was found.
    {
        // Opening for both reading and writing keeps the existing contents; output mode alone
        // would empty the file. The inner block closes the stream, so the change is on disk before
        // the next run.
        std::fstream damage(file, std::ios::in | std::ios::out | std::ios::binary);
        damage.seekp(static_cast<std::streamoff>(state.flash.size() + 40));
        // The EEPROM follows the flash, so this is its byte 40. XOR with 0x10 flips one bit, which
        // makes the byte differ from the original whatever its value was.
        damage.put(static_cast<char>(state.eeprom[40] ^ 0x10));
    }
    const ProcessResult damaged = RunCli({"--from-dump", file, "export"}, kSwedish);
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.err, "Kontrollbytena i enhetens EEPROM stämmer inte; enheten läses inte.\n") << damaged.err;
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace lumvik::ops_test
