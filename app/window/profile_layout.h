#pragma once
// Layout of the speed profile's text: the time axis in the unit its span
// reads best in, and a place for a label that keeps clear of the plotted
// line. No widgets, so the tests can check them as they are.

#include <QLocale>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <vector>

namespace lumvik {

// The texts of the time units, each with %1 for the number.
struct TimeUnitTexts {
    QString minutes, hours, days;
};

struct TimeTick {
    double seconds;
    QString label;
};

// Ticks from 0 to at most `spanSeconds`, about four apart: minutes up to two
// hours, hours up to two days, days beyond; the numbers in the locale's way.
std::vector<TimeTick> TimeTicks(double spanSeconds, const QLocale& locale, const TimeUnitTexts& units);

// Whether a segment of the line passes through the rectangle.
bool LineCrosses(const QPolygonF& line, const QRectF& rect);

// The first candidate that neither the line nor any of `taken` touches; the
// last candidate when every one is touched.
QRectF ClearSpot(const std::vector<QRectF>& candidates, const QPolygonF& line, const std::vector<QRectF>& taken);

}  // namespace lumvik
