#pragma once
// The journal export: reads the trip log as the repair does, writes nothing
// to the unit, and writes the journal (journal.h) as CSV or GPX.
//
// CSV (RFC 4180, UTF-8, CRLF line ends, a header row), one row per trip:
//   trip,start,end,start_lat,start_lon,end_lat,end_lon,distance_km,straight_km,duration,avg_kmh,check
// start and end in local time as ISO 8601 with the UTC offset
// (2024-03-05T08:10:00+01:00); latitude and longitude in decimal degrees with
// 6 decimals; distances in km with 2 decimals; duration in whole seconds;
// average speed in km/h with 1 decimal; check "ok" or the phrase of the
// first check that fails (CheckFindingName). Numbers always with a dot. A
// value that is not there (no end point, no fix, no valid time) is an empty
// field.
//
// GPX 1.1: every start and end point as a <wpt> named "Trip N start" /
// "Trip N end", then one <trk> named "Trip N" per trip with one <trkseg> of
// its points in time order; times in UTC. Points without a valid position
// or time are left out of the track.
//
// GeoJSON (export_geojson.h) and KML 2.2 (export_kml.h) carry the same
// tracks and the CSV's figures.
//
// Every format takes the trips of a date range only (date_range.h); a trip
// keeps its number in the whole journal.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "core/operation_context.h"
#include "journal/date_range.h"
#include "journal/export_formats.h"
#include "journal/journal.h"
#include "triplog/operations.h"

namespace lumvik {

struct ExportOptions {
    ExportFormat format = ExportFormat::Csv;
    // The checks' limits for the check column, and whether to read the
    // whole trip-log area.
    RepairOptions limits;
    // The trips written: those that start within it.
    DateRange range;
    // The program a GPX names as its creator.
    std::string creator = "lumvik-cli";
};

// Reads the log with the repair's prologue and report lines, writes the
// journal to `out` and ends with "Klart!". Only read commands reach the
// unit. When `out` fails the report says so and the result is Stopped.
Outcome RunExport(const OperationContext& ctx, const ExportOptions& options, std::ostream& out);

// The formats, written as they go. `creator` is the program a GPX names as
// its maker.
void WriteJournalCsv(const Journal& journal, std::ostream& out, const DateRange& range = {});
void WriteJournalGpx(const Journal& journal, std::ostream& out, const DateRange& range = {},
                     std::string_view creator = "lumvik-cli");
void WriteJournal(const Journal& journal, ExportFormat format, std::ostream& out, const DateRange& range = {},
                  std::string_view creator = "lumvik-cli");

}  // namespace lumvik
