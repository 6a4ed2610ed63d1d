/*
 * Chooses the time axis's ticks and finds free places for labels, by plain calculation without
 * state between calls. TimeTicks picks a unit and a round step from the span. ClearSpot tries
 * rectangles in the caller's order of preference against the plotted line, through LineCrosses,
 * and against the labels already placed.
 */
#include "app/window/profile_layout.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

namespace lumvik {

namespace {

constexpr double kMinute = 60, kHour = 3600, kDay = 86400;
// Room a label keeps from the line.
constexpr double kClearance = 2;

// 1, 2 or 5 times a power of ten, at least `value`.
double NiceAbove(double value)
{
    // The value must be above zero for the logarithm. For 22.5 the power is 10, and 50 is the
    // first of 10, 20, 50 that reaches it.
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= value * (1 - 1e-9))
            return m * power;
    return 10 * power;
}

bool SegmentCrosses(const QLineF& segment, const QRectF& rect)
{
    // A segment with both ends outside can still pass through, and then it cuts an edge.
    if (rect.contains(segment.p1()) || rect.contains(segment.p2()))
        return true;
    const QLineF edges[] = {{rect.topLeft(), rect.topRight()},
                            {rect.topRight(), rect.bottomRight()},
                            {rect.bottomRight(), rect.bottomLeft()},
                            {rect.bottomLeft(), rect.topLeft()}};
    return std::any_of(std::begin(edges), std::end(edges),
                       [&](const QLineF& e) { return segment.intersects(e, nullptr) == QLineF::BoundedIntersection; });
}

}  // namespace

std::vector<TimeTick> TimeTicks(double spanSeconds, const QLocale& locale, const TimeUnitTexts& units)
{
    const double span = std::max(spanSeconds, 1.0);
    const auto [unit, text] = span <= 2 * kHour ? std::pair{kMinute, units.minutes}
                              : span <= 2 * kDay ? std::pair{kHour, units.hours}
                                                 : std::pair{kDay, units.days};
    // 5400 s are 90 minutes; a quarter is 22.5, so the step is 50 and the ticks are 0 and 50.
    const double step = NiceAbove(span / unit / 4);
    // A step of 0.5 needs one decimal, 0.05 two; the small slack keeps rounding from adding
    // another.
    const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    std::vector<TimeTick> ticks;
    for (int i = 0; i * step * unit <= span * (1 + 1e-9); ++i)
        ticks.push_back({i * step * unit, text.arg(i == 0 ? QStringLiteral("0") : locale.toString(i * step, 'f', decimals))});
    return ticks;
}

bool LineCrosses(const QPolygonF& line, const QRectF& rect)
{
    for (qsizetype i = 0; i + 1 < line.size(); ++i)
        if (SegmentCrosses(QLineF(line[i], line[i + 1]), rect))
            return true;
    // A single point has no segments, so it is tested by itself.
    return line.size() == 1 && rect.contains(line.front());
}

QRectF ClearSpot(const std::vector<QRectF>& candidates, const QPolygonF& line, const std::vector<QRectF>& taken)
{
    for (const QRectF& c : candidates) {
        const QRectF room = c.adjusted(-kClearance, -kClearance, kClearance, kClearance);
        if (!LineCrosses(line, room) &&
            std::none_of(taken.begin(), taken.end(), [&](const QRectF& t) { return t.intersects(room); }))
            return c;
    }
    return candidates.empty() ? QRectF() : candidates.back();
}

}  // namespace lumvik
