#include "triplog/export.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "triplog/record_time.h"
#include "triplog/triplog_read.h"

namespace lumvik {

namespace {

// Every number is written by std::to_chars: a dot and no grouping, whatever
// the locale of the process or of the stream.

std::string Integer(int64_t value)
{
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string Fixed(double value, int decimals)
{
    char text[400];  // room for any double in fixed notation
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    std::string s(text, end);
    // A value that rounds to zero has no sign.
    if (s.starts_with('-') && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

// Degrees with 6 decimals, from the shortest decimal that reads back as the
// stored single float: 59.005f is "59.005000", not the float's exact
// 59.0050010681.
std::string Degrees(float value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    double shortest = 0.0;
    std::from_chars(text, end, shortest);
    return Fixed(shortest, 6);
}

DateTimeParts PartsOf(int64_t seconds)
{
    return DecodeDateTime(kUnixEpochDayCount + static_cast<double>(seconds) / kSecondsPerDay);
}

// `digits` decimal digits of a value that has no more, zero-padded.
void AppendDigits(std::string& out, int value, int digits)
{
    char text[12];
    for (int k = digits - 1; k >= 0; --k, value /= 10)
        text[k] = static_cast<char>('0' + value % 10);
    out.append(text, static_cast<std::size_t>(digits));
}

// 2024-03-05T08:10:00; a year outside 0…9999 cannot come from a record.
std::string IsoDateTime(const DateTimeParts& p)
{
    std::string text;
    text.reserve(25);
    AppendDigits(text, p.year, 4);
    text += '-';
    AppendDigits(text, p.month, 2);
    text += '-';
    AppendDigits(text, p.day, 2);
    text += 'T';
    AppendDigits(text, p.hour, 2);
    text += ':';
    AppendDigits(text, p.minute, 2);
    text += ':';
    AppendDigits(text, p.second, 2);
    return text;
}

// Local time with its UTC offset: 2024-03-05T08:10:00+01:00.
std::string IsoLocal(const JournalTime& t)
{
    const int offset = t.offsetSeconds;
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    std::string text = IsoDateTime(PartsOf(t.utcSeconds + offset));
    text += offset < 0 ? '-' : '+';
    AppendDigits(text, minutes / 60 % 100, 2);
    text += ':';
    AppendDigits(text, minutes % 60, 2);
    return text;
}

std::string IsoUtc(int64_t utcSeconds)
{
    return IsoDateTime(PartsOf(utcSeconds)) + 'Z';
}

// An RFC 4180 field: quoted when it holds a comma, a quote or a line break,
// with its quotes doubled.
void AppendCsvField(std::string& out, std::string_view value)
{
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += value;
        return;
    }
    out += '"';
    for (const char c : value) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

template <class T, class F>
std::string Optional(const std::optional<T>& value, F format)
{
    return value ? format(*value) : std::string();
}

// One row, written in one piece.
void WriteCsvRow(std::ostream& out, std::initializer_list<std::string_view> fields)
{
    std::string row;
    row.reserve(256);
    for (const std::string_view field : fields) {
        if (!row.empty())
            row += ',';
        AppendCsvField(row, field);
    }
    row += "\r\n";
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
}

void WriteWaypoint(std::ostream& out, const TripRecord& point, std::size_t trip, std::string_view which)
{
    if (!IsValidPosition(point.latitude(), point.longitude()))
        return;
    out << "  <wpt lat=\"" << Degrees(point.latitude()) << "\" lon=\"" << Degrees(point.longitude()) << "\">";
    if (const std::optional<int64_t> t = PointUtcSeconds(point))
        out << "<time>" << IsoUtc(*t) << "</time>";
    out << "<name>Trip " << Integer(static_cast<int64_t>(trip)) << ' ' << which << "</name></wpt>\n";
}

void WriteTrack(std::ostream& out, const Journal& journal, const JournalTrip& trip)
{
    // The trip's placed and dated points, in time order (points of one time
    // in log order).
    std::vector<std::pair<int64_t, std::size_t>> points;
    for (std::size_t i = trip.first; i < trip.first + trip.count; ++i) {
        const TripRecord& r = journal.records[i];
        const std::optional<int64_t> t = PointUtcSeconds(r);
        if (t && IsValidPosition(r.latitude(), r.longitude()))
            points.emplace_back(*t, i);
    }
    std::stable_sort(points.begin(), points.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    // The track is written in one piece.
    std::string text = "  <trk><name>Trip " + Integer(static_cast<int64_t>(trip.number)) + "</name><trkseg>\n";
    for (const auto& [seconds, i] : points) {
        const TripRecord& r = journal.records[i];
        text += "    <trkpt lat=\"";
        text += Degrees(r.latitude());
        text += "\" lon=\"";
        text += Degrees(r.longitude());
        text += "\"><time>";
        text += IsoUtc(seconds);
        text += "</time></trkpt>\n";
    }
    text += "  </trkseg></trk>\n";
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

void WriteJournalCsv(const Journal& journal, std::ostream& out)
{
    WriteCsvRow(out, {"trip", "start", "end", "start_lat", "start_lon", "end_lat", "end_lon", "distance_km",
                      "straight_km", "duration", "avg_kmh", "check"});
    const auto degrees = [](float v) { return Degrees(v); };
    const auto twoDecimals = [](double v) { return Fixed(v, 2); };
    for (std::size_t k = 0; k < journal.TripCount(); ++k) {
        const JournalTrip trip = journal.Trip(k);
        WriteCsvRow(out, {Integer(static_cast<int64_t>(trip.number)), Optional(trip.startTime, IsoLocal),
                          Optional(trip.endTime, IsoLocal), Optional(trip.startLatitude, degrees),
                          Optional(trip.startLongitude, degrees), Optional(trip.endLatitude, degrees),
                          Optional(trip.endLongitude, degrees), Optional(trip.distanceKm, twoDecimals),
                          Optional(trip.straightKm, twoDecimals), Optional(trip.durationSeconds, Integer),
                          Optional(trip.averageKmh, [](double v) { return Fixed(v, 1); }),
                          trip.failure ? CheckFindingName(*trip.failure) : "ok"});
    }
}

void WriteJournalGpx(const Journal& journal, std::ostream& out, const std::string& creator)
{
    // The schema wants every waypoint before the first track.
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\""
        << creator << "\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    for (std::size_t k = 0; k < journal.TripCount(); ++k) {
        const JournalTrip trip = journal.Trip(k);
        WriteWaypoint(out, journal.records[trip.first], trip.number, "start");
        if (trip.end)
            WriteWaypoint(out, journal.records[*trip.end], trip.number, "end");
    }
    for (std::size_t k = 0; k < journal.TripCount(); ++k)
        WriteTrack(out, journal, journal.Trip(k));
    out << "</gpx>\n";
}

OperationResult RunExport(const OperationContext& ctx, const ExportOptions& options, std::ostream& out)
{
    std::optional<TripLogRead> log = ReadTripLogFromUnit(ctx, options.limits.wholeMemory);
    if (!log)
        return OperationResult::Stopped;
    // Everything needed is read; the unit is free while the file is written.
    ctx.device.Disconnect();

    // The checks begin: the limits as they stand now.
    const Journal journal = BuildJournal(std::move(log->records), WithLimitsNow(options.limits), ctx.clock);
    if (options.format == ExportFormat::Gpx)
        WriteJournalGpx(journal, out, options.creator);
    else
        WriteJournalCsv(journal, out);
    out.flush();
    if (!out)
        return ctx.Stop("EXPORT_WRITE_FAILED");
    ctx.Log("IDS_32");
    return OperationResult::Completed;
}

}  // namespace lumvik
