/*
 * Writes the journal as KML in two passes over the trips, since the folder of start and end points
 * must be closed before the trips' own placemarks follow it. The first pass needs only each trip's
 * outline; the second takes the full trip, whose figures go into the description, and collects its
 * track points for the geometry. Both apply the same range test, so a trip is in both parts or in
 * neither.
 */
#include "journal/export_kml.h"

#include <vector>

#include "journal/export_text.h"
#include "journal/trip_fields.h"

namespace lumvik {

namespace {

// Longitude first, as KML has it, and no space after the comma: a space separates one position
// from the next.
void WriteCoordinates(ExportWriter& w, const TripRecord& r)
{
    WriteDegrees(w, r.longitude());
    w << ',';
    WriteDegrees(w, r.latitude());
}

// A point without a valid position is left out altogether; one without a valid time only loses its
// TimeStamp.
void WritePointPlacemark(ExportWriter& w, const TripRecord& point, std::size_t trip, std::string_view which)
{
    if (!IsValidPosition(point.latitude(), point.longitude()))
        return;
    w << "  <Placemark><name>Trip ";
    WriteInteger(w, static_cast<int64_t>(trip));
    w << ' ' << which << "</name>";
    if (const std::optional<int64_t> t = PointUtcSeconds(point)) {
        w << "<TimeStamp><when>";
        WriteIsoUtc(w, *t);
        w << "</when></TimeStamp>";
    }
    w << "<Point><coordinates>";
    WriteCoordinates(w, point);
    w << "</coordinates></Point></Placemark>\n";
}

// The trip's fields as "id: value; " pieces, but for the number and the
// start (the placemark's name says them); a value not there is left out.
// The check ends it. Its phrases are plain ASCII words: nothing to escape.
void WriteDescription(ExportWriter& w, const JournalTrip& trip)
{
    w << "<description>";
    for (const TripFieldInfo& field : TripFieldsIn(TripFieldUse::Export)) {
        if (field.field == TripField::Number || field.field == TripField::Start || !field.present(trip))
            continue;
        w << field.id << ": ";
        field.write(w, trip);
        // The separator depends on the field, not on its place: one listed after the check would
        // run straight on from its phrase.
        if (field.field != TripField::Check)
            w << "; ";
    }
    w << "</description>";
}

// `points` must come from the same journal, as each holds an index into its records. The name
// gives the start in local time, the TimeSpan in UTC: 08:10:00+01:00 in the name is 07:10:00Z in
// <begin>.
void WriteTripPlacemark(ExportWriter& w, const Journal& journal, const JournalTrip& trip,
                        const std::vector<TrackPoint>& points)
{
    w << "  <Placemark><name>";
    if (trip.startTime) {
        WriteIsoLocal(w, *trip.startTime);
    } else {
        w << "Trip ";
        WriteInteger(w, static_cast<int64_t>(trip.number));
    }
    w << "</name>";
    WriteDescription(w, trip);
    // Either end may be missing, which leaves the span open on that side; with neither, no empty
    // TimeSpan is written.
    if (trip.startTime || trip.endTime) {
        w << "<TimeSpan>";
        if (trip.startTime) {
            w << "<begin>";
            WriteIsoUtc(w, trip.startTime->utcSeconds);
            w << "</begin>";
        }
        if (trip.endTime) {
            w << "<end>";
            WriteIsoUtc(w, trip.endTime->utcSeconds);
            w << "</end>";
        }
        w << "</TimeSpan>";
    }
    // A LineString needs two positions or more. Without points the placemark has no geometry but
    // keeps its name and description.
    if (points.size() == 1) {
        w << "<Point><coordinates>";
        WriteCoordinates(w, journal.records[points.front().record]);
        w << "</coordinates></Point>";
    } else if (points.size() > 1) {
        w << "<LineString><coordinates>";
        bool first = true;
        for (const TrackPoint& p : points) {
            if (!first)
                w << ' ';
            first = false;
            WriteCoordinates(w, journal.records[p.record]);
        }
        w << "</coordinates></LineString>";
    }
    w << "</Placemark>\n";
}

}  // namespace

void WriteJournalKml(const Journal& journal, std::ostream& out, const DateRange& range)
{
    ExportWriter w(out);
    w << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
         "<Document><name>Lumvik journal</name>\n"
         "<Folder><name>Start and end points</name>\n";
    for (std::size_t k = 0; k < journal.TripCount(); ++k) {
        const JournalTrip trip = journal.TripOutline(k);
        if (!range.Contains(trip.startTime))
            continue;
        WritePointPlacemark(w, journal.records[trip.first], trip.number, "start");
        // A trip without an end point gets its start placemark alone.
        if (trip.end)
            WritePointPlacemark(w, journal.records[*trip.end], trip.number, "end");
    }
    w << "</Folder>\n";
    // One vector serves all the trips; CollectTrackPoints clears it before filling it.
    std::vector<TrackPoint> points;
    for (std::size_t k = 0; k < journal.TripCount(); ++k) {
        const JournalTrip trip = journal.Trip(k);
        if (!range.Contains(trip.startTime))
            continue;
        CollectTrackPoints(journal, trip, points);
        WriteTripPlacemark(w, journal, trip, points);
    }
    w << "</Document>\n</kml>\n";
}

}  // namespace lumvik
