/*
 * Turns a journal's records into tracks on the screen in stages: records are projected to Mercator
 * points, gathered trip by trip into a set, snapped to the cells of one zoom level with repeats
 * dropped, and then painted. The pointer search works on the set itself. Trips share one long list
 * of points, so the loops over a set carry a running begin from one trip's end to the next.
 * Projecting, gathering and reducing look at an optional stop flag and return an empty result once
 * it is set. An empty result can also mean that there was nothing to draw, so callers have to look
 * at the flag as well.
 */
#include "app/window/map_tracks.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <climits>
#include <cmath>

namespace lumvik {

namespace {

// Counted in trips by the loops over trips. ProjectRecords counts single records, which are less
// work each, and so looks 16 times more rarely, once in 65536.
constexpr uint32_t kStopCheckEvery = 4096;

// A null flag means the work can't be stopped. Relaxed order is enough here, since the flag only
// ends a loop early and no other data is read on the strength of it.
bool Stopped(const std::atomic<bool>* stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

// Spreads the input over all 64 bits. Place takes just the low bits as a slot number, and without
// the mixing, cells that differ by one in y would land in adjoining slots and make long runs to
// probe.
uint64_t Mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}
// Unsigned arithmetic wraps, where the same product of signed numbers could overflow. Multiplying
// x alone keeps (1,2) and (2,1) from giving the same sum.
uint64_t HashOf(const TrackLevel::Cell& c)
{
    return Mix(static_cast<uint64_t>(c.x) * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(c.y));
}
// The two ends weigh differently, so a segment and its reverse are different values. They merge
// only because MakeTrackLevel orders the ends before inserting.
uint64_t HashOf(const TrackLevel::Segment& s)
{
    return Mix(HashOf(s.a) + 0x632BE59BD9B4E019ull * HashOf(s.b));
}

// A set of cells or segments with open addressing: a level inserts a few
// hundred thousand of them, most of them again.
template <typename T>
class OpenSet {
public:
    // The empty value marks free slots, so it can't be stored: inserting it would be silently
    // ignored. The slot count has to be a power of two for the mask in Place, and 1024 starts it
    // so.
    explicit OpenSet(const T& empty) : empty_(empty), slots_(1024, empty) {}
    void Insert(const T& value)
    {
        // Keeps the table at most half full, so Place always meets a free slot and its loop ends.
        // With 1024 slots, 512 values fit, and the next call doubles the table, even if its value
        // turns out to be there already.
        if ((count_ + 1) * 2 > slots_.size())
            Grow();
        Place(value);
    }
    // The values come in slot order, which follows from the hashes and the table's size, not in
    // the order of insertion.
    std::vector<T> Values() const
    {
        std::vector<T> values;
        values.reserve(count_);
        for (const T& v : slots_)
            if (!(v == empty_))
                values.push_back(v);
        return values;
    }

private:
    void Place(const T& value)
    {
        // With 1024 slots the mask is 1023, so the index wraps from slot 1023 to slot 0. Reaching
        // a free slot proves the value absent, which holds because values are never removed one by
        // one.
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = HashOf(value) & mask;; i = (i + 1) & mask) {
            if (slots_[i] == value)
                return;
            if (slots_[i] == empty_) {
                slots_[i] = value;
                ++count_;
                return;
            }
        }
    }
    void Grow()
    {
        // Each value has to be placed afresh, as the longer mask may give it another slot. The
        // count starts again from zero because Place counts what it puts in.
        std::vector<T> old(slots_.size() * 2, empty_);
        old.swap(slots_);
        count_ = 0;
        for (const T& v : old)
            if (!(v == empty_))
                Place(v);
    }
    T empty_;
    std::vector<T> slots_;
    std::size_t count_ = 0;
};

// No cell of the world square lies here.
constexpr TrackLevel::Cell kNoCell{INT64_MIN, INT64_MIN};

// One past the last record of trip k. The last trip has no successor and ends with the records. k
// must be a valid trip index, since callers also read tripStarts[k].
std::size_t NextTrackStart(const Journal& journal, uint32_t k)
{
    return k + 1 < journal.TripCount() ? journal.tripStarts[k + 1] : journal.records.size();
}

// A level's cells to widget pixels at a viewport.
struct CellToScreen {
    double factor, dx, dy;
    CellToScreen(const TrackLevel& level, const MapViewport& viewport)
    {
        const double cells = std::ldexp(MapViewport::kTilePixels, level.level);
        // Screen pixels per cell. At level 3 the world is 2048 cells across, so a viewport whose
        // world is 1500 pixels wide gives about 0.73.
        factor = viewport.worldPixels() / cells;
        const QPointF origin = viewport.ToScreen({0, 0});
        // Half a cell is added so that a cell is drawn at its middle and not at its upper left
        // corner.
        dx = origin.x() + 0.5 * factor;
        dy = origin.y() + 0.5 * factor;
    }
    QPointF operator()(const TrackLevel::Cell& c) const
    {
        return {static_cast<double>(c.x) * factor + dx, static_cast<double>(c.y) * factor + dy};
    }
};

// Finds the foot of the perpendicular as a fraction t along the line and clamps it to the segment.
// For a (0,0), b (10,0) and p (13,4), t is 1.3 and becomes 1, and the distance from b is 5. When
// both ends coincide, t is 0 and the result is the distance to that point.
double DistanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0.0;
    const QPointF d = p - (a + t * ab);
    return std::hypot(d.x(), d.y());
}

}  // namespace

std::size_t TrackSet::CrossedCount() const
{
    return static_cast<std::size_t>(std::count_if(points.begin(), points.end(), [](const Point& p) { return p.crossed; }));
}

std::vector<MercatorPoint> ProjectRecords(const Journal& journal, const std::atomic<bool>* stop)
{
    std::vector<MercatorPoint> at(journal.records.size());
    for (std::size_t i = 0; i < at.size(); ++i) {
        if (i % (16 * kStopCheckEvery) == 0 && Stopped(stop))
            return {};
        const TripRecord& r = journal.records[i];
        // A record without a valid position still takes its place in the list, because
        // MakeTrackSet looks points up by record index.
        at[i] = IsValidPosition(r.latitude(), r.longitude()) ? Project(r.latitude(), r.longitude())
                                                             : MercatorPoint{kNotPlaced, kNotPlaced};
    }
    return at;
}

TrackSet MakeTrackSet(const Journal& journal, const std::vector<uint32_t>& trips, const RepairPreview* marks,
                      const std::atomic<bool>* stop, const std::vector<MercatorPoint>* projected)
{
    TrackSet set;
    set.trips.reserve(trips.size());
    set.ends.reserve(trips.size());
    std::size_t records = 0;
    // The trips' records are an upper bound for the points, so the list is allocated once, however
    // many records turn out to have no position.
    for (const uint32_t k : trips)
        records += NextTrackStart(journal, k) - journal.tripStarts[k];
    set.points.reserve(records);
    for (std::size_t n = 0; n < trips.size(); ++n) {
        if (n % kStopCheckEvery == 0 && Stopped(stop))
            return {};
        const uint32_t k = trips[n];
        const std::size_t next = NextTrackStart(journal, k);
        for (std::size_t i = journal.tripStarts[k]; i < next; ++i) {
            const TripRecord& r = journal.records[i];
            // The list must be a finished one for this same journal, with an entry for each
            // record. Both branches pick the same points, since kNotPlaced was written exactly
            // where the position was not valid. The marks are asked by the record's index in the
            // journal, not by the point's index in the set.
            if (projected) {
                if ((*projected)[i].x != kNotPlaced)
                    set.points.push_back({(*projected)[i], r.kind(), marks && !marks->Kept(i)});
            } else if (IsValidPosition(r.latitude(), r.longitude())) {
                set.points.push_back({Project(r.latitude(), r.longitude()), r.kind(), marks && !marks->Kept(i)});
            }
        }
        set.trips.push_back(k);
        // A trip without a placed point gets an entry too, equal to the one before, so that trips
        // and ends stay paired. Two trips with five points and none give the ends 5 and 5.
        set.ends.push_back(static_cast<uint32_t>(set.points.size()));
    }
    return set;
}

std::optional<std::pair<MercatorPoint, MercatorPoint>> TripBounds(const Journal& journal,
                                                                  const std::vector<uint32_t>& trips)
{
    // The start values lie outside the range of real degrees, so the first placed point replaces
    // all four. With no such point, south stays above north, which is the test for an empty result
    // below.
    float south = 91, north = -91, west = 181, east = -181;
    for (const uint32_t k : trips) {
        const std::size_t next = NextTrackStart(journal, k);
        for (std::size_t i = journal.tripStarts[k]; i < next; ++i) {
            const TripRecord& r = journal.records[i];
            const float lat = r.latitude(), lon = r.longitude();
            if (!IsValidPosition(lat, lon))
                continue;
            south = std::min(south, lat);
            north = std::max(north, lat);
            west = std::min(west, lon);
            east = std::max(east, lon);
        }
    }
    if (south > north)
        return std::nullopt;
    // North is the smaller y.
    return std::pair{Project(north, west), Project(south, east)};
}

// Rounds up, so the level is at least as fine as the screen: a world 1000 pixels across takes
// level 2, which has 1024 cells. The small subtraction keeps an exact width such as 1024 at level
// 2 when the logarithm comes out a hair above 2.
int LevelFor(double worldPixels)
{
    return static_cast<int>(std::ceil(std::log2(worldPixels / MapViewport::kTilePixels) - 1e-9));
}

TrackLevel MakeTrackLevel(const TrackSet& set, int level, const std::atomic<bool>* stop)
{
    TrackLevel out;
    out.level = level;
    const double cells = std::ldexp(MapViewport::kTilePixels, level);
    const auto cellOf = [cells](const MercatorPoint& p) {
        return TrackLevel::Cell{static_cast<int64_t>(std::floor(p.x * cells)),
                                static_cast<int64_t>(std::floor(p.y * cells))};
    };
    OpenSet<TrackLevel::Segment> segments({kNoCell, kNoCell});
    OpenSet<TrackLevel::Cell> dots(kNoCell), starts(kNoCell), ends(kNoCell), specials(kNoCell), crossed(kNoCell);
    std::size_t begin = 0;
    for (std::size_t t = 0; t < set.ends.size(); ++t) {
        if (t % kStopCheckEvery == 0 && Stopped(stop))
            return {};
        const std::size_t end = set.ends[t];
        std::optional<TrackLevel::Cell> previous;
        bool moved = false;
        for (std::size_t i = begin; i < end; ++i) {
            const TrackSet::Point& p = set.points[i];
            const TrackLevel::Cell c = cellOf(p.at);
            switch (p.kind) {
            case PointKind::Start: starts.Insert(c); break;
            case PointKind::End: ends.Insert(c); break;
            case PointKind::Special: specials.Insert(c); break;
            }
            if (p.crossed)
                crossed.Insert(c);
            // Points that stay in one cell add no line. A trip through the cells A, A, B, A leaves
            // the single segment A to B, since the way back is the same pair.
            if (previous && !(*previous == c)) {
                // One direction per pair of cells.
                const bool ordered = previous->x < c.x || (previous->x == c.x && previous->y < c.y);
                segments.Insert(ordered ? TrackLevel::Segment{*previous, c} : TrackLevel::Segment{c, *previous});
                moved = true;
            }
            previous = c;
        }
        // A trip that never left its cell has no segment and would vanish without a dot. A trip
        // without points has no previous cell and adds nothing.
        if (previous && !moved)
            dots.Insert(*previous);
        begin = end;
    }
    out.segments = segments.Values();
    out.dots = dots.Values();
    out.starts = starts.Values();
    out.ends = ends.Values();
    out.specials = specials.Values();
    out.crossed = crossed.Values();
    return out;
}

void PaintTrackLevel(QPainter& painter, const TrackLevel& level, const MapViewport& viewport, const TrackStyle& style)
{
    const CellToScreen screen(level, viewport);
    // A little beyond the widget, for line widths and markers.
    const QRectF view = QRectF(QPointF(0, 0), viewport.size()).adjusted(-10, -10, 10, 10);
    // Drops a line only when both ends lie beyond the same side. A line that crosses the view with
    // both ends outside is kept; one that passes a corner may be kept needlessly, which costs just
    // its drawing.
    const auto outside = [&view](const QPointF& a, const QPointF& b) {
        return (a.x() < view.left() && b.x() < view.left()) || (a.x() > view.right() && b.x() > view.right()) ||
               (a.y() < view.top() && b.y() < view.top()) || (a.y() > view.bottom() && b.y() > view.bottom());
    };

    std::vector<QLineF> lines;
    lines.reserve(level.segments.size());
    for (const TrackLevel::Segment& s : level.segments) {
        const QPointF a = screen(s.a), b = screen(s.b);
        if (!outside(a, b))
            lines.emplace_back(a, b);
    }
    QPen pen(style.line, style.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    std::vector<QPointF> dots;
    for (const TrackLevel::Cell& c : level.dots)
        if (const QPointF at = screen(c); view.contains(at))
            dots.push_back(at);
    painter.drawPoints(dots.data(), static_cast<int>(dots.size()));
    if (!style.markers)
        return;

    const auto inView = [&](const std::vector<TrackLevel::Cell>& cells) {
        std::vector<QPointF> at;
        for (const TrackLevel::Cell& c : cells)
            if (const QPointF p = screen(c); view.contains(p))
                at.push_back(p);
        return at;
    };
    const std::vector<QPointF> starts = inView(level.starts), ends = inView(level.ends),
                               specials = inView(level.specials), crossed = inView(level.crossed);
    // All or nothing for the three kinds together: 2000 starts, 2000 ends and one special point
    // are 4001, and none is drawn. The crosses have a count of their own and may still appear.
    if (starts.size() + ends.size() + specials.size() <= kMaxMarkersInView) {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(QColor(0x2e, 0xa0, 0x43));
        for (const QPointF& p : starts)
            painter.drawEllipse(p, 4.5, 4.5);
        painter.setBrush(QColor(0xd0, 0x31, 0x2d));
        for (const QPointF& p : ends)
            painter.drawRect(QRectF(p.x() - 4, p.y() - 4, 8, 8));
        // Special points come last and are smaller, so one on a start or an end leaves the rim of
        // that marker visible.
        painter.setBrush(QColor(0xf0, 0x9a, 0x1a));
        for (const QPointF& p : specials)
            painter.drawEllipse(p, 3, 3);
    }
    if (crossed.size() <= kMaxMarkersInView) {
        painter.setPen(QPen(QColor(0xc0, 0x00, 0x00), 2.5));
        std::vector<QLineF> crosses;
        crosses.reserve(crossed.size() * 2);
        for (const QPointF& p : crossed) {
            crosses.emplace_back(p + QPointF(-7, -7), p + QPointF(7, 7));
            crosses.emplace_back(p + QPointF(-7, 7), p + QPointF(7, -7));
        }
        painter.drawLines(crosses.data(), static_cast<int>(crosses.size()));
    }
}

// Searches the set's points, as a level no longer knows which trip a segment came from. The best
// distance begins at the tolerance and shrinks with each hit, so the box test before the exact
// distance skips more and more. At equal distance the later trip wins.
std::optional<uint32_t> TripNear(const TrackSet& set, const MapViewport& viewport, const QPointF& screen,
                                 double tolerance)
{
    std::optional<uint32_t> nearest;
    double best = tolerance;
    std::size_t begin = 0;
    for (std::size_t t = 0; t < set.ends.size(); ++t) {
        const std::size_t end = set.ends[t];
        for (std::size_t i = begin; i < end; ++i) {
            const QPointF a = viewport.ToScreen(set.points[i].at);
            // A trip's last point is paired with itself, so that a trip with a single point can be
            // found too.
            const QPointF b = i + 1 < end ? viewport.ToScreen(set.points[i + 1].at) : a;
            if (std::max(a.x(), b.x()) < screen.x() - best || std::min(a.x(), b.x()) > screen.x() + best ||
                std::max(a.y(), b.y()) < screen.y() - best || std::min(a.y(), b.y()) > screen.y() + best)
                continue;
            if (const double d = DistanceToSegment(screen, a, b); d <= best) {
                best = d;
                nearest = set.trips[t];
            }
        }
        begin = end;
    }
    return nearest;
}

}  // namespace lumvik
