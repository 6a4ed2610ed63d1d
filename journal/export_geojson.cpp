/*
 * Writes the journal as one GeoJSON object in a single pass over the trips, one feature for each
 * trip in the range. CollectTrackPoints refills a shared vector for each trip, WriteGeometry picks
 * the shape from its size, and WriteProperties walks the export's field table. A track point holds
 * only its time and a record index, so positions are looked up in the same journal.
 */
#include "journal/export_geojson.h"

#include <vector>

#include "journal/export_text.h"
#include "journal/trip_fields.h"

namespace lumvik {

namespace {

// GeoJSON puts longitude first; swapped, the numbers would still parse but name another place.
void WritePosition(ExportWriter& w, const TripRecord& r)
{
    w << '[';
    WriteDegrees(w, r.longitude());
    w << ',';
    WriteDegrees(w, r.latitude());
    w << ']';
}

void WriteGeometry(ExportWriter& w, const Journal& journal, const std::vector<TrackPoint>& points)
{
    if (points.empty()) {
        w << "null";
        return;
    }
    // A LineString must have at least two positions.
    if (points.size() == 1) {
        w << "{\"type\":\"Point\",\"coordinates\":";
        WritePosition(w, journal.records[points.front().record]);
        w << '}';
        return;
    }
    w << "{\"type\":\"LineString\",\"coordinates\":[";
    bool first = true;
    for (const TrackPoint& p : points) {
        if (!first)
            w << ',';
        first = false;
        WritePosition(w, journal.records[p.record]);
    }
    w << "]}";
}

// The trip's fields as properties: null when a value is not there, times
// and the check's phrase as text. The phrases are plain ASCII words and the
// times digits and signs: nothing to escape.
void WriteProperties(ExportWriter& w, const JournalTrip& trip)
{
    // The first field is preceded by the opening brace and the later ones by a comma, so the loop
    // itself opens the object.
    char separator = '{';
    for (const TripFieldInfo& field : TripFieldsIn(TripFieldUse::Export)) {
        w << separator << '"' << field.id << "\":";
        separator = ',';
        if (!field.present(trip)) {
            w << "null";
        } else if (field.kind == TripFieldKind::Number) {
            field.write(w, trip);
        } else {
            w << '"';
            field.write(w, trip);
            w << '"';
        }
    }
    w << '}';
}

}  // namespace

void WriteJournalGeoJson(const Journal& journal, std::ostream& out, const DateRange& range)
{
    ExportWriter w(out);
    w << "{\"type\":\"FeatureCollection\",\"features\":[";
    std::vector<TrackPoint> points;
    bool first = true;
    for (std::size_t k = 0; k < journal.TripCount(); ++k) {
        const JournalTrip trip = journal.Trip(k);
        if (!range.Contains(trip.startTime))
            continue;
        CollectTrackPoints(journal, trip, points);
        // The comma depends on what has been written, not on k, since the range may skip the first
        // trips. With no trip at all the array is empty and still valid.
        w << (first ? "\n" : ",\n") << "{\"type\":\"Feature\",\"geometry\":";
        first = false;
        WriteGeometry(w, journal, points);
        w << ",\"properties\":";
        WriteProperties(w, trip);
        w << '}';
    }
    w << "\n]}\n";
}

}  // namespace lumvik
