/*
 * Reads the trip log from the unit, builds a journal from it and writes the trips whose start time
 * the date range contains as CSV or GPX, handing GeoJSON and KML to writers of their own.
 * RunExport drives the whole run: read, disconnect, build, write, then check the stream. The
 * format writers take a finished journal and a stream, so they need no unit. The CSV and GPX
 * writers each put their text through a local ExportWriter, which buffers it ahead of the stream,
 * and walk the trips in journal order.
 */
#include "triplog/export.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "triplog/export_geojson.h"
#include "triplog/export_kml.h"
#include "triplog/export_text.h"
#include "triplog/no_trips_text.h"
#include "triplog/triplog_read.h"

namespace lumvik {

namespace {

// An RFC 4180 field: quoted when it holds a comma, a quote or a line break,
// with its quotes doubled. Only the check's phrase is text; the numbers and
// times never need quotes.
void WriteCsvText(ExportWriter& w, std::string_view value)
{
    const auto special = [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; };
    if (std::none_of(value.begin(), value.end(), special)) {
        w << value;
        return;
    }
    // Inner quotes are written twice inside the outer pair: say "no" becomes "say ""no""".
    w << '"';
    for (const char c : value) {
        if (c == '"')
            w << '"';
        w << c;
    }
    w << '"';
}

// A value, or an empty field when it is not there.
template <class T, class F>
void WriteOptional(const std::optional<T>& value, F write)
{
    // The caller writes the commas, so an absent value still holds its column and the later fields
    // stay in place.
    if (value)
        write(*value);
}

// The fields follow the order of the header line in WriteJournalCsv, twelve in both; a column
// added, moved or dropped here has to change there too.
void WriteCsvRow(ExportWriter& w, const JournalTrip& trip)
{
    const auto degrees = [&w](float v) { WriteDegrees(w, v); };
    const auto local = [&w](const JournalTime& t) { WriteIsoLocal(w, t); };
    WriteInteger(w, static_cast<int64_t>(trip.number));
    w << ',';
    WriteOptional(trip.startTime, local);
    w << ',';
    WriteOptional(trip.endTime, local);
    w << ',';
    WriteOptional(trip.startLatitude, degrees);
    w << ',';
    WriteOptional(trip.startLongitude, degrees);
    w << ',';
    WriteOptional(trip.endLatitude, degrees);
    w << ',';
    WriteOptional(trip.endLongitude, degrees);
    w << ',';
    WriteOptional(trip.distanceKm, [&w](double v) { WriteFixed(w, v, 2); });
    w << ',';
    WriteOptional(trip.straightKm, [&w](double v) { WriteFixed(w, v, 2); });
    w << ',';
    WriteOptional(trip.durationSeconds, [&w](int64_t v) { WriteInteger(w, v); });
    w << ',';
    WriteOptional(trip.averageKmh, [&w](double v) { WriteFixed(w, v, 1); });
    w << ',';
    WriteCsvText(w, trip.failure ? CheckFindingName(*trip.failure) : "ok");
    w << "\r\n";
}

void WriteWaypoint(ExportWriter& w, const TripRecord& point, std::size_t trip, std::string_view which)
{
    // A record without a valid position yields no waypoint at all, whereas one that only lacks a
    // time still gets its waypoint, without the time element.
    if (!IsValidPosition(point.latitude(), point.longitude()))
        return;
    w << "  <wpt lat=\"";
    WriteDegrees(w, point.latitude());
    w << "\" lon=\"";
    WriteDegrees(w, point.longitude());
    w << "\">";
    if (const std::optional<int64_t> t = PointUtcSeconds(point)) {
        w << "<time>";
        WriteIsoUtc(w, *t);
        w << "</time>";
    }
    w << "<name>Trip ";
    WriteInteger(w, static_cast<int64_t>(trip));
    w << ' ' << which << "</name></wpt>\n";
}

// `points` is scratch space lent by the caller: CollectTrackPoints clears it, then fills it with
// the trip's records that have both a time and a valid position, in time order. When none qualify,
// the track is still written, with an empty segment.
void WriteTrack(ExportWriter& w, const Journal& journal, const JournalTrip& trip, std::vector<TrackPoint>& points)
{
    CollectTrackPoints(journal, trip, points);
    w << "  <trk><name>Trip ";
    WriteInteger(w, static_cast<int64_t>(trip.number));
    w << "</name><trkseg>\n";
    for (const TrackPoint& p : points) {
        // `record` counts from the start of the journal's records, not from the trip's first one.
        const TripRecord& r = journal.records[p.record];
        w << "    <trkpt lat=\"";
        WriteDegrees(w, r.latitude());
        w << "\" lon=\"";
        WriteDegrees(w, r.longitude());
        w << "\"><time>";
        WriteIsoUtc(w, p.utcSeconds);
        w << "</time></trkpt>\n";
    }
    w << "  </trkseg></trk>\n";
}

bool AnyTripIn(const Journal& journal, const DateRange& range)
{
    for (std::size_t k = 0; k < journal.TripCount(); ++k)
        if (range.Contains(journal.TripOutline(k).startTime))
            return true;
    return false;
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // The character is taken as unsigned because std::tolower is undefined for negative values,
    // which a plain char above 127 can have.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

std::optional<ExportFormat> ExportFormatNamed(std::string_view name)
{
    // The match is exact, so capitals must be lowered beforehand, as ExportFormatForFileName does.
    // "json" is not a name here; it is accepted only as a file extension.
    if (name == "csv") return ExportFormat::Csv;
    if (name == "gpx") return ExportFormat::Gpx;
    if (name == "geojson") return ExportFormat::GeoJson;
    if (name == "kml") return ExportFormat::Kml;
    return std::nullopt;
}

std::optional<ExportFormat> ExportFormatForFileName(std::string_view fileName)
{
    // The search covers only what follows the last slash, so a dot in a folder does not count:
    // "v1.2/trips" has no extension, while "out/Trips.GPX" gives "gpx".
    const auto slash = fileName.find_last_of('/');
    const std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const auto dot = base.find_last_of('.');
    // A name that merely starts with a dot, such as ".csv", has no extension. A trailing dot, as
    // in "trips.", passes here with an empty extension, which then matches no format.
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    const std::string extension = Lower(base.substr(dot + 1));
    if (extension == "json")
        return ExportFormat::GeoJson;
    return ExportFormatNamed(extension);
}

void WriteJournalCsv(const Journal& journal, std::ostream& out, const DateRange& range)
{
    ExportWriter w(out);
    w << "trip,start,end,start_lat,start_lon,end_lat,end_lon,distance_km,straight_km,duration,avg_kmh,check\r\n";
    for (std::size_t k = 0; k < journal.TripCount(); ++k) {
        // The row holds the trip's figures and check result, so the outline would not be enough.
        const JournalTrip trip = journal.Trip(k);
        if (range.Contains(trip.startTime))
            WriteCsvRow(w, trip);
    }
}

void WriteJournalGpx(const Journal& journal, std::ostream& out, const DateRange& range, std::string_view creator)
{
    ExportWriter w(out);
    // The schema wants every waypoint before the first track.
    w << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<gpx version=\"1.1\" creator=\"";
    w << creator << "\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    // Neither pass needs a trip's figures.
    for (std::size_t k = 0; k < journal.TripCount(); ++k) {
        const JournalTrip trip = journal.TripOutline(k);
        if (!range.Contains(trip.startTime))
            continue;
        // `first` and `end` are indexes into the journal's records; a trip without an end gets no
        // end waypoint.
        WriteWaypoint(w, journal.records[trip.first], trip.number, "start");
        if (trip.end)
            WriteWaypoint(w, journal.records[*trip.end], trip.number, "end");
    }
    // Declared outside the loop so that its storage is reused from trip to trip.
    std::vector<TrackPoint> points;
    for (std::size_t k = 0; k < journal.TripCount(); ++k) {
        const JournalTrip trip = journal.TripOutline(k);
        if (range.Contains(trip.startTime))
            WriteTrack(w, journal, trip, points);
    }
    w << "</gpx>\n";
}

void WriteJournal(const Journal& journal, ExportFormat format, std::ostream& out, const DateRange& range,
                  std::string_view creator)
{
    // Only GPX takes the creator; the other formats ignore it.
    switch (format) {
    case ExportFormat::Csv: WriteJournalCsv(journal, out, range); return;
    case ExportFormat::Gpx: WriteJournalGpx(journal, out, range, creator); return;
    case ExportFormat::GeoJson: WriteJournalGeoJson(journal, out, range); return;
    case ExportFormat::Kml: WriteJournalKml(journal, out, range); return;
    }
}

Outcome RunExport(const OperationContext& ctx, const ExportOptions& options, std::ostream& out)
{
    TripLogRead read;
    const TripLogExtent extent = options.limits.wholeMemory ? TripLogExtent::WholeArea : TripLogExtent::StoredRecords;
    const Outcome outcome = ReadTripLogFromUnit(ctx, extent, read);
    // An empty log is a journal without trips: its file is written all the
    // same, so whatever reads it finds a valid one.
    if (outcome.reason == Reason::NoData)
        read.records.clear();
    else if (!outcome.completed())
        return outcome;
    // Everything needed is read; the unit is free while the file is written.
    ctx.device.Disconnect();

    // The checks begin: the limits as they stand now.
    const Journal journal = BuildJournal(std::move(read.records), WithLimitsNow(options.limits), ctx.clock);
    WriteJournal(journal, options.format, out, options.range, options.creator);
    // The flush comes before the test because a stream may hold bytes back, and a full disk would
    // then show only later. Stream errors stick, so this one test also covers the earlier writes.
    out.flush();
    if (!out)
        return ctx.Stop(Reason::OutputNotWritten, Msg::JournalNotWrittenOut);
    // A range without trips is no failure: the output is complete, the user is told, and the
    // outcome is still Done.
    if (!AnyTripIn(journal, options.range))
        ctx.ui.AddLine(NoTripsText(ctx.catalogue, ctx.locale, options.range));
    ctx.Log(Msg::Done);
    return Outcome::Done();
}

}  // namespace lumvik
