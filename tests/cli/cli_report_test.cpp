// lumvik-cli report as a whole process: the PDF of a unit's journal and of
// a service dump of the same unit, no write command to the unit, and the
// report's usage errors.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/ops/ops_support.h"
#include "tests/support/cli_process.h"

namespace lumvik::ops_test {
namespace {

// Locale and time zone are fixed here so that the result does not hang on those of the machine
// running the tests.
test::CliProcessResult RunCli(const std::vector<std::string>& args)
{
    test::CliProcessOptions options;
    options.env = {"LC_ALL=sv_SE.UTF-8", "TZ=UTC"};
    return test::RunCliProcess(LUMVIK_CLI_PATH, args, options);
}

// Has pdftotext write the page text to a pipe and collects it until end of file. If the tool is
// absent or the PDF unreadable, the result is an empty string rather than an error, so a check
// that some text is absent proves something only beside one that finds text. The path stands in
// single quotes for the shell and must not contain one itself.
std::string PdfText(const std::string& path)
{
    std::string text;
    if (FILE* pipe = popen(("pdftotext -layout '" + path + "' - 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

// Two trips on two days; the unit's current point ends the second.
sim::UnitState TwoDays()
{
    // The log holds only the start of the second trip. Its end, 09:20 with 14250, comes from the
    // current point alone, so a report that ignored that point would miss it.
    return UnitWithLog({Point(kStart, 59.0f, 18.0f, 0, {2024, 3, 5, 8, 0, 0}),
                        Point(kEnd, 59.005f, 18.0f, 5000, {2024, 3, 5, 8, 10, 0}),
                        Point(kStart, 59.1f, 18.1f, 0, {2024, 3, 6, 9, 0, 0})},
                       3, AsCurrentPoint(Point(kEnd, 59.2f, 18.1f, 14250, {2024, 3, 6, 9, 20, 0})));
}

// The ID block is stored lowest byte first, so the loop runs from index 7 down: bytes 01 02 03 04
// 05 06 07 08 give 0807060504030201. Leading zeros are kept, always 16 digits.
std::string UnitId(const sim::UnitState& state)
{
    uint64_t id = 0;
    for (int i = 7; i >= 0; --i)
        id = (id << 8) | state.idBlock[static_cast<std::size_t>(i)];
    char text[20];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(id));
    return text;
}

TEST(CliReport, PrintsTheTripsOfThePeriodFromTheUnitAndFromItsDumpAndWritesNothing)
{
    const sim::UnitState state = TwoDays();
    // A folder of its own: other tests write dumps of units with this ID.
    const QTemporaryDir folder;
    const std::string pdf = folder.filePath(QStringLiteral("report.pdf")).toStdString();
    const std::string dump =
        folder.filePath(QString::fromStdString(UnitId(state) + "_1.12c0_0001.LumvikEEFlash")).toStdString();
    {
        // The dump is the flash followed by the EEPROM, filled with zeros. The size at the resize
        // already counts the EEPROM, so the total comes to the flash size plus 256.
        std::vector<uint8_t> bytes(state.flash.begin(), state.flash.end());
        bytes.insert(bytes.end(), state.eeprom.begin(), state.eeprom.end());
        bytes.resize(bytes.size() + 256 - state.eeprom.size(), 0);
        // The stream is a temporary, closed at the end of this statement, so the dump is complete
        // on disk before lumvik-cli opens it.
        std::ofstream(dump, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    for (const bool fromDump : {false, true}) {
        SCOPED_TRACE(fromDump ? "dump" : "unit");
        PtyRig rig(state);
        std::vector<std::string> args = fromDump ? std::vector<std::string>{"--from-dump", dump}
                                                 : std::vector<std::string>{"--port", rig.unit->SlavePath()};
        // Starting at 6 March leaves out the first trip, which is why 2024-03-05 must be missing
        // from the text below.
        args.insert(args.end(), {"report", "--output", pdf, "--from", "2024-03-06"});
        const test::CliProcessResult r = RunCli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        // Run without XDG_RUNTIME_DIR: nothing of Qt's own reaches standard error.
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("Klart!"), std::string::npos) << r.out;
        const std::string text = PdfText(pdf);
        EXPECT_NE(text.find("Enhet: " + UnitId(state)), std::string::npos) << text;
        EXPECT_NE(text.find("2024-03-06"), std::string::npos) << text;
        EXPECT_NE(text.find("59.10000, 18.10000"), std::string::npos) << text;
        // The second trip runs from 0 to 14250, printed in thousands with a decimal comma.
        EXPECT_NE(text.find("14,25"), std::string::npos) << text;
        EXPECT_EQ(text.find("2024-03-05"), std::string::npos) << text;
        EXPECT_NE(text.find("Sida 1 av 1"), std::string::npos) << text;
        if (!fromDump) {
            // The letters d and f are the commands that change the unit's memory; the comparisons
            // after this check the memory itself.
            EXPECT_EQ(HeardLetters(*rig.unit).find_first_of("df"), std::string::npos) << HeardLetters(*rig.unit);
            EXPECT_EQ(rig.State().flash, state.flash);
            EXPECT_EQ(rig.State().eeprom, state.eeprom);
        }
        // Both passes use the same path; without this the dump pass could succeed on the PDF left
        // by the unit pass.
        std::remove(pdf.c_str());
    }
}

// No trip in the range: the report and the file's head say so, instead of a
// period with an end that has no date.
TEST(CliReport, ARangeWithoutTripsIsNamedOnStandardOutputAndInTheFile)
{
    const QTemporaryDir folder;
    const std::string pdf = folder.filePath(QStringLiteral("report.pdf")).toStdString();
    PtyRig rig(TwoDays());
    const test::CliProcessResult r =
        RunCli({"--port", rig.unit->SlavePath(), "report", "--output", pdf, "--from", "2030-01-01"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Inga resor från 2030-01-01 och framåt.\nKlart!\n"), std::string::npos) << r.out;
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("Inga resor från 2030-01-01 och framåt."), std::string::npos) << text;
    // Means something only because the line above has found text in the PDF.
    EXPECT_EQ(text.find("Period"), std::string::npos) << text;
}

TEST(CliReport, UsageErrorsAndAFileThatCannotBeWritten)
{
    // In turn: no output file, a range that ends before it starts, a day the calendar lacks, and a
    // reversed range given to export with --to first.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"report"}, {"report", "--output", "x.pdf", "--from", "2024-03-07", "--to", "2024-03-06"},
          {"report", "--output", "x.pdf", "--from", "2024-02-30"}, {"export", "--to", "2024-03-01", "--from", "2024-03-02"}}) {
        const test::CliProcessResult r = RunCli(args);
        EXPECT_EQ(r.status, 2) << args.size() << r.err;
    }
    PtyRig rig(TwoDays());
    const test::CliProcessResult r =
        RunCli({"--port", rig.unit->SlavePath(), "report", "--output", "/nonexistent/lumvik/journal.pdf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "lumvik-cli: cannot write /nonexistent/lumvik/journal.pdf: No such directory\n");
    // The missing folder is noticed before any command goes to the unit.
    EXPECT_TRUE(rig.unit->Log().empty());
}

}  // namespace
}  // namespace lumvik::ops_test
