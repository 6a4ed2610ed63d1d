// lumvik-cli journal as a whole process: dumps imported once, the trips as
// CSV, edits in the history, a seal that marks later changes, verify against
// a row changed with the sqlite3 shell, and the reads that keep the journal.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>

#include <fstream>
#include <regex>
#include <sstream>

#include "tests/ops/ops_support.h"
#include "tests/support/cli_process.h"
#include "tests/support/sim_process.h"

namespace lumvik::ops_test {
namespace {

// Runs the built command line program as a child process and judges it by its exit status, its two
// output streams and the files it leaves. JournalRig owns a temporary folder with the archive's
// path and a service dump built from a simulated unit, and its Run points each call at that
// archive. Nothing but the files in the folder carries over from one call to the next, so a test
// is a sequence in which later expectations rest on what earlier commands stored. Some steps need
// the sqlite3 shell or pdftotext on the machine.
struct JournalRig {
    // Declared first because members are initialised in order and the archive's path is built from
    // it. The folder and all in it are removed together with the rig.
    QTemporaryDir folder;
    std::string archive = folder.filePath(QStringLiteral("journal.sqlite")).toStdString();
    std::string dump;

    // Writes the dump file the tests import, under a name that begins with the unit's id.
    JournalRig()
    {
        // Three trips in March 2024; the current point ends the last.
        const sim::UnitState state =
            UnitWithLog({Point(kStart, 59.0f, 18.0f, 0, {2024, 3, 5, 8, 0, 0}),
                         Point(kEnd, 59.005f, 18.0f, 5000, {2024, 3, 5, 8, 10, 0}),
                         Point(kStart, 59.1f, 18.1f, 0, {2024, 3, 6, 9, 0, 0}),
                         Point(kEnd, 59.2f, 18.1f, 14250, {2024, 3, 6, 9, 20, 0}),
                         Point(kStart, 59.3f, 18.2f, 0, {2024, 4, 2, 7, 0, 0})},
                        5, AsCurrentPoint(Point(kEnd, 59.31f, 18.2f, 2500, {2024, 4, 2, 7, 10, 0})));
        // The id block has its lowest byte first, so the loop starts at byte 7 and shifts towards
        // byte 0: bytes 88 77 66 55 44 33 22 11 become 1122334455667788.
        uint64_t id = 0;
        for (int i = 7; i >= 0; --i)
            id = (id << 8) | state.idBlock[static_cast<std::size_t>(i)];
        char name[64];
        // Sixteen upper-case hex digits, zeros included. Tests take the first 16 characters of
        // this name as the unit's id.
        std::snprintf(name, sizeof name, "%016llX_1.12c0_0001.LumvikEEFlash", static_cast<unsigned long long>(id));
        dump = folder.filePath(QString::fromLatin1(name)).toStdString();
        // The dump is the flash followed by the EEPROM.
        std::vector<uint8_t> bytes(state.flash.begin(), state.flash.end());
        bytes.insert(bytes.end(), state.eeprom.begin(), state.eeprom.end());
        // Pads the EEPROM part with zeros to 256 bytes: one of 128 bytes gets 128 more. It must
        // not be larger than 256, or this would cut the end off.
        bytes.resize(bytes.size() + 256 - state.eeprom.size(), 0);
        // The stream is a temporary, closed at the end of the statement, so the dump is complete
        // on disk before a command reads it.
        std::ofstream(dump, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The locale's variable decides the language of what it says.
    test::CliProcessResult Run(std::vector<std::string> args, const std::string& locale = "LC_ALL=C.UTF-8") const
    {
        test::CliProcessOptions options;
        // Keeps whatever the program stores under the user's data folder inside the rig, so a test
        // neither sees nor changes a real journal.
        options.env = {"XDG_DATA_HOME=" + folder.filePath(QStringLiteral("data")).toStdString(), locale};
        // Placed in front of the arguments, so a case that passes its own --journal comes later on
        // the command line and decides.
        args.insert(args.begin(), {"--journal", archive});
        return test::RunCliProcess(LUMVIK_CLI_PATH, args, options);
    }
};

// Splits output into lines without their endings: "a\r\nb\r\n" gives "a" and "b", with no empty
// line after the last newline.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.ends_with('\r') ? line.substr(0, line.size() - 1) : line);
    return lines;
}

// The order carries the test: March is sealed before the edits, so the edit of trip 1 gets the
// mark and that of trip 3, driven in April, does not.
TEST(CliJournal, ImportsOnceListsEditsSealsAndVerifies)
{
    const JournalRig rig;
    test::CliProcessResult r = rig.Run({"journal", "import", rig.dump});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(": 3 trips added, 3 of unit"), std::string::npos) << r.out;
    // The same dump again: its trips are recognised, none is added and the unit still has three.
    r = rig.Run({"journal", "import", rig.dump});
    EXPECT_NE(r.out.find(": 0 trips added, 3 of unit"), std::string::npos) << r.out;

    r = rig.Run({"journal", "trips", "--format", "csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = Lines(r.out);
    // A header and three trips. The third ends in the unit's current point, which is not in the
    // log itself.
    ASSERT_EQ(rows.size(), 4u) << r.out;
    EXPECT_TRUE(rows[0].starts_with("id,unit,start,end,km,")) << rows[0];
    // The trip meter's 5000 m come out as 5.00 km.
    EXPECT_TRUE(std::regex_search(rows[1], std::regex("^1,[0-9A-F]{16},2024-03-05T08:00:00\\+00:00,"
                                                      "2024-03-05T08:10:00\\+00:00,5\\.00,")))
        << rows[1];
    EXPECT_TRUE(std::regex_search(rows[3], std::regex("^3,[0-9A-F]{16},2024-04-02T07:00:00\\+00:00,")))
        << rows[3];
    // Without a format the list is plain text with no header line, so the one trip from April on
    // is the only line.
    r = rig.Run({"journal", "trips", "--from", "2024-04-01"});
    EXPECT_EQ(Lines(r.out).size(), 1u) << r.out;

    r = rig.Run({"journal", "seal", "2024-03"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("^2024-03 sealed: [0-9a-f]{64}\n$"))) << r.out;
    r = rig.Run({"journal", "set", "1", "3", "--business", "--purpose", "Kund, Malmö"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = rig.Run({"journal", "history", "1"});
    EXPECT_NE(r.out.find("trip 1 purpose: '' -> 'Kund, Malmö'  [changed after its month was sealed"),
              std::string::npos)
        << r.out;
    r = rig.Run({"journal", "history", "3"});
    EXPECT_EQ(r.out.find("sealed"), std::string::npos) << r.out;
    r = rig.Run({"journal", "trips", "--format", "csv"});
    // The purpose holds a comma, so the CSV has to put it in quotes.
    EXPECT_NE(r.out.find(",business,\"Kund, Malmö\","), std::string::npos) << r.out;

    // An unknown trip changes none of the others.
    r = rig.Run({"journal", "set", "2", "99", "--private"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no trip 99"), std::string::npos) << r.err;

    r = rig.Run({"journal", "verify"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // One import, one seal, and two fields on each of two trips: 1 + 1 + 2 × 2 = 6. The repeated
    // import and the refused edit wrote nothing.
    EXPECT_EQ(r.out, "6 entries, chain intact\n");

    // The purpose of trip 3 changed in its entry with the sqlite3 shell.
    const std::string sql = "DROP TRIGGER history_no_update; UPDATE history SET new = 'Semester' "
                            "WHERE trip = 3 AND field = 'purpose';";
    // The path stands in single quotes and the SQL in double quotes, because the SQL has single
    // quotes of its own. The trigger must go first, or the update would be refused.
    ASSERT_EQ(std::system(("sqlite3 '" + rig.archive + "' \"" + sql + "\"").c_str()), 0);
    r = rig.Run({"journal", "verify"});
    EXPECT_EQ(r.status, 1);
    // The purpose of trip 3 was the last field written, which makes it entry 6.
    EXPECT_TRUE(r.out.starts_with("entry 6 (edit) does not match its hash")) << r.out;
}

TEST(CliJournal, EveryReadOfTheDumpKeepsItsTripsAndAnArchiveThatCannotBeUsedStopsNoRead)
{
    const JournalRig rig;
    const std::string csv = rig.folder.filePath(QStringLiteral("out.csv")).toStdString();
    // An export, not a journal import: keeping the trips is a side effect of reading the dump, and
    // the units listing that follows shows it happened.
    test::CliProcessResult r = rig.Run({"--from-dump", rig.dump, "export", "--output", csv});
    ASSERT_EQ(r.status, 0) << r.err;
    r = rig.Run({"journal", "units"});
    EXPECT_NE(r.out.find("firmware 1.12   3 trips"), std::string::npos) << r.out;

    // Others may change the archive: the read goes on, and one line says why.
    ::chmod(rig.archive.c_str(), 0666);
    r = rig.Run({"--from-dump", rig.dump, "repair", "--dry-run"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Looked for in both streams together, so the test does not fix which one carries the notice.
    EXPECT_NE((r.out + r.err).find("The trips were not kept in the archive on this computer: the journal archive " +
                         rig.archive + " can be changed by other users; make it private with \"chmod 600"),
              std::string::npos)
        << r.out << r.err;
    // The journal's own actions have nothing to work on without the archive, so here the same file
    // is a failure and not just a notice.
    r = rig.Run({"journal", "units"});
    EXPECT_EQ(r.status, 1);
}

// Text of a PDF through pdftotext, with "-" for standard output. If the tool cannot run, the
// result is empty and the caller's searches fail. The path is put in single quotes, so it may not
// contain one.
std::string PdfText(const std::string& path)
{
    std::string text;
    if (FILE* pipe = popen(("pdftotext -layout '" + path + "' - 2>/dev/null").c_str(), "r")) {
        // Read in pieces until fread returns 0, so the length of the text is not limited by the
        // buffer.
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

// The logbook from the command line: a place that classifies the trip ending
// there, a vehicle, two readings, and the CSV, summary and report that follow.
TEST(CliJournal, PlacesVehicleAndReadingsMakeTheLogbook)
{
    const JournalRig rig;
    ASSERT_EQ(rig.Run({"journal", "import", rig.dump}).status, 0);
    const std::string unit = std::filesystem::path(rig.dump).filename().string().substr(0, 16);
    // The import is already done, so adding Kunden has to classify a stored trip: it lies where
    // trip 2 ends, at 59.2, 18.1. Hemma carries no class and sets none. The two readings differ by
    // 21.75 km, just what the trips add up to: 5 + 14.25 + 2.5.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"journal", "place", "add", "Kunden", "59.2,18.1", "--address", "Torget 1",
                                   "--business", "--purpose", "Kundbesök"},
          {"journal", "place", "add", "Hemma", "59.0,18.0"},
          {"journal", "vehicle", unit, "abc123", "--kind", "company-petrol", "--from", "2024-01-01"},
          {"journal", "odometer", unit, "2024-03-01", "1000"},
          {"journal", "odometer", unit, "2024-04-30T12:00", "1021.75"}}) {
        const test::CliProcessResult r = rig.Run(args);
        EXPECT_EQ(r.status, 0) << args[1] << ": " << r.err;
    }
    test::CliProcessResult r = rig.Run({"journal", "places"});
    // Listed by name, not in the order added. Neither command gave a radius, so both show the
    // default of 150 m.
    EXPECT_EQ(r.out, "Hemma  59.000000,18.000000  150 m\n"
                     "Kunden  59.200000,18.100000  150 m  Business  \"Kundbesök\"  (Torget 1)\n");

    r = rig.Run({"journal", "export", "--format", "csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = Lines(r.out);
    ASSERT_EQ(rows.size(), 4u) << r.out;
    EXPECT_EQ(rows[0], "date,start,end,category,from,to,km,odometer start,odometer end,purpose,contact,driver,"
                       "notes,vehicle");
    // Trip 2 starts at 1000 + 5 = 1005 and ends at 1019.25, shown as 1019, while its own 14.25 km
    // show as 14.3. No place covers its start, so the coordinates stand there. The registration
    // was given in lower case and comes out in capitals.
    EXPECT_EQ(rows[2], "2024-03-06,09:00,09:20,business,\"59.10000, 18.10000\",\"Kunden, Torget 1\",14.3,1005,"
                       "1019,Kundbesök,,,,ABC123");

    r = rig.Run({"journal", "summary", "--year", "2024"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Only trip 2 got a class from a place; trips 1 and 3 are the two without one.
    for (const char* line : {"Vehicle: ABC123", "Odometer at the start of the period: 1000 km",
                             "Business driving: 14.3 km in 1 trips", "Trips without a class (business or private): 2"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;

    const std::string pdf = rig.folder.filePath(QStringLiteral("logbook.pdf")).toStdString();
    r = rig.Run({"journal", "report", "--year", "2024", "--output", pdf});
    ASSERT_EQ(r.status, 0) << r.err;
    // The report is checked by its words alone, not by its layout.
    const std::string text = PdfText(pdf);
    for (const char* part : {"ABC123", "Kunden, Torget 1", "1005", "1019", "Kundbesök"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;

    r = rig.Run({"journal", "history", "2"});
    // A class the place gave is an entry like one set by hand, and names the place it came from.
    EXPECT_NE(r.out.find("trip 2 class: '' -> 'business'  (set by place Kunden)"), std::string::npos) << r.out;
    r = rig.Run({"journal", "place", "remove", "Hemma"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The second removal finds nothing and has to fail, which also proves that the first one took
    // effect.
    r = rig.Run({"journal", "place", "remove", "Hemma"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("there is no place named 'Hemma'"), std::string::npos) << r.err;
    r = rig.Run({"journal", "verify"});
    EXPECT_EQ(r.status, 0) << r.out;
}

// What was written about the trips stays with them through everything done
// to the unit: each operation reads the unit again, and the archive neither
// adds the trips twice nor loses a class, purpose, note, place or reading. The
// trips the repair drops stay too, with their checks' verdict.
TEST(CliJournal, WhatWasWrittenStaysWithItsTripThroughRepairEraseRestoreAndUndo)
{
    // A simulated unit with a damaged trip log is read, everything a user can write is written,
    // and the archive's listings are then compared byte for byte after each operation on the unit.
    const JournalRig rig;
    test::SimProcess sim(LUMVIK_SIM_PROGRAM, {"--init", "lumvik-damaged-triplog"});
    // The simulator prints the port it can be reached on as a line of output; the commands below
    // talk to the unit through it.
    const std::string port = sim.ReadLine(20000);
    ASSERT_FALSE(port.empty());
    // The exported CSV is ignored here. What counts is that reading the unit offers its trips to
    // the archive again.
    const auto read = [&] { return rig.Run({"--port", port, "export", "--format", "csv"}); };
    ASSERT_EQ(read().status, 0);
    test::CliProcessResult r = rig.Run({"journal", "trips", "--format", "csv"});
    // One line is the header.
    const std::size_t trips = Lines(r.out).size() - 1;
    ASSERT_GT(trips, 10u) << r.out;
    // One command with every id, so each trip carries a class and a purpose that could be lost.
    std::vector<std::string> set{"journal", "set", "--business", "--purpose", "Kundbesök"};
    for (std::size_t id = 1; id <= trips; ++id)
        set.push_back(std::to_string(id));
    ASSERT_EQ(rig.Run(set).status, 0);
    ASSERT_EQ(rig.Run({"journal", "set", "4", "--note", "kort"}).status, 0);
    ASSERT_EQ(rig.Run({"journal", "place", "add", "Kontoret", "59.87,17.64", "--radius", "300"}).status, 0);
    // A line of the units listing begins with the 16 digits of the id; at() throws if the listing
    // is empty.
    const std::string unit = Lines(rig.Run({"journal", "units"}).out).at(0).substr(0, 16);
    ASSERT_EQ(rig.Run({"journal", "odometer", unit, "2024-03-04", "41250"}).status, 0);
    // The listings are taken after the last edit, so from here on nothing but the unit itself
    // changes.
    const std::string before = rig.Run({"journal", "trips", "--format", "csv"}).out;
    const std::string places = rig.Run({"journal", "places"}).out;
    const std::string logbook = rig.Run({"journal", "export", "--format", "csv"}).out;
    // Counts the trips whose check did not say ok but which still have a class and purpose. The
    // header has neither and is not counted.
    std::size_t dropped = 0;
    for (const std::string& row : Lines(before))
        if (row.find(",ok,") == std::string::npos && row.find(",business,Kundbesök,") != std::string::npos)
            ++dropped;
    // Without such trips the comparisons below would not show that what a repair drops from the
    // unit stays in the archive.
    EXPECT_GT(dropped, 0u) << before;
    // The note was set by a command of its own and must not have cleared the class and purpose set
    // before it; the two fields between are empty.
    EXPECT_NE(before.find(",business,Kundbesök,,,kort"), std::string::npos) << before;

    // The order matters: each operation meets the unit as the one before left it, and undo takes
    // back the restore.
    for (const char* operation : {"repair", "erase", "restore", "undo"}) {
        SCOPED_TRACE(operation);
        r = rig.Run({"--port", port, "--yes", operation});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        // The unit is read again in its new state, so a read that brings fewer trips or altered
        // ones gets its chance to disturb the archive.
        EXPECT_EQ(read().status, 0);
        EXPECT_EQ(rig.Run({"journal", "trips", "--format", "csv"}).out, before);
        EXPECT_EQ(rig.Run({"journal", "places"}).out, places);
        EXPECT_EQ(rig.Run({"journal", "export", "--format", "csv"}).out, logbook);
    }
    r = rig.Run({"journal", "verify"});
    EXPECT_EQ(r.status, 0) << r.out;
}

// What the journal actions say, and every refusal a user meets, in the
// language of the locale, each with its exit status: 1 for what the archive
// refuses, 2 for a command line it cannot take.
TEST(CliJournal, SaysWhatWentWrongInTheLocalesLanguage)
{
    const JournalRig rig;
    ASSERT_EQ(rig.Run({"journal", "import", rig.dump}).status, 0);
    // Makes trip 1 private in advance, so the case that sets the same value again has nothing to
    // change.
    ASSERT_EQ(rig.Run({"journal", "set", "1", "--private"}).status, 0);
    const std::string unit = std::filesystem::path(rig.dump).filename().string().substr(0, 16);
    const std::string foreign = rig.folder.filePath(QStringLiteral("other.sqlite")).toStdString();
    ASSERT_EQ(std::system(("sqlite3 '" + foreign + "' 'CREATE TABLE notes(x)'").c_str()), 0);
    const std::string damaged = rig.folder.filePath(QStringLiteral("damaged.sqlite")).toStdString();
    std::ofstream(damaged) << std::string(4096, 'x');
    // Ten bytes, the size the refusal has to name.
    const std::string notADump = rig.folder.filePath(QStringLiteral("short.LumvikEEFlash")).toStdString();
    std::ofstream(notADump) << "0123456789";

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string swedish, english;
    };
    // Each case runs twice, once in each language, so a command here must give the same answer the
    // second time. Refusals change nothing, setting the value already there adds nothing, and a
    // month can be sealed again. The first case is refused because of trip 99 and so leaves trip 2
    // without a class. The last one seals March, which the checks after the loop rely on.
    const Case cases[] = {
        {{"journal", "set", "2", "99", "--business"}, 1, "lumvik-cli: det finns ingen resa 99 i arkivet\n",
         "lumvik-cli: there is no trip 99 in the archive\n"},
        {{"journal", "place", "remove", "Borta"}, 1, "lumvik-cli: det finns ingen plats som heter 'Borta'\n",
         "lumvik-cli: there is no place named 'Borta'\n"},
        {{"journal", "summary", "--year", "2024", "--unit", "00000000000000AB"}, 1,
         "lumvik-cli: det finns ingen enhet 00000000000000AB i arkivet\n",
         "lumvik-cli: there is no unit 00000000000000AB in the archive\n"},
        {{"journal", "seal", "2023-01"}, 1, "lumvik-cli: det finns inga resor i 2023-01 att försegla\n",
         "lumvik-cli: there are no trips in 2023-01 to seal\n"},
        {{"journal", "--journal", foreign, "units"}, 1,
         "lumvik-cli: journalarkivet " + foreign + " är en SQLite-fil från ett annat program; det lämnas som det är; "
         "ingen kopia av det har gjorts\n",
         "lumvik-cli: the journal archive " + foreign + " is an SQLite file of another program; it is left as it is; "
         "no copy of it has been made\n"},
        {{"journal", "--journal", damaged, "trips"}, 1, "lumvik-cli: journalarkivet " + damaged + " är skadat",
         "lumvik-cli: the journal archive " + damaged + " is damaged"},
        {{"journal", "import", notADump}, 1,
         "lumvik-cli: " + notADump + ": ingen servicedump: 10 byte, en dump har en av dessa storlekar: 4325",
         "lumvik-cli: " + notADump + ": not a service dump: 10 bytes, a dump has one of these sizes: 4325"},
        // Nothing to do is no failure.
        {{"journal", "set", "1", "--private"}, 0, "Inget att ändra: resorna har redan de värdena.\n",
         "Nothing to change: the trips have those values already.\n"},
        {{"journal", "odometer", unit, "2024-03-01", "-5"}, 2,
         "lumvik-cli: mätarställningen ska vara km från 0, inte '-5'\n",
         "lumvik-cli: the odometer reading must be km from 0, not '-5'\n"},
        {{"journal", "vehicle", unit, "ABC123", "--kind", "truck"}, 2,
         "--kind ska vara own, company-petrol, company-diesel eller company-electric, inte 'truck'",
         "--kind must be own, company-petrol, company-diesel or company-electric, not 'truck'"},
        {{"journal", "seal", "2024-3"}, 2, "journal seal behöver månaden som ÅÅÅÅ-MM, inte '2024-3'",
         "journal seal needs the month as YYYY-MM, not '2024-3'"},
        {{"journal", "frobnicate"}, 2, "okänd journalåtgärd 'frobnicate'", "unknown journal action 'frobnicate'"},
        {{"journal", "seal", "2024-03"}, 0, "2024-03 förseglad: ", "2024-03 sealed: "},
    };
    for (const Case& c : cases) {
        for (const auto& [locale, expected] : {std::pair{std::string("LANG=sv_SE.UTF-8"), c.swedish},
                                               std::pair{std::string("LANG=en_GB.UTF-8"), c.english}}) {
            std::string line;
            for (const std::string& a : c.args)
                line += a + " ";
            SCOPED_TRACE(line + "under " + locale);
            const test::CliProcessResult r = rig.Run(c.args, locale);
            EXPECT_EQ(r.status, c.status) << r.out << r.err;
            // A command that succeeds speaks on standard output, one that fails on standard error.
            // The text is searched for rather than compared whole, as some cases give only its
            // beginning.
            EXPECT_NE((c.status == 0 ? r.out : r.err).find(expected), std::string::npos) << r.out << r.err;
        }
    }

    // The history in Swedish: a change after the month was sealed.
    test::CliProcessResult r = rig.Run({"journal", "set", "2", "--business"}, "LANG=sv_SE.UTF-8");
    EXPECT_EQ(r.out, "Ändrade resor: 1\n") << r.err;
    // Trip 1 is private already, so only trip 2 counts as changed.
    r = rig.Run({"journal", "set", "1", "2", "--private"}, "LANG=en_GB.UTF-8");
    EXPECT_EQ(r.out, "1 trips changed\n") << r.err;
    r = rig.Run({"journal", "history", "2"}, "LANG=sv_SE.UTF-8");
    // The mark also tells what the value was when the month was sealed: empty, since trip 2 had no
    // class then.
    EXPECT_NE(r.out.find("resa 2 class: '' -> 'business'  [ändrad efter att månaden förseglades; var '']"),
              std::string::npos)
        << r.out;
    r = rig.Run({"journal", "verify"}, "LANG=sv_SE.UTF-8");
    EXPECT_EQ(r.status, 0) << r.err;
    // The number of entries is left open; the match covers the whole output, so no other line may
    // follow.
    EXPECT_TRUE(std::regex_match(r.out, std::regex("[0-9]+ poster, kedjan hel\n"))) << r.out;
}

}  // namespace
}  // namespace lumvik::ops_test
