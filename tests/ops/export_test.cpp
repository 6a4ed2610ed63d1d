// The journal export against a virtual unit: the trips of a table of logs as
// CSV rows and GPX tracks, the GPX document's form, that a GPX reader takes
// it, and that the unit hears no write command.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ops/ops_support.h"
#include "journal/export.h"

namespace lumvik::ops_test {
namespace {

// Exports simulated logs through RunExport and checks the output text, the report lines and that
// the unit is left as it was. A table of cases pairs a unit with the CSV rows, waypoints and
// tracks expected from it; Export runs one format and ReadGpx turns the GPX text back into
// comparable strings. Further tests pin the exact GPX text, empty logs and ranges, a failing
// stream, and what gpsbabel reads. Record times are in UTC while the CSV shows local time, so
// tests that compare local times set TZ before exporting.
const QLocale kSwedish(QLocale::Swedish, QLocale::Sweden);
// Central European time with its summer time, without the time-zone files.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr float kLat = 59.0f;
constexpr float kLon = 18.0f;
const Time kDay{2024, 3, 5, 0, 0, 0};

// Gives a UTC time on or after kDay. Hours past 23 run into the next day, as At(24, 20) is 6 March
// 00:20. In the CSV, At(8) appears as 09:00+01:00.
Time At(int hour, int minute = 0, int second = 0) { return kDay.Plus(hour * 3600 + minute * 60 + second); }

// The column order that the expected rows below follow. Lines end in CRLF, the header included.
const char* const kHeader =
    "trip,start,end,start_lat,start_lon,end_lat,end_lon,distance_km,straight_km,duration,avg_kmh,check\r\n";

// A unit whose stored log is all but the last record; the last is its
// current point.
sim::UnitState UnitWithStoredLog(std::vector<TripRecord> log)
{
    // The last record has to be copied before pop_back removes it, and the log must not be empty.
    // A log of four records gives a stored count of 3 plus the current point, which ends the last
    // trip.
    const TripRecord current = AsCurrentPoint(log.back());
    log.pop_back();
    return UnitWithLog(log, static_cast<uint16_t>(log.size()), current);
}

// Two clean trips, the second in summer time and eastwards.
sim::UnitState CleanUnit()
{
    // 06:00 UTC falls in summer time and appears as 08:00+02:00, while the March trip gets +01:00.
    // One export thus has to apply two offsets.
    const Time may{2024, 5, 20, 6, 0, 0};
    // The straight distances differ by direction: 0.01 degrees north is 1.11 km, but 0.02 degrees
    // east at latitude 59 is just 1.15 km. An export that left the latitude out of the calculation
    // would give about twice that for the second trip.
    return UnitWithStoredLog({Point(kStart, kLat, kLon, 0, At(8)), Point(kEnd, kLat + 0.01f, kLon, 5000, At(8, 10)),
                              Point(kStart, kLat, kLon, 0, may), Point(kEnd, kLat, kLon + 0.02f, 2500, may.Plus(300))});
}

// Stored: a trip at 9 and the start of one at 10 that the current point
// ends; beyond the count, a trip of February left by an earlier log, then
// erased slots.
sim::UnitState UnitWithEarlierLogInTheArea()
{
    const Time feb{2024, 2, 1, 8, 0, 0};
    // The first three records are the stored log and the last two lie beyond its count. Read as a
    // stored log this gives two trips; read as whole memory it gives three, with the February trip
    // sorted first although it lies last.
    std::vector<TripRecord> area{Point(kStart, kLat, kLon, 0, At(9)), Point(kEnd, kLat + 0.01f, kLon, 5000, At(9, 10)),
                                 Point(kStart, kLat, kLon, 0, At(10)), Point(kStart, kLat, kLon, 0, feb),
                                 Point(kEnd, kLat, kLon + 0.02f, 2500, feb.Plus(300))};
    // Five erased slots after five records fill the area to the areaCount of 10 set below.
    for (int i = 0; i < 5; ++i)
        area.push_back(Erased());
    LogLayout layout;
    layout.areaCount = 10;
    // A count of 3 ends the stored log on the start at 10:00. The current point at 10:08 closes
    // that trip with 4000 m in 480 s, which is 30.0 km/h.
    return UnitWithLog(area, 3, AsCurrentPoint(Point(kEnd, kLat + 0.01f, kLon, 4000, At(10, 8))), layout);
}

// One row of the table: a unit, how to read it, and the trips expected in both formats. The unit
// is a function, so its state is built when the case runs. Rows, waypoints and tracks describe the
// same trips and must be changed together.
struct ExportCase {
    const char* name;
    std::function<sim::UnitState()> unit;
    RepairOptions limits;
    std::vector<std::string> rows;                 // after the header, without the line end
    std::vector<std::string> waypoints;            // "name lat lon time"
    std::vector<std::vector<std::string>> tracks;  // per trip: "lat lon time" of its points
};

// GoogleTest finds this overload by the argument's type and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

// What a GPX document holds, read with its form checked as the GPX 1.1
// schema orders it: the root's attributes, every wpt before the first trk,
// in a wpt its time before its name, in a trk its name before one trkseg of
// trkpt elements that each hold a time.
struct GpxRead {
    std::string problem;  // empty: read and in form
    std::vector<std::string> waypoints;
    std::vector<std::string> trackNames;
    std::vector<std::vector<std::string>> tracks;
};

// Walks the document once from start to end, collecting strings in the layout of ExportCase so
// that the test can compare whole vectors. A breach of form is noted in problem rather than
// asserted here, which lets the caller print the document with it.
GpxRead ReadGpx(const std::string& document)
{
    GpxRead gpx;
    QXmlStreamReader xml(QByteArray::fromStdString(document));
    const auto fail = [&](const std::string& what) {
        // The first problem is kept, since later ones may merely follow from it. A filled problem
        // also ends the main loop below.
        if (gpx.problem.empty())
            gpx.problem = what + " at line " + std::to_string(xml.lineNumber());
    };
    // Reads the attributes of the element the reader stands on, so it has to be called before
    // moving on to a child such as time.
    const auto position = [&]() {
        return xml.attributes().value("lat").toString().toStdString() + " " +
               xml.attributes().value("lon").toString().toStdString();
    };
    // The next child element of the current one, or false at its end.
    const auto child = [&](const char* name) {
        if (!xml.readNextStartElement())
            return false;
        if (xml.name() != QLatin1String(name))
            fail("unexpected <" + xml.name().toString().toStdString() + ">, expected <" + name + ">");
        // A child with the wrong name still gives true: the problem is already noted, and the
        // caller can read on without a case of its own.
        return true;
    };

    if (!xml.readNextStartElement() || xml.name() != QLatin1String("gpx"))
        fail("no gpx root");
    if (xml.namespaceUri() != QLatin1String("http://www.topografix.com/GPX/1/1"))
        fail("wrong namespace");
    if (xml.attributes().value("version") != QLatin1String("1.1") ||
        xml.attributes().value("creator") != QLatin1String("lumvik-cli"))
        fail("wrong version or creator");
    bool inTracks = false;
    while (gpx.problem.empty() && xml.readNextStartElement()) {
        // Once a trk has been seen this branch is closed, so a later wpt falls through to the last
        // branch and is reported as unexpected. That enforces the order of waypoints before
        // tracks.
        if (xml.name() == QLatin1String("wpt") && !inTracks) {
            std::string point = position();
            std::string time;
            std::string name;
            while (xml.readNextStartElement()) {
                // A time that comes after the name fails this test and ends up in the last branch
                // as unexpected, which is how the order inside a wpt is checked.
                if (xml.name() == QLatin1String("time") && name.empty())
                    time = xml.readElementText().toStdString();
                else if (xml.name() == QLatin1String("name"))
                    name = xml.readElementText().toStdString();
                else
                    fail("unexpected <" + xml.name().toString().toStdString() + "> in wpt");
            }
            // The name goes first to match the table, as in "Trip 1 start 59.000000 18.000000
            // 2024-03-05T08:00:00Z". A missing time would leave a trailing space and fail the
            // comparison.
            gpx.waypoints.push_back(name + " " + point + " " + time);
        } else if (xml.name() == QLatin1String("trk")) {
            inTracks = true;
            if (child("name"))
                gpx.trackNames.push_back(xml.readElementText().toStdString());
            // An entry is added for each trk before its points are known, so a track without
            // points still shows up as an empty list. The reference stays valid because tracks
            // does not grow until the next trk.
            std::vector<std::string>& points = gpx.tracks.emplace_back();
            if (child("trkseg")) {
                while (xml.readNextStartElement()) {
                    if (xml.name() != QLatin1String("trkpt"))
                        fail("unexpected element in trkseg");
                    std::string point = position();
                    if (child("time"))
                        points.push_back(point + " " + xml.readElementText().toStdString());
                    // After the text of time is read the reader stands at its end tag; this moves
                    // it to the end of the trkpt, where the loop can look for the next one.
                    xml.skipCurrentElement();
                }
            }
            // The loop stopped at the end of trkseg. Moving on to the end of trk lets the outer
            // loop find the next track rather than stop early.
            xml.skipCurrentElement();
        } else {
            fail("unexpected <" + xml.name().toString().toStdString() + "> in gpx");
        }
    }
    // A parse error replaces any problem noted so far. Broken XML also makes readNextStartElement
    // give false, so the earlier message could be a misleading one such as "no gpx root".
    if (xml.hasError())
        gpx.problem = "not well-formed: " + xml.errorString().toStdString();
    return gpx;
}

// What one export left behind: its outcome, the text written to the stream, and a copy of the
// lines in rig.ui taken after the run.
struct ExportRun {
    Outcome result;
    std::string text;
    QStringList lines;
};

ExportRun Export(InProcessRig& rig, ExportFormat format, const RepairOptions& limits)
{
    std::ostringstream out;
    // The empty last member is the date range, so no trip is left out by its date.
    const Outcome result = RunExport(rig.Context(), {format, limits, {}}, out);
    return {result, out.str(), rig.ui.lines};
}

class ExportedJournal : public ::testing::TestWithParam<ExportCase> {};

TEST_P(ExportedJournal, RowsAndTracksAreTheTripsOfTheLogAndTheUnitIsOnlyRead)
{
    // The zone is set before the exports run, because the CSV times are written in local time. The
    // GPX times are in UTC and stay the same.
    EnvGuard zone("TZ", kCentralEurope);
    const ExportCase& c = GetParam();
    const sim::UnitState before = c.unit();
    InProcessRig rig(before, kSwedish);

    // Both formats are exported through the same rig, one after the other, so the second run also
    // shows that the first left the unit able to connect and be read again.
    const ExportRun csv = Export(rig, ExportFormat::Csv, c.limits);
    EXPECT_EQ(csv.result, Ending::Completed);
    std::string expected = kHeader;
    for (const std::string& row : c.rows)
        expected += row + "\r\n";
    EXPECT_EQ(csv.text, expected);

    const ExportRun gpx = Export(rig, ExportFormat::Gpx, c.limits);
    EXPECT_EQ(gpx.result, Ending::Completed);
    const GpxRead read = ReadGpx(gpx.text);
    EXPECT_EQ(read.problem, "") << gpx.text;
    EXPECT_EQ(read.waypoints, c.waypoints);
    EXPECT_EQ(read.tracks, c.tracks);
    std::vector<std::string> names;
    // One track is expected for each CSV row, numbered from 1, even for a trip that has only a
    // start point. This ties the number of tracks to the number of rows.
    for (std::size_t i = 1; i <= c.rows.size(); ++i)
        names.push_back("Trip " + std::to_string(i));
    EXPECT_EQ(read.trackNames, names);

    // The letters 'd' and 'f' stand for the write commands here. Looking at what the unit heard
    // also catches a write that put back the same bytes, which the state comparison below could
    // not see.
    EXPECT_EQ(HeardLetters(*rig.unit).find_first_of("df"), std::string::npos) << HeardLetters(*rig.unit);
    const sim::UnitState after = rig.State();
    EXPECT_EQ(after.flash, before.flash);
    EXPECT_EQ(after.eeprom, before.eeprom);
    EXPECT_FALSE(rig.device->isConnected());
}

RepairOptions WholeMemory()
{
    RepairOptions o;
    o.wholeMemory = true;
    return o;
}

RepairOptions ShortestDistance(int metres)
{
    RepairOptions o;
    // The limit is held against the trip meter, not the straight distance. With 3000 the 2.50 km
    // trip of CleanUnit becomes "too short", while the 5.00 km trip stays "ok" although its
    // straight distance is 1.11 km.
    o.limits.minDistanceMetres = metres;
    return o;
}

// Each case lists the unit, the options, the CSV rows, the waypoints and the tracks, in that
// order. Average speed is the distance over the duration: 5.00 km in 600 s gives 30.0. The
// function at the end turns the case name into the test name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Logs, ExportedJournal,
    ::testing::Values(
        ExportCase{"Clean",
                   CleanUnit,
                   {},
                   {"1,2024-03-05T09:00:00+01:00,2024-03-05T09:10:00+01:00,59.000000,18.000000,59.010000,18.000000,"
                    "5.00,1.11,600,30.0,ok",
                    "2,2024-05-20T08:00:00+02:00,2024-05-20T08:05:00+02:00,59.000000,18.000000,59.000000,18.020000,"
                    "2.50,1.15,300,30.0,ok"},
                   {"Trip 1 start 59.000000 18.000000 2024-03-05T08:00:00Z",
                    "Trip 1 end 59.010000 18.000000 2024-03-05T08:10:00Z",
                    "Trip 2 start 59.000000 18.000000 2024-05-20T06:00:00Z",
                    "Trip 2 end 59.000000 18.020000 2024-05-20T06:05:00Z"},
                   {{"59.000000 18.000000 2024-03-05T08:00:00Z", "59.010000 18.000000 2024-03-05T08:10:00Z"},
                    {"59.000000 18.000000 2024-05-20T06:00:00Z", "59.000000 18.020000 2024-05-20T06:05:00Z"}}},
        ExportCase{"CheckColumnFollowsTheLimits",
                   CleanUnit,
                   ShortestDistance(3000),
                   {"1,2024-03-05T09:00:00+01:00,2024-03-05T09:10:00+01:00,59.000000,18.000000,59.010000,18.000000,"
                    "5.00,1.11,600,30.0,ok",
                    "2,2024-05-20T08:00:00+02:00,2024-05-20T08:05:00+02:00,59.000000,18.000000,59.000000,18.020000,"
                    "2.50,1.15,300,30.0,too short"},
                   {"Trip 1 start 59.000000 18.000000 2024-03-05T08:00:00Z",
                    "Trip 1 end 59.010000 18.000000 2024-03-05T08:10:00Z",
                    "Trip 2 start 59.000000 18.000000 2024-05-20T06:00:00Z",
                    "Trip 2 end 59.000000 18.020000 2024-05-20T06:05:00Z"},
                   {{"59.000000 18.000000 2024-03-05T08:00:00Z", "59.010000 18.000000 2024-03-05T08:10:00Z"},
                    {"59.000000 18.000000 2024-05-20T06:00:00Z", "59.000000 18.020000 2024-05-20T06:05:00Z"}}},
        ExportCase{"Damaged",
                   [] {
                       // Adds whole days, so the time of day stays 12:00 UTC. The expected fifth
                       // trip is back on 5 March at 13:00 local time, which shows that the export
                       // takes the rollover off again.
                       const Time ahead = At(12).Plus(kRolloverDays * 86400);
                       // Trips 1 to 4 each fail a different check. Trip 1 starts at 12.5 m, yet
                       // its distance stays 5.00, the end's meter, where the difference would
                       // round to 4.99. Trip 2 is 60 m in 20 s, or 10.8 km/h, and trip 4 is 5 km
                       // in 30 s, or 600 km/h. The point without a fix in trip 3 is left out of
                       // the track but still marks the trip. The last record becomes the current
                       // point.
                       return UnitWithStoredLog({
                           Point(kEnd, kLat, kLon, 300, At(7)),  // before any start: no trip
                           Point(kStart, kLat, kLon, 12.5f, At(8)), Point(kEnd, kLat + 0.01f, kLon, 5000, At(8, 10)),
                           Point(kStart, kLat, kLon, 0, At(9)), Point(kEnd, kLat + 0.0005f, kLon, 60, At(9, 0, 20)),
                           Point(kStart, kLat, kLon, 0, At(10)), Point(kEnd, 0.3f, 0.2f, 2000, At(10, 4)),  // no fix
                           Point(kEnd, kLat + 0.01f, kLon, 5000, At(10, 10)),
                           Point(kStart, kLat, kLon, 0, At(11)), Point(kEnd, kLat + 0.01f, kLon, 5000, At(11, 0, 30)),
                           // dated a week-counter rollover ahead
                           Point(kStart, kLat, kLon, 0, ahead), Point(kEnd, kLat + 0.01f, kLon, 5000, ahead.Plus(600)),
                       });
                   },
                   {},
                   {"1,2024-03-05T09:00:00+01:00,2024-03-05T09:10:00+01:00,59.000000,18.000000,59.010000,18.000000,"
                    "5.00,1.11,600,30.0,start trip meter not zero",
                    "2,2024-03-05T10:00:00+01:00,2024-03-05T10:00:20+01:00,59.000000,18.000000,59.000500,18.000000,"
                    "0.06,0.06,20,10.8,too short",
                    "3,2024-03-05T11:00:00+01:00,2024-03-05T11:10:00+01:00,59.000000,18.000000,59.010000,18.000000,"
                    "5.00,1.11,600,30.0,invalid position",
                    "4,2024-03-05T12:00:00+01:00,2024-03-05T12:00:30+01:00,59.000000,18.000000,59.010000,18.000000,"
                    "5.00,1.11,30,600.0,speed too high",
                    "5,2024-03-05T13:00:00+01:00,2024-03-05T13:10:00+01:00,59.000000,18.000000,59.010000,18.000000,"
                    "5.00,1.11,600,30.0,ok"},
                   {"Trip 1 start 59.000000 18.000000 2024-03-05T08:00:00Z",
                    "Trip 1 end 59.010000 18.000000 2024-03-05T08:10:00Z",
                    "Trip 2 start 59.000000 18.000000 2024-03-05T09:00:00Z",
                    "Trip 2 end 59.000500 18.000000 2024-03-05T09:00:20Z",
                    "Trip 3 start 59.000000 18.000000 2024-03-05T10:00:00Z",
                    "Trip 3 end 59.010000 18.000000 2024-03-05T10:10:00Z",
                    "Trip 4 start 59.000000 18.000000 2024-03-05T11:00:00Z",
                    "Trip 4 end 59.010000 18.000000 2024-03-05T11:00:30Z",
                    "Trip 5 start 59.000000 18.000000 2024-03-05T12:00:00Z",
                    "Trip 5 end 59.010000 18.000000 2024-03-05T12:10:00Z"},
                   {{"59.000000 18.000000 2024-03-05T08:00:00Z", "59.010000 18.000000 2024-03-05T08:10:00Z"},
                    {"59.000000 18.000000 2024-03-05T09:00:00Z", "59.000500 18.000000 2024-03-05T09:00:20Z"},
                    {"59.000000 18.000000 2024-03-05T10:00:00Z", "59.010000 18.000000 2024-03-05T10:10:00Z"},
                    {"59.000000 18.000000 2024-03-05T11:00:00Z", "59.010000 18.000000 2024-03-05T11:00:30Z"},
                    {"59.000000 18.000000 2024-03-05T12:00:00Z", "59.010000 18.000000 2024-03-05T12:10:00Z"}}},
        ExportCase{"SpecialPoints",
                   [] {
                       // The point of 08:04 is stored after that of 08:05, and the expected track
                       // has them in time order. The second trip starts from a special point at
                       // 4600 m, yet its check is "ok" and its distance 1.20 km, the meter at its
                       // end.
                       return UnitWithStoredLog({
                           Point(kStart, kLat, kLon, 0, At(8)),
                           Point(kSpecial, kLat + 0.01f, kLon, 1500, At(8, 5)),
                           Point(kSpecial, kLat + 0.02f, kLon, 3000, At(8, 4)),  // logged out of time order
                           Point(kEnd, kLat + 0.03f, kLon, 4500, At(8, 15)),
                           // right after an end point: the start of the next trip
                           Point(kSpecial, kLat + 0.03f, kLon + 0.01f, 4600, At(9)),
                           Point(kEnd, kLat + 0.04f, kLon + 0.01f, 1200, At(9, 4)),
                       });
                   },
                   {},
                   {"1,2024-03-05T09:00:00+01:00,2024-03-05T09:15:00+01:00,59.000000,18.000000,59.030000,18.000000,"
                    "4.50,3.34,900,18.0,ok",
                    "2,2024-03-05T10:00:00+01:00,2024-03-05T10:04:00+01:00,59.030000,18.010000,59.040000,18.010000,"
                    "1.20,1.11,240,18.0,ok"},
                   {"Trip 1 start 59.000000 18.000000 2024-03-05T08:00:00Z",
                    "Trip 1 end 59.030000 18.000000 2024-03-05T08:15:00Z",
                    "Trip 2 start 59.030000 18.010000 2024-03-05T09:00:00Z",
                    "Trip 2 end 59.040000 18.010000 2024-03-05T09:04:00Z"},
                   {{"59.000000 18.000000 2024-03-05T08:00:00Z", "59.020000 18.000000 2024-03-05T08:04:00Z",
                     "59.010000 18.000000 2024-03-05T08:05:00Z", "59.030000 18.000000 2024-03-05T08:15:00Z"},
                    {"59.030000 18.010000 2024-03-05T09:00:00Z", "59.040000 18.010000 2024-03-05T09:04:00Z"}}},
        ExportCase{"WithoutEndPoints",
                   [] {
                       // A new start closes the trip before it. Trip 1 has a second point and is
                       // "ok" without an end, while the lone start of trip 2 is "no end point".
                       // For both, the end, distance and speed columns stay empty and the GPX has
                       // a start waypoint only.
                       return UnitWithStoredLog({
                           Point(kStart, kLat, kLon, 0, At(8)),
                           Point(kSpecial, kLat + 0.01f, kLon, 1500, At(8, 5)),  // the trip just stops
                           Point(kStart, kLat, kLon, 0, At(9)),                  // a start alone
                           Point(kStart, kLat, kLon, 0, At(10)),
                           Point(kEnd, kLat + 0.01f, kLon, 5000, At(10, 10)),
                       });
                   },
                   {},
                   {"1,2024-03-05T09:00:00+01:00,,59.000000,18.000000,,,,,,,ok",
                    "2,2024-03-05T10:00:00+01:00,,59.000000,18.000000,,,,,,,no end point",
                    "3,2024-03-05T11:00:00+01:00,2024-03-05T11:10:00+01:00,59.000000,18.000000,59.010000,18.000000,"
                    "5.00,1.11,600,30.0,ok"},
                   {"Trip 1 start 59.000000 18.000000 2024-03-05T08:00:00Z",
                    "Trip 2 start 59.000000 18.000000 2024-03-05T09:00:00Z",
                    "Trip 3 start 59.000000 18.000000 2024-03-05T10:00:00Z",
                    "Trip 3 end 59.010000 18.000000 2024-03-05T10:10:00Z"},
                   {{"59.000000 18.000000 2024-03-05T08:00:00Z", "59.010000 18.000000 2024-03-05T08:05:00Z"},
                    {"59.000000 18.000000 2024-03-05T09:00:00Z"},
                    {"59.000000 18.000000 2024-03-05T10:00:00Z", "59.010000 18.000000 2024-03-05T10:10:00Z"}}},
        ExportCase{"WholeMemory",
                   UnitWithEarlierLogInTheArea,
                   WholeMemory(),
                   {"1,2024-02-01T09:00:00+01:00,2024-02-01T09:05:00+01:00,59.000000,18.000000,59.000000,18.020000,"
                    "2.50,1.15,300,30.0,ok",
                    "2,2024-03-05T10:00:00+01:00,2024-03-05T10:10:00+01:00,59.000000,18.000000,59.010000,18.000000,"
                    "5.00,1.11,600,30.0,ok",
                    "3,2024-03-05T11:00:00+01:00,2024-03-05T11:08:00+01:00,59.000000,18.000000,59.010000,18.000000,"
                    "4.00,1.11,480,30.0,ok"},
                   {"Trip 1 start 59.000000 18.000000 2024-02-01T08:00:00Z",
                    "Trip 1 end 59.000000 18.020000 2024-02-01T08:05:00Z",
                    "Trip 2 start 59.000000 18.000000 2024-03-05T09:00:00Z",
                    "Trip 2 end 59.010000 18.000000 2024-03-05T09:10:00Z",
                    "Trip 3 start 59.000000 18.000000 2024-03-05T10:00:00Z",
                    "Trip 3 end 59.010000 18.000000 2024-03-05T10:08:00Z"},
                   {{"59.000000 18.000000 2024-02-01T08:00:00Z", "59.000000 18.020000 2024-02-01T08:05:00Z"},
                    {"59.000000 18.000000 2024-03-05T09:00:00Z", "59.010000 18.000000 2024-03-05T09:10:00Z"},
                    {"59.000000 18.000000 2024-03-05T10:00:00Z", "59.010000 18.000000 2024-03-05T10:08:00Z"}}},
        ExportCase{"StoredLogOfTheSameArea",
                   UnitWithEarlierLogInTheArea,
                   {},
                   {"1,2024-03-05T10:00:00+01:00,2024-03-05T10:10:00+01:00,59.000000,18.000000,59.010000,18.000000,"
                    "5.00,1.11,600,30.0,ok",
                    "2,2024-03-05T11:00:00+01:00,2024-03-05T11:08:00+01:00,59.000000,18.000000,59.010000,18.000000,"
                    "4.00,1.11,480,30.0,ok"},
                   {"Trip 1 start 59.000000 18.000000 2024-03-05T09:00:00Z",
                    "Trip 1 end 59.010000 18.000000 2024-03-05T09:10:00Z",
                    "Trip 2 start 59.000000 18.000000 2024-03-05T10:00:00Z",
                    "Trip 2 end 59.010000 18.000000 2024-03-05T10:08:00Z"},
                   {{"59.000000 18.000000 2024-03-05T09:00:00Z", "59.010000 18.000000 2024-03-05T09:10:00Z"},
                    {"59.000000 18.000000 2024-03-05T10:00:00Z", "59.010000 18.000000 2024-03-05T10:08:00Z"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Export, ReportsAsTheRepairReadsAndWritesTheGpxDocumentAsItGoes)
{
    EnvGuard zone("TZ", kCentralEurope);
    InProcessRig rig(UnitWithStoredLog({Point(kStart, kLat, kLon, 0, At(8)),
                                        Point(kEnd, kLat + 0.01f, kLon - 0.5f, 5000, At(8, 10))}),
                     kSwedish);
    const ExportRun gpx = Export(rig, ExportFormat::Gpx, {});
    // The count of 2 is the one stored record plus the current point.
    EXPECT_EQ(gpx.lines, (QStringList{kConnected, "Antal poster med körjournaldata: 2",
                                      "Start adress för Loggerdata: 001000h",
                                      "Reserverat utrymme för körjournal (antal poster): 2000", "Klart!"}));
    // The whole text is compared here. ReadGpx would not notice a change in indentation or line
    // ends, so a deliberate change of layout has to be made in this string too. The end lies west
    // of the start, so its longitude of 17.500000 is below 18.
    EXPECT_EQ(gpx.text,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<gpx version=\"1.1\" creator=\"lumvik-cli\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
              "  <wpt lat=\"59.000000\" lon=\"18.000000\"><time>2024-03-05T08:00:00Z</time><name>Trip 1 start</name></wpt>\n"
              "  <wpt lat=\"59.010000\" lon=\"17.500000\"><time>2024-03-05T08:10:00Z</time><name>Trip 1 end</name></wpt>\n"
              "  <trk><name>Trip 1</name><trkseg>\n"
              "    <trkpt lat=\"59.000000\" lon=\"18.000000\"><time>2024-03-05T08:00:00Z</time></trkpt>\n"
              "    <trkpt lat=\"59.010000\" lon=\"17.500000\"><time>2024-03-05T08:10:00Z</time></trkpt>\n"
              "  </trkseg></trk>\n"
              "</gpx>\n");
}

// The element names of an XML document in order; empty when it is not well-formed.
std::vector<std::string> XmlElements(const std::string& text)
{
    QXmlStreamReader xml(QByteArray::fromStdString(text));
    std::vector<std::string> names;
    // The loop also ends on malformed input, since atEnd gives true once the reader has met an
    // error.
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement)
            names.push_back(xml.name().toString().toStdString());
    // Names gathered before an error are dropped, so a truncated document cannot pass for a
    // complete one.
    return xml.hasError() ? std::vector<std::string>{} : names;
}

TEST(Export, AnEmptyLogIsAValidFileOfEachFormatWithoutTripsAndTheReportSaysSo)
{
    // An erased log: its records are still in the area, the count is 0.
    const auto erased = [] {
        // The area holds a start and the current point is an end, which together would make a
        // trip. With a count of 0 neither may appear in the export.
        return UnitWithLog({Point(kStart, kLat, kLon, 0, At(7))}, 0, AsCurrentPoint(Point(kEnd, kLat, kLon, 5000, At(8))));
    };
    // Each format brings its own idea of an empty but valid file, while the outcome and the report
    // lines are the same for them and are checked in the loop.
    struct Case {
        ExportFormat format;
        std::function<void(const std::string&)> check;
    } cases[] = {
        {ExportFormat::Csv,
         [](const std::string& text) {
             EXPECT_EQ(text, "trip,start,end,start_lat,start_lon,end_lat,end_lon,distance_km,straight_km,duration,"
                             "avg_kmh,check\r\n");
         }},
        {ExportFormat::Gpx,
         [](const std::string& text) { EXPECT_EQ(XmlElements(text), std::vector<std::string>{"gpx"}) << text; }},
        {ExportFormat::Kml,
         [](const std::string& text) {
             const std::vector<std::string> elements = XmlElements(text);
             // This has to come before front(), which needs an element, and before the count of 0,
             // which an unreadable document would also give. A failure leaves just this function;
             // the loop goes on.
             ASSERT_FALSE(elements.empty()) << text;
             EXPECT_EQ(elements.front(), "kml");
             EXPECT_EQ(std::count(elements.begin(), elements.end(), "Placemark"), 0) << text;
         }},
        {ExportFormat::GeoJson,
         [](const std::string& text) {
             QJsonParseError error{};
             const QJsonObject document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error).object();
             ASSERT_EQ(error.error, QJsonParseError::NoError) << text;
             EXPECT_EQ(document.value("type").toString(), "FeatureCollection");
             // toArray gives an empty array for a missing value as well, so the type is checked
             // separately from the emptiness.
             EXPECT_TRUE(document.value("features").isArray());
             EXPECT_TRUE(document.value("features").toArray().isEmpty());
         }},
    };
    for (const Case& c : cases) {
        // Names the format by its enum number in failure messages, since the checks are shared by
        // the cases.
        SCOPED_TRACE(static_cast<int>(c.format));
        InProcessRig rig(erased(), kSwedish);
        const ExportRun run = Export(rig, c.format, {});
        EXPECT_EQ(run.result, Ending::Completed);
        c.check(run.text);
        EXPECT_EQ(run.lines, (QStringList{kConnected, "Finns ingen körjournaldata", "Inga resor.", "Klart!"}));
        EXPECT_FALSE(rig.device->isConnected());
    }
}

TEST(Export, ARangeWithoutTripsIsNamedInTheReport)
{
    EnvGuard zone("TZ", kCentralEurope);
    const auto unit = [] {
        return UnitWithStoredLog({Point(kStart, kLat, kLon, 0, At(8)), Point(kEnd, kLat + 0.01f, kLon, 5000, At(8, 10))});
    };
    // The first case ends at day + 30, which is 31 January, the last day of the range and the date
    // the report names.
    const LocalDay day = *ParseLocalDay("2030-01-01");
    // The report has a separate wording for a range with both ends, one without an end and one
    // without a start. The log's only trip is from 2024, outside all three.
    const struct {
        DateRange range;
        QString line;
    } cases[] = {{{day, day + 30}, "Inga resor från 2030-01-01 till 2030-01-31."},
                 {{day, std::nullopt}, "Inga resor från 2030-01-01 och framåt."},
                 {{std::nullopt, *ParseLocalDay("2000-01-01")}, "Inga resor till och med 2000-01-01."}};
    for (const auto& c : cases) {
        InProcessRig rig(unit(), kSwedish);
        std::ostringstream out;
        EXPECT_EQ(RunExport(rig.Context(), {ExportFormat::Csv, {}, c.range}, out), Ending::Completed);
        // Only the last two lines are compared, because the lines about reading the unit come
        // first and are tested elsewhere.
        EXPECT_EQ(rig.ui.lines.mid(rig.ui.lines.size() - 2), (QStringList{c.line, "Klart!"}));
    }
    // A range with a trip in it says nothing of the kind.
    InProcessRig rig(unit(), kSwedish);
    std::ostringstream out;
    EXPECT_EQ(RunExport(rig.Context(), {ExportFormat::Csv, {}, {}}, out), Ending::Completed);
    // filter keeps the lines that contain the text, so an empty list means that the message did
    // not appear. Without this run, a message shown on each export would go unnoticed.
    EXPECT_EQ(rig.ui.lines.filter("Inga resor"), QStringList{});
}

TEST(Export, AStreamThatFailsIsReported)
{
    InProcessRig rig(CleanUnit(), QLocale::c(), Language::English);
    std::ostringstream out;
    // With badbit set beforehand, nothing can be written to the stream. The log itself is sound,
    // so the outcome below can come only from the output.
    out.setstate(std::ios::badbit);
    EXPECT_EQ(RunExport(rig.Context(), {}, out), Outcome::Because(Reason::OutputNotWritten));
    EXPECT_EQ(rig.ui.lines.back(), "The journal could not be written out.");
}

TEST(Export, AGpxReaderTakesTheSamePointsAndTimes)
{
    // gpsbabel is an outside program, so the test is skipped rather than failed on a machine
    // without it.
    if (!Shell("command -v gpsbabel >/dev/null 2>&1"))
        GTEST_SKIP() << "gpsbabel is not installed";
    EnvGuard zone("TZ", kCentralEurope);
    // The second trip runs past midnight UTC and lies at southern and western coordinates, so the
    // date change and the minus signs are read back too.
    InProcessRig rig(UnitWithStoredLog({
                         Point(kStart, kLat, kLon, 0, At(8)),
                         Point(kSpecial, kLat + 0.01f, kLon, 1500, At(8, 5)),
                         Point(kEnd, 0.3f, 0.2f, 2000, At(8, 6)),  // no fix: no track point
                         Point(kEnd, kLat + 0.03f, kLon, 4500, At(8, 15)),
                         Point(kStart, -33.5f, -70.25f, 0, At(23, 50)),
                         Point(kEnd, -33.25f, -70.125f, 30000, At(24, 20)),
                     }),
                     kSwedish);
    const ExportRun gpx = Export(rig, ExportFormat::Gpx, {});
    ASSERT_EQ(gpx.result, Ending::Completed);

    // The process number keeps test runs at the same time out of each other's files.
    const std::string dir = ::testing::TempDir() + "lumvik-gpx-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/journal.gpx";
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before gpsbabel opens it.
    std::ofstream(file) << gpx.text;
    // gpsbabel writes times in its own time zone: UTC, as the document has them.
    ASSERT_TRUE(Shell("TZ=UTC gpsbabel -i gpx -f '" + file + "' -o unicsv -F '" + dir + "/waypoints.csv'"));
    // The option -t selects the tracks; the run above, without it, takes the waypoints from the
    // same file.
    ASSERT_TRUE(Shell("TZ=UTC gpsbabel -t -i gpx -f '" + file + "' -o unicsv -F '" + dir + "/tracks.csv'"));

    EXPECT_EQ(FileLines(dir + "/waypoints.csv"),
              (std::vector<std::string>{"No,Latitude,Longitude,Name,Date,Time",
                                        "1,59.000000,18.000000,\"Trip 1 start\",2024/03/05,08:00:00",
                                        "2,59.030000,18.000000,\"Trip 1 end\",2024/03/05,08:15:00",
                                        "3,-33.500000,-70.250000,\"Trip 2 start\",2024/03/05,23:50:00",
                                        "4,-33.250000,-70.125000,\"Trip 2 end\",2024/03/06,00:20:00"}));
    // Six points went in and five come out, three of the first trip and two of the second, because
    // the one without a fix has no track point. gpsbabel numbers them on across both tracks.
    EXPECT_EQ(FileLines(dir + "/tracks.csv"),
              (std::vector<std::string>{"No,Latitude,Longitude,Date,Time", "1,59.000000,18.000000,2024/03/05,08:00:00",
                                        "2,59.010000,18.000000,2024/03/05,08:05:00",
                                        "3,59.030000,18.000000,2024/03/05,08:15:00",
                                        "4,-33.500000,-70.250000,2024/03/05,23:50:00",
                                        "5,-33.250000,-70.125000,2024/03/06,00:20:00"}));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lumvik::ops_test
