#pragma once
// The trips the map draws, in three steps that each cost less than the one
// before: a TrackSet (the trips' placed points projected, made once per set
// of trips), a TrackLevel (the set reduced to what one zoom level can show:
// points that fall in the same pixel merged, the same line between the
// same pixels kept once, made once per zoom level) and the painting of a
// level at a viewport (only what lies in view). With hundreds of thousands
// of trips a level holds a few thousand lines, so panning and redrawing
// stay cheap; making a set or a level is work for the map's worker thread.

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/window/web_mercator.h"
#include "journal/journal.h"
#include "journal/repair_preview.h"

class QPainter;

namespace lumvik {

// Some trips' placed points (valid positions) in Web Mercator, trip after
// trip.
struct TrackSet {
    struct Point {
        MercatorPoint at;
        PointKind kind;
        bool crossed;  // a repair would drop it
    };
    std::vector<Point> points;
    std::vector<uint32_t> trips;  // the journal's trip index of each track
    std::vector<uint32_t> ends;   // ends[k]: where track k's points end

    std::size_t CrossedCount() const;
};

// Where every record of the journal lies, kNotPlaced for a record without a
// valid position: projected once per journal, so that a new selection only
// gathers its points. Empty once `stop` turns true.
constexpr double kNotPlaced = -1;
std::vector<MercatorPoint> ProjectRecords(const Journal& journal, const std::atomic<bool>* stop = nullptr);

// The placed points of `trips` (indexes into the journal's trips), from
// `projected` (ProjectRecords) when given; `marks` crosses out what a repair
// would drop, null: nothing. Gives up (an empty set) once `stop` turns true.
TrackSet MakeTrackSet(const Journal& journal, const std::vector<uint32_t>& trips, const RepairPreview* marks,
                      const std::atomic<bool>* stop = nullptr, const std::vector<MercatorPoint>* projected = nullptr);

// The box around the placed points of `trips`, from the records' latitudes
// and longitudes (the projection keeps their order, so only the corners are
// projected); none when no point is placed.
std::optional<std::pair<MercatorPoint, MercatorPoint>> TripBounds(const Journal& journal,
                                                                  const std::vector<uint32_t>& trips);

// A set reduced for one zoom level. Cells are squares of the world at
// 256 × 2^level pixels across; a level is drawn at world widths from half
// its own to its own, so a cell is at most one screen pixel.
struct TrackLevel {
    struct Cell {
        int64_t x, y;
        bool operator==(const Cell&) const = default;
    };
    struct Segment {
        Cell a, b;
        bool operator==(const Segment&) const = default;
    };
    int level = 0;
    std::vector<Segment> segments;  // each line between two cells once
    std::vector<Cell> dots;         // tracks that lie in one cell
    std::vector<Cell> starts, ends, specials, crossed;  // each cell once per kind
};

// The zoom level a viewport of `worldPixels` across is drawn with.
int LevelFor(double worldPixels);
TrackLevel MakeTrackLevel(const TrackSet& set, int level, const std::atomic<bool>* stop = nullptr);

struct TrackStyle {
    QColor line;
    double width = 2;
    bool markers = true;  // start, end and special points, and the crosses
};

// More point markers than this in view are left out: they would only cover
// the lines.
constexpr std::size_t kMaxMarkersInView = 4000;

void PaintTrackLevel(QPainter& painter, const TrackLevel& level, const MapViewport& viewport,
                     const TrackStyle& style);

// The track nearest to `screen` within `tolerance` pixels; none when no
// track passes that close.
std::optional<uint32_t> TripNear(const TrackSet& set, const MapViewport& viewport, const QPointF& screen,
                                 double tolerance);

}  // namespace lumvik
