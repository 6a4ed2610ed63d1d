/*
 * Writes a journal as one GeoJSON FeatureCollection, with a feature for each trip whose start time
 * the range contains. The geometry comes from the trip's track points and the properties from its
 * figures and check result. The JSON is put together as plain text, so the separators are kept
 * right by hand: lists use a `first` flag, and properties bring their own leading comma.
 */
#include "triplog/export_geojson.h"

#include <vector>

#include "triplog/export_text.h"
#include "triplog/repair.h"

namespace lumvik {

namespace {

// Longitude goes first, as GeoJSON requires, the reverse of the order in the CSV columns.
void WritePosition(ExportWriter& w, const TripRecord& r)
{
    w << '[';
    WriteDegrees(w, r.longitude());
    w << ',';
    WriteDegrees(w, r.latitude());
    w << ']';
}

// The number of usable points picks the geometry, since a LineString needs at least two positions:
// none gives null, one gives a Point.
void WriteGeometry(ExportWriter& w, const Journal& journal, const std::vector<TrackPoint>& points)
{
    if (points.empty()) {
        w << "null";
        return;
    }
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

// `"name":` and the value, or null when there is none.
template <class T, class F>
void WriteProperty(ExportWriter& w, std::string_view name, const std::optional<T>& value, F write)
{
    // The comma leads, so a member must already stand before this one; WriteProperties opens the
    // object with "trip" for that reason.
    w << ",\"" << name << "\":";
    if (value)
        write(*value);
    else
        w << "null";
}

void WriteProperties(ExportWriter& w, const JournalTrip& trip)
{
    // WriteIsoLocal adds no quotes, so they are put here, around a present time only; an absent
    // one stays a bare null.
    const auto time = [&w](const JournalTime& t) {
        w << '"';
        WriteIsoLocal(w, t);
        w << '"';
    };
    const auto degrees = [&w](float v) { WriteDegrees(w, v); };
    const auto km = [&w](double v) { WriteFixed(w, v, 2); };
    w << "{\"trip\":";
    WriteInteger(w, static_cast<int64_t>(trip.number));
    WriteProperty(w, "start", trip.startTime, time);
    WriteProperty(w, "end", trip.endTime, time);
    WriteProperty(w, "start_lat", trip.startLatitude, degrees);
    WriteProperty(w, "start_lon", trip.startLongitude, degrees);
    WriteProperty(w, "end_lat", trip.endLatitude, degrees);
    WriteProperty(w, "end_lon", trip.endLongitude, degrees);
    WriteProperty(w, "distance_km", trip.distanceKm, km);
    WriteProperty(w, "straight_km", trip.straightKm, km);
    WriteProperty(w, "duration", trip.durationSeconds, [&w](int64_t v) { WriteInteger(w, v); });
    WriteProperty(w, "avg_kmh", trip.averageKmh, [&w](double v) { WriteFixed(w, v, 1); });
    // The check's phrases are plain ASCII words: nothing to escape.
    w << ",\"check\":\"" << (trip.failure ? CheckFindingName(*trip.failure) : "ok") << "\"}";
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
        // `first` changes only when a feature is written, so trips skipped by the range leave no
        // stray comma, and no trips at all still gives a valid empty array.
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
