// The map's level of detail and the speed profile's layout, without a
// window: points in one pixel merge and a line drawn by many trips is kept
// once, the track under the pointer is found, a set's box comes from its
// corners; the time axis reads in minutes, hours or days by span, and a
// label finds a spot the line leaves free.

#include <gtest/gtest.h>

#include "app/window/map_tracks.h"
#include "app/window/profile_layout.h"

namespace lumvik {
namespace {

TripRecord Point(float latitude, float longitude, uint8_t flags)
{
    TripRecord r{};
    r.setLatitude(latitude);
    r.setLongitude(longitude);
    r.pointFlags = flags;
    return r;
}

constexpr uint8_t kStart = 0x01, kEnd = 0x07, kSpecial = 0x0C;

// Trips given as their points; each begins at its first point.
Journal JournalOf(const std::vector<std::vector<TripRecord>>& trips)
{
    Journal journal;
    for (const auto& trip : trips) {
        journal.tripStarts.push_back(static_cast<uint32_t>(journal.records.size()));
        journal.records.insert(journal.records.end(), trip.begin(), trip.end());
    }
    journal.tripFailures.resize(trips.size());
    return journal;
}

TEST(MapTracks, LevelsMergeWhatOnePixelHoldsAndKeepEachLineOnce)
{
    // Trips 0 and 1 drive the same road, the second the other way; trip 2
    // is a few metres long; trip 3 has no position at all.
    const Journal journal = JournalOf({
        {Point(59.80f, 17.60f, kStart), Point(59.85f, 17.65f, kSpecial), Point(59.90f, 17.70f, kEnd)},
        {Point(59.90f, 17.70f, kStart), Point(59.85f, 17.65f, kSpecial), Point(59.80f, 17.60f, kEnd)},
        {Point(59.50f, 17.00f, kStart), Point(59.501f, 17.001f, kEnd)},
        {Point(200.0f, 17.0f, kStart)},
    });
    const TrackSet set = MakeTrackSet(journal, {0, 1, 2, 3}, nullptr);
    ASSERT_EQ(set.points.size(), 8u);  // the point without a position left out
    ASSERT_EQ(set.ends, (std::vector<uint32_t>{3, 6, 8, 8}));

    // Zoomed in far enough to tell every point apart: the two roads' two
    // lines each once, the short trip still a line of its own.
    const TrackLevel near = MakeTrackLevel(set, 16);
    EXPECT_EQ(near.segments.size(), 3u);
    EXPECT_TRUE(near.dots.empty());
    EXPECT_EQ(near.starts.size(), 3u);
    EXPECT_EQ(near.ends.size(), 3u);
    EXPECT_EQ(near.specials.size(), 1u);
    // The whole world in a few hundred pixels: every trip within one cell
    // is a dot, and the two ends of the road that share a cell merge.
    const TrackLevel far = MakeTrackLevel(set, 0);
    EXPECT_TRUE(far.segments.empty());
    EXPECT_EQ(far.dots.size(), 2u);
    EXPECT_EQ(far.starts.size(), 2u);
}

TEST(MapTracks, CrossedPointsAndBounds)
{
    const Journal journal = JournalOf({
        {Point(59.80f, 17.60f, kStart), Point(59.90f, 17.70f, kEnd)},
        {Point(58.00f, 16.00f, kStart), Point(58.10f, 16.30f, kEnd)},
    });
    RepairPreview marks;
    marks.keptRecords = {1, 0, 1, 1};
    EXPECT_EQ(MakeTrackSet(journal, {0, 1}, &marks).CrossedCount(), 1u);
    EXPECT_EQ(MakeTrackSet(journal, {1}, &marks).CrossedCount(), 0u);

    // North-west and south-east corners of trip 1 and of both.
    const auto one = TripBounds(journal, {1});
    ASSERT_TRUE(one);
    EXPECT_DOUBLE_EQ(one->first.x, Project(58.10f, 16.00f).x);
    EXPECT_DOUBLE_EQ(one->first.y, Project(58.10f, 16.00f).y);
    EXPECT_DOUBLE_EQ(one->second.x, Project(58.00f, 16.30f).x);
    EXPECT_DOUBLE_EQ(one->second.y, Project(58.00f, 16.30f).y);
    const auto both = TripBounds(journal, {0, 1});
    EXPECT_DOUBLE_EQ(both->first.y, Project(59.90f, 17.70f).y);
    EXPECT_DOUBLE_EQ(both->second.x, Project(59.90f, 17.70f).x);
    EXPECT_FALSE(TripBounds(journal, {}));
}

TEST(MapTracks, TheTrackUnderThePointer)
{
    // Two parallel roads running east, 0.01° of latitude apart.
    const Journal journal = JournalOf({
        {Point(59.80f, 17.60f, kStart), Point(59.80f, 17.70f, kEnd)},
        {Point(59.81f, 17.60f, kStart), Point(59.81f, 17.70f, kEnd)},
    });
    const TrackSet set = MakeTrackSet(journal, {0, 1}, nullptr);
    MapViewport view;
    view.SetSize({400, 300});
    const MercatorPoint a = Project(59.81f, 17.60f), b = Project(59.80f, 17.70f);
    view.Fit(a, b, 20);
    const double south = view.ToScreen(Project(59.80f, 17.65f)).y(), north = view.ToScreen(Project(59.81f, 17.65f)).y();
    const double x = view.ToScreen(Project(59.80f, 17.65f)).x();
    ASSERT_GT(south - north, 30);
    struct Case {
        double y;
        std::optional<uint32_t> trip;
    } const cases[] = {
        {south, 0u}, {south - 4, 0u}, {north + 5, 1u}, {(south + north) / 2, std::nullopt}, {north - 7, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(TripNear(set, view, {x, c.y}, 6), c.trip);
    }
    // Beyond the ends of the roads.
    EXPECT_EQ(TripNear(set, view, {view.ToScreen(b).x() + 10, south}, 6), std::nullopt);
}

TEST(ProfileLayout, TimeAxisInTheUnitOfItsSpan)
{
    const TimeUnitTexts units{QStringLiteral("%1 min"), QStringLiteral("%1 h"), QStringLiteral("%1 d")};
    const QLocale swedish(QLocale::Swedish, QLocale::Sweden);
    struct Case {
        double seconds;
        QStringList labels;
    } const cases[] = {
        {30, {"0 min", "0,2 min", "0,4 min"}},
        {16 * 60, {"0 min", "5 min", "10 min", "15 min"}},
        {2 * 3600, {"0 min", "50 min", "100 min"}},
        {5.5 * 3600, {"0 h", "2 h", "4 h"}},
        {47 * 3600, {"0 h", "20 h", "40 h"}},
        // The span that read "10321936 min".
        {10321936.0 * 60, {"0 d", QStringLiteral("2\u00A0000 d"), QStringLiteral("4\u00A0000 d"), QStringLiteral("6\u00A0000 d")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        QStringList labels;
        for (const TimeTick& t : TimeTicks(c.seconds, swedish, units)) {
            EXPECT_LE(t.seconds, c.seconds);
            labels << t.label;
        }
        EXPECT_EQ(labels, c.labels);
    }
}

TEST(ProfileLayout, LabelsTakeTheFirstSpotTheLineLeavesFree)
{
    // A step line along y = 50 from x = 0 to 100, then down to y = 80.
    const QPolygonF line{{0, 50}, {100, 50}, {100, 80}, {200, 80}};
    const QRectF onLine(10, 45, 30, 10), aboveLine(10, 30, 30, 10), acrossJump(90, 60, 30, 10),
        belowAll(120, 90, 30, 10);
    EXPECT_TRUE(LineCrosses(line, onLine));
    EXPECT_TRUE(LineCrosses(line, acrossJump));
    EXPECT_FALSE(LineCrosses(line, aboveLine));
    EXPECT_FALSE(LineCrosses(line, belowAll));

    EXPECT_EQ(ClearSpot({onLine, acrossJump, aboveLine, belowAll}, line, {}), aboveLine);
    // A spot another label took is not free either.
    EXPECT_EQ(ClearSpot({onLine, aboveLine, belowAll}, line, {QRectF(20, 32, 5, 5)}), belowAll);
    // Nowhere free: the last one.
    EXPECT_EQ(ClearSpot({onLine, acrossJump}, line, {}), acrossJump);
}

}  // namespace
}  // namespace lumvik
