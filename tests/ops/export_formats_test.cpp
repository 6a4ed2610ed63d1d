// The journal's formats apart from the unit: GPX, GeoJSON and KML read back
// by gpsbabel with the points the CSV names, GeoJSON's structure, the date
// range at its edges and in another zone, the whole-memory order, and the
// texts of degrees and figures and the time zone cache against their slow
// originals.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ops/ops_support.h"
#include "journal/export.h"
#include "journal/export_text.h"
#include "triplog/local_zone.h"

namespace lumvik::ops_test {
namespace {

constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
// Adelaide: half-hour offsets, summer time in the southern summer.
constexpr const char* kAdelaide = "ACST-9:30ACDT,M10.1.0,M4.1.0/3";
const Clock kNow = FixedClock(EncodeDateTime(2026, 1, 1));

std::string Written(const Journal& journal, ExportFormat format, const DateRange& range = {})
{
    std::ostringstream out;
    WriteJournal(journal, format, out, range);
    return out.str();
}

// The CSV's rows as fields, without the header.
std::vector<std::vector<std::string>> CsvRows(const std::string& csv)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields;
        std::stringstream fieldsIn(line);
        for (std::string f; std::getline(fieldsIn, f, ',');)
            fields.push_back(f);
        if (line.back() == ',')
            fields.emplace_back();
        rows.push_back(fields);
    }
    return rows;
}

// Two trips: the first with a special point and a point without a fix
// (no track point), the second across midnight in the southern hemisphere;
// five track points in all.
std::vector<TripRecord> TwoTrips()
{
    const Time day{2024, 3, 5, 0, 0, 0};
    return {Point(kStart, 59.0f, 18.0f, 0, day.Plus(8 * 3600)),
            Point(kSpecial, 59.01f, 18.0f, 1500, day.Plus(8 * 3600 + 300)),
            Point(kEnd, 0.3f, 0.2f, 2000, day.Plus(8 * 3600 + 360)),
            Point(kEnd, 59.03f, 18.0f, 4500, day.Plus(8 * 3600 + 900)),
            Point(kStart, -33.5f, -70.25f, 0, day.Plus(23 * 3600 + 3000)),
            AsCurrentPoint(Point(kEnd, -33.25f, -70.125f, 30000, day.Plus(24 * 3600 + 1200)))};
}

struct ReaderCase {
    const char* name;
    ExportFormat format;
    const char* reader;  // gpsbabel's input format
    const char* kind;    // what its lines come out as: -t tracks, -r routes
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class ReadBackByGpsbabel : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReadBackByGpsbabel, HasEveryTrackPointAndTheCsvsFirstAndLastPositions)
{
    if (!Shell("command -v gpsbabel >/dev/null 2>&1"))
        GTEST_SKIP() << "gpsbabel is not installed";
    const ReaderCase& c = GetParam();
    EnvGuard zone("TZ", kCentralEurope);
    const Journal journal = BuildJournal(TwoTrips(), {}, kNow);
    const auto rows = CsvRows(Written(journal, ExportFormat::Csv));
    ASSERT_EQ(rows.size(), 2u);

    const std::string dir = ::testing::TempDir() + "lumvik-formats-" + std::to_string(getpid()) + "-" + c.name;
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/journal." + c.reader;
    std::ofstream(file) << Written(journal, c.format);
    ASSERT_TRUE(Shell(std::string("TZ=UTC gpsbabel ") + c.kind + " -i " + c.reader + " -f '" + file +
                      "' -o unicsv -F '" + dir + "/points.csv'"));
    const std::vector<std::string> lines = FileLines(dir + "/points.csv");
    std::filesystem::remove_all(dir);

    ASSERT_EQ(lines.size(), 1u + 5u) << ::testing::PrintToString(lines);
    // unicsv: No,Latitude,Longitude[,...]
    const auto position = [](const std::string& line) {
        std::stringstream in(line);
        std::string no, lat, lon;
        std::getline(in, no, ',');
        std::getline(in, lat, ',');
        std::getline(in, lon, ',');
        return lat + " " + lon;
    };
    EXPECT_EQ(position(lines[1]), rows.front()[3] + " " + rows.front()[4]);
    EXPECT_EQ(position(lines.back()), rows.back()[5] + " " + rows.back()[6]);
}

INSTANTIATE_TEST_SUITE_P(Formats, ReadBackByGpsbabel,
                         ::testing::Values(ReaderCase{"gpx", ExportFormat::Gpx, "gpx", "-t"},
                                           // gpsbabel takes a GeoJSON LineString for a route
                                           ReaderCase{"geojson", ExportFormat::GeoJson, "geojson", "-r"},
                                           ReaderCase{"kml", ExportFormat::Kml, "kml", "-t"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GeoJson, IsAFeatureCollectionOfTheTripsWithTheCsvsColumns)
{
    EnvGuard zone("TZ", kCentralEurope);
    std::vector<TripRecord> log = TwoTrips();
    // A third trip of a single point, without an end.
    log.push_back(Point(kStart, 60.0f, 19.0f, 0, Time{2024, 3, 7, 10, 0, 0}));
    const Journal journal = BuildJournal(log, {}, kNow);
    const std::string text = Written(journal, ExportFormat::GeoJson);

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << text;
    const QJsonObject root = document.object();
    EXPECT_EQ(root.value("type").toString(), "FeatureCollection");
    const QJsonArray features = root.value("features").toArray();
    ASSERT_EQ(features.size(), 3);

    const QJsonObject first = features[0].toObject();
    EXPECT_EQ(first.value("type").toString(), "Feature");
    const QJsonObject line = first.value("geometry").toObject();
    EXPECT_EQ(line.value("type").toString(), "LineString");
    const QJsonArray coordinates = line.value("coordinates").toArray();
    ASSERT_EQ(coordinates.size(), 3);  // the point without a fix is left out
    EXPECT_EQ(coordinates[0].toArray(), (QJsonArray{18.0, 59.0}));  // longitude first
    EXPECT_EQ(coordinates[2].toArray(), (QJsonArray{18.0, 59.03}));

    const QJsonObject properties = first.value("properties").toObject();
    EXPECT_EQ(properties.keys(),
              (QStringList{"avg_kmh", "check", "distance_km", "duration", "end", "end_lat", "end_lon", "start",
                           "start_lat", "start_lon", "straight_km", "trip"}));
    EXPECT_EQ(properties.value("trip").toInt(), 1);
    EXPECT_EQ(properties.value("start").toString(), "2024-03-05T09:00:00+01:00");
    EXPECT_EQ(properties.value("duration").toInt(), 900);
    EXPECT_EQ(properties.value("distance_km").toDouble(), 4.5);
    EXPECT_EQ(properties.value("check").toString(), "invalid position");  // the point without a fix

    // A single point is a Point; a value not there is null.
    const QJsonObject lone = features[2].toObject();
    EXPECT_EQ(lone.value("geometry").toObject().value("type").toString(), "Point");
    EXPECT_TRUE(lone.value("properties").toObject().value("end").isNull());
    EXPECT_TRUE(lone.value("properties").toObject().value("avg_kmh").isNull());
    EXPECT_EQ(lone.value("properties").toObject().value("check").toString(), "no end point");

    // Coordinates have at most 6 decimals.
    EXPECT_FALSE(std::regex_search(text, std::regex("\\[-?[0-9]+\\.[0-9]{7}")));
}

TEST(Kml, HasATripPlacemarkNamedByItsStartAndTheEndPointsInAFolder)
{
    EnvGuard zone("TZ", kCentralEurope);
    const std::string kml = Written(BuildJournal(TwoTrips(), {}, kNow), ExportFormat::Kml);
    EXPECT_NE(kml.find("<kml xmlns=\"http://www.opengis.net/kml/2.2\">"), std::string::npos);
    EXPECT_NE(kml.find("<Folder><name>Start and end points</name>\n"
                       "  <Placemark><name>Trip 1 start</name><TimeStamp><when>2024-03-05T08:00:00Z</when>"
                       "</TimeStamp><Point><coordinates>18.000000,59.000000</coordinates></Point></Placemark>\n"),
              std::string::npos)
        << kml;
    EXPECT_NE(kml.find("<Placemark><name>2024-03-05T09:00:00+01:00</name><description>end: "
                       "2024-03-05T09:15:00+01:00; start_lat: 59.000000; start_lon: 18.000000; end_lat: 59.030000; "
                       "end_lon: 18.000000; distance_km: 4.50; straight_km: 3.34; duration: 900; avg_kmh: 18.0; "
                       "check: invalid position</description><TimeSpan><begin>2024-03-05T08:00:00Z</begin>"
                       "<end>2024-03-05T08:15:00Z</end></TimeSpan><LineString><coordinates>18.000000,59.000000 "
                       "18.000000,59.010000 18.000000,59.030000</coordinates></LineString></Placemark>"),
              std::string::npos)
        << kml;
}

// Trip numbers of the CSV rows written for a range.
std::vector<std::string> TripsIn(const Journal& journal, const DateRange& range)
{
    std::vector<std::string> trips;
    for (const auto& row : CsvRows(Written(journal, ExportFormat::Csv, range)))
        trips.push_back(row.front());
    return trips;
}

TEST(DateRange, TakesTheTripsThatStartOnItsLocalDatesBothIncluded)
{
    // Local (CET) starts: 4 March 23:59, 5 March 00:00, 6 March 23:59,
    // 7 March 00:00; each trip ten minutes long.
    const auto trip = [](Time utc) {
        return std::vector<TripRecord>{Point(kStart, 59.0f, 18.0f, 0, utc),
                                       Point(kEnd, 59.01f, 18.0f, 3000, utc.Plus(600))};
    };
    std::vector<TripRecord> log;
    for (const Time utc : {Time{2024, 3, 4, 22, 59, 0}, Time{2024, 3, 4, 23, 0, 0}, Time{2024, 3, 6, 22, 59, 0},
                           Time{2024, 3, 6, 23, 0, 0}})
        for (const TripRecord& r : trip(utc))
            log.push_back(r);
    const LocalDay march5 = *ParseLocalDay("2024-03-05");
    const LocalDay march6 = *ParseLocalDay("2024-03-06");

    EnvGuard zone("TZ", kCentralEurope);
    const Journal journal = BuildJournal(log, {}, kNow);
    EXPECT_EQ(TripsIn(journal, {march5, march6}), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(TripsIn(journal, {march5, march5}), (std::vector<std::string>{"2"}));
    EXPECT_EQ(TripsIn(journal, {march6, std::nullopt}), (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(TripsIn(journal, {std::nullopt, std::nullopt}), (std::vector<std::string>{"1", "2", "3", "4"}));

    // In Adelaide (UTC+10:30 in March) every start is a day later.
    zone.Set("TZ", kAdelaide);
    const Journal south = BuildJournal(log, {}, kNow);
    EXPECT_EQ(TripsIn(south, {march5, march6}), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(TripsIn(south, {*ParseLocalDay("2024-03-07"), std::nullopt}), (std::vector<std::string>{"3", "4"}));
}

TEST(WholeMemory, SortsTheAreaByTimeAndLeavesTheUndatedOut)
{
    // An area that wrapped: the newer trip first, then an older one, an
    // erased slot between them.
    const Time t{2024, 3, 5, 8, 0, 0};
    const std::vector<TripRecord> area{Point(kStart, 59.0f, 18.0f, 0, t.Plus(86400)),
                                       Point(kEnd, 59.01f, 18.0f, 3000, t.Plus(86400 + 600)), Erased(),
                                       Point(kStart, 58.0f, 17.0f, 0, t),
                                       Point(kEnd, 58.01f, 17.0f, 3000, t.Plus(600))};
    RepairOptions whole;
    whole.wholeMemory = true;
    EnvGuard zone("TZ", "UTC0");
    const auto rows = CsvRows(Written(BuildJournal(area, whole, kNow), ExportFormat::Csv));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][1], "2024-03-05T08:00:00+00:00");
    EXPECT_EQ(rows[0][3], "58.000000");
    EXPECT_EQ(rows[1][1], "2024-03-06T08:00:00+00:00");
}

// Degrees as the export first wrote them: the float's shortest decimal,
// read as a double and written with 6 decimals.
std::string SlowDegrees(float value)
{
    char text[64];
    char* end = std::to_chars(text, text + sizeof text, value).ptr;
    double shortest = 0;
    std::from_chars(text, end, shortest);
    end = std::to_chars(text, text + sizeof text, shortest, std::chars_format::fixed, 6).ptr;
    std::string s(text, end);
    if (s.starts_with('-') && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

std::string FastDegrees(float value)
{
    std::ostringstream out;
    {
        ExportWriter w(out);
        WriteDegrees(w, value);
    }
    return out.str();
}

TEST(ExportText, DegreesAreTheShortestDecimalRoundedToSixPlaces)
{
    for (const float v : {59.85f, 59.005f, -0.0000001f, -0.0000004f, 0.0000005f, 9.9999996f, -9.9999996f,
                          99.9999999f, 179.9999995f, -180.0f, 90.0f, 1.0f, 0.0f, 12.3456785f, 0.12345650f,
                          1.0e-7f})
        EXPECT_EQ(FastDegrees(v), SlowDegrees(v)) << v;
    std::mt19937 random(21);
    std::uniform_real_distribution<float> degrees(-180.0f, 180.0f);
    for (int k = 0; k < 200000; ++k) {
        const float v = degrees(random);
        ASSERT_EQ(FastDegrees(v), SlowDegrees(v)) << v;
    }
}

// Fixed notation as printf rounds it (exact ties to an even digit), without
// the sign of a zero.
std::string SlowFixed(double value, int decimals)
{
    char text[400];
    char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    std::string s(text, end);
    if (s.starts_with('-') && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

std::string FastFixed(double value, int decimals)
{
    std::ostringstream out;
    {
        ExportWriter w(out);
        WriteFixed(w, value, decimals);
    }
    return out.str();
}

TEST(ExportText, FiguresAreTheDoubleRoundedAsPrintfRoundsIt)
{
    // Exact ties both ways, values just off a tie, a rounding that carries
    // into a new digit, negative zeros, the extremes, and what is no number.
    for (const double v : {0.125, 0.375, 2.5, 3.5, -0.125, 0.005, 1.005, 2.675, 9.995, 99.95, 0.0, -0.0, -0.004,
                           -0.05, 1e-300, 4.9e-324, 1e15 + 0.5, 9007199254740993.0, 1e300, -1e300,
                           std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        for (const int decimals : {0, 1, 2, 6})
            EXPECT_EQ(FastFixed(v, decimals), SlowFixed(v, decimals)) << v << " " << decimals;
    // Trip meters (floats in metres) as kilometres, and speeds.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> metres(0.0f, 2.0e6f);
    std::uniform_real_distribution<double> kmh(-10.0, 400.0);
    for (int k = 0; k < 100000; ++k) {
        const double km = double{metres(random)} / 1000.0;
        ASSERT_EQ(FastFixed(km, 2), SlowFixed(km, 2)) << km;
        const double speed = kmh(random);
        ASSERT_EQ(FastFixed(speed, 1), SlowFixed(speed, 1)) << speed;
    }
}

TEST(LocalZoneCache, GivesTheZonesOffsetAroundEveryTransition)
{
    for (const char* tz : {kCentralEurope, kAdelaide, "UTC0"}) {
        EnvGuard zone("TZ", tz);
        LocalZone cache;
        // Every quarter hour of two years and the second before it (zones
        // change on such marks), in time order; then in steps that jump back
        // and forth by a week-counter rollover.
        const int64_t from = 1704067200;  // 2024-01-01 00:00 UTC
        for (int64_t t = from; t < from + 2 * 366 * 86400; t += 900) {
            ASSERT_EQ(cache.OffsetAt(t - 1), LocalOffsetAt(t - 1)) << tz << " " << t - 1;
            ASSERT_EQ(cache.OffsetAt(t), LocalOffsetAt(t)) << tz << " " << t;
        }
        for (int64_t t = from; t < from + 366 * 86400; t += 7 * 60) {
            const int64_t back = t - int64_t{kRolloverDays} * 86400;
            ASSERT_EQ(cache.OffsetAt(back), LocalOffsetAt(back)) << tz << " " << back;
            ASSERT_EQ(cache.OffsetAt(t), LocalOffsetAt(t)) << tz << " " << t;
        }
    }
}

}  // namespace
}  // namespace lumvik::ops_test
