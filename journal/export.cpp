#include "journal/export.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "journal/export_text.h"
#include "journal/no_trips_text.h"
#include "journal/trip_fields.h"
#include "triplog/unit_read.h"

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
    w << '"';
    for (const char c : value) {
        if (c == '"')
            w << '"';
        w << c;
    }
    w << '"';
}

// One field per trip field, empty when the trip has no value for it.
void WriteCsvRow(ExportWriter& w, const JournalTrip& trip)
{
    bool first = true;
    for (const TripFieldInfo& field : TripFieldsIn(TripFieldUse::Export)) {
        if (!first)
            w << ',';
        first = false;
        if (field.kind == TripFieldKind::Phrase)
            WriteCsvText(w, TripCheckText(trip));
        else if (field.present(trip))
            field.write(w, trip);
    }
    w << "\r\n";
}

void WriteWaypoint(ExportWriter& w, const TripRecord& point, std::size_t trip, std::string_view which)
{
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

void WriteTrack(ExportWriter& w, const Journal& journal, const JournalTrip& trip, std::vector<TrackPoint>& points)
{
    CollectTrackPoints(journal, trip, points);
    w << "  <trk><name>Trip ";
    WriteInteger(w, static_cast<int64_t>(trip.number));
    w << "</name><trkseg>\n";
    for (const TrackPoint& p : points) {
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

}  // namespace

void WriteJournalCsv(const Journal& journal, std::ostream& out, const DateRange& range)
{
    ExportWriter w(out);
    bool first = true;
    for (const TripFieldInfo& field : TripFieldsIn(TripFieldUse::Export)) {
        w << (first ? "" : ",") << field.id;
        first = false;
    }
    w << "\r\n";
    for (std::size_t k = 0; k < journal.TripCount(); ++k) {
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
        WriteWaypoint(w, journal.records[trip.first], trip.number, "start");
        if (trip.end)
            WriteWaypoint(w, journal.records[*trip.end], trip.number, "end");
    }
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
    ExportFormatInfoOf(format).write(journal, out, range, creator);
}

Outcome RunExport(const OperationContext& ctx, const ExportOptions& options, std::ostream& out)
{
    UnitRead read;
    const Outcome outcome = ReadUnit(ctx, {ExtentFor(options.limits.wholeMemory), UnitIdQuery::Skip, AfterRead::Disconnect, &options.limits.keepRead}, read);
    // An empty log is a journal without trips: its file is written all the
    // same, so whatever reads it finds a valid one. Read or not, the unit is
    // free while the file is written.
    if (outcome.reason == Reason::NoData)
        read.records.clear();
    else if (!outcome.completed())
        return outcome;

    // The checks begin: the limits as they stand now.
    const Journal journal = BuildJournal(std::move(read.records), WithLimitsNow(options.limits), ctx.clock);
    WriteJournal(journal, options.format, out, options.range, options.creator);
    out.flush();
    if (!out)
        return ctx.Stop(Reason::OutputNotWritten, Msg::JournalNotWrittenOut);
    if (!AnyTripIn(journal, options.range))
        ctx.ui.AddLine(NoTripsText(ctx.catalogue, ctx.locale, options.range));
    ctx.Log(Msg::Done);
    return Outcome::Done();
}

}  // namespace lumvik
