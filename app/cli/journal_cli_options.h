#pragma once
// lumvik-cli journal: the archive on this computer.
//
//   lumvik-cli journal units
//   lumvik-cli journal trips [--unit ID] [--from DATE] [--to DATE] [--format text|csv]
//   lumvik-cli journal import DUMP...
//   lumvik-cli journal history [TRIP-ID]
//   lumvik-cli journal seal YYYY-MM [--unit ID]
//   lumvik-cli journal verify
//   lumvik-cli journal set TRIP-ID... [--business|--private] [--purpose TEXT] [--contact TEXT]
//                                     [--driver TEXT] [--note TEXT]
//   lumvik-cli journal place add NAME LAT,LON [--radius METRES] [--address TEXT]
//                                    [--business|--private] [--purpose TEXT]
//   lumvik-cli journal place remove NAME
//   lumvik-cli journal places
//   lumvik-cli journal vehicle UNIT-ID REGISTRATION --kind KIND [--from DATE]
//   lumvik-cli journal odometer UNIT-ID DATE[THH:MM] KM
//   lumvik-cli journal summary --year YYYY [--unit ID]
//   lumvik-cli journal export [the export's options] [--unit ID]
//   lumvik-cli journal report --year YYYY | [--from DATE] [--to DATE] --output FILE.pdf [--unit ID]
// The archive's CSV export and its report are the logbook's: its columns,
// and the report the tax office gets.
// and --journal FILE with each.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "journal/archive/archive.h"
#include "journal/date_range.h"

namespace lumvik {

struct CliOptions;

enum class JournalAction {
    Units, Trips, Import, History, Seal, Verify, Set, Export, Report,
    PlaceAdd, PlaceRemove, Places, Vehicle, Odometer, Summary
};

struct JournalCliOptions {
    JournalAction action = JournalAction::Units;
    std::string archivePath;          // --journal; empty: the default file
    std::optional<uint64_t> unitId;   // --unit
    bool csv = false;                 // trips --format csv
    std::vector<std::string> dumps;   // import
    std::optional<int64_t> trip;      // history TRIP-ID
    std::vector<int64_t> tripIds;     // set
    TripEdit edit;                    // set
    int sealYear = 0, sealMonth = 0;  // seal
    Place place;                      // place add; its name for place remove
    QString registration;             // vehicle
    VehicleKind kind = VehicleKind::Own;
    LocalDay fittedFrom = 0;          // vehicle --from; 0: from the first trip on
    JournalTime readingAt;            // odometer
    double readingKm = 0;
    int year = 0;                     // summary, report --year
};

// Parses the arguments after "journal" into `options` (its journal part,
// and for export and report the export's and report's own options); an
// empty string, or the usage error.
std::string ParseJournalArguments(const std::vector<std::string>& args, CliOptions& options);

// The lines of --help for the journal commands.
std::string JournalUsage();

}  // namespace lumvik
