#pragma once
// The command line of lumvik-cli:
//
//   lumvik-cli [--port PATH] [--via-ftdi] [--yes] [--trace FILE] [--no-backup] COMMAND [OPTIONS]
//   lumvik-cli --help | --version
//     repair [--min-speed KMH] [--min-distance METRES] [--max-speed KMH] [--whole-memory] [--dry-run]
//     export [--format csv|gpx|geojson|kml] [--output FILE] [--from DATE] [--to DATE]
//            [--min-speed KMH] [--min-distance METRES] [--max-speed KMH] [--whole-memory]
//     erase [--full]
//     restore
//     dump
//     scramble [TEXT]      (without TEXT: one line from standard input)
//     backups
//     undo [FILE]
//     info                 (with --from-dump FILE)
//     journal ACTION ...   (journal_cli_options.h)
//     report --output FILE.pdf [--from DATE] [--to DATE] [--min-speed KMH] [--min-distance METRES]
//            [--max-speed KMH] [--whole-memory]
//
// Parsing only: nothing here touches a unit or a file.

#include <string>
#include <vector>

#include "app/cli/journal_cli_options.h"
#include "journal/date_range.h"
#include "journal/export.h"
#include "triplog/operations.h"

namespace lumvik {

enum class CliCommand { Repair, Erase, Restore, Dump, Scramble, Backups, Undo, Info, Export, Report, Journal };

struct CliOptions {
    std::string port;       // empty: find the unit by its USB identity
    bool viaFtdi = false;   // the fixed port sits behind the FTDI converter
    bool assumeYes = false; // answer Yes to every question
    std::string tracePath;  // empty: no wire trace
    double lineTimeScale = 1.0;  // waits on the line; below 1 only in tests (LUMVIK_TEST_TIME_SCALE)
    CliCommand command = CliCommand::Repair;
    RepairOptions repair;   // repair, and export's check column: limits and the whole-memory search
    ExportFormat exportFormat = ExportFormat::Csv;  // export: --format, else the output's extension
    DateRange range;           // export, report: the trips whose local start date lies within it
    std::string outputPath;    // export: the file to write; empty: standard output; report: the PDF file
    EraseOptions erase;
    std::string scrambleText;  // scramble: the text to scramble
    bool scrambleFromInput = false;  // scramble: no TEXT given, read it from standard input
    std::string undoFile;      // undo: the backup to write back; empty: the unit's newest
    bool noBackup = false;     // write even when no backup can be stored
    std::string fromDump;      // a service dump to read instead of a unit; empty: the unit
    std::string archivePath;   // --journal: the archive that keeps every read; empty: the default
    JournalCliOptions journal; // journal: what to do with the archive
};

struct CliParseResult {
    enum class Outcome { Run, Help, Version, UsageError };
    Outcome outcome = Outcome::UsageError;
    CliOptions options;
    std::string error;  // for a usage error: what was wrong
};

// Parses the arguments after the program name. Global options may also
// follow the command; "--name=value" is the same as "--name value".
CliParseResult ParseCliArguments(const std::vector<std::string>& args);

// The usage text, ending with a newline.
std::string CliUsage();
// What a usage error prints on standard error: the error and a pointer to
// --help, two lines.
std::string CliUsageErrorText(const std::string& error);

}  // namespace lumvik
