/*
 * Paints a trip's speeds as a stepped line with both speed limits and a time axis. The setters
 * store their input and ask for a repaint; the layout is worked out in paintEvent from the
 * widget's current size. It stays in line_, limitLabels_ and timeLabels_ for the accessors, which
 * therefore describe the last paint and not a change made since. The line's points must be known
 * before the limit labels are placed, as these avoid it, yet the line is drawn last and lies on
 * top.
 */
#include "app/window/speed_profile_view.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace lumvik {

SpeedProfileView::SpeedProfileView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("speedProfile"));
    setMinimumHeight(120);
}

void SpeedProfileView::SetTexts(const QString& title, const QString& empty, const TimeUnitTexts& units)
{
    title_ = title;
    empty_ = empty;
    units_ = units;
    update();
}

void SpeedProfileView::SetLocale(const QLocale& locale)
{
    locale_ = locale;
    update();
}

void SpeedProfileView::SetTrip(const Journal* journal, std::optional<std::size_t> trip, const RepairLimits& limits)
{
    // Without a journal or a trip the steps are empty, and paintEvent shows the empty text. The
    // journal pointer is not kept, so a later change in the journal needs another call.
    steps_ = journal && trip ? SpeedProfileOf(*journal, *trip) : std::vector<SpeedStep>{};
    limits_ = limits;
    update();
}

void SpeedProfileView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QFont font(this->font().family(), 8);
    // Measures the same font that draws, so the label rectangles fit their texts.
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(6, 2, width() - 12, 16), Qt::AlignLeft | Qt::AlignVCenter, title_);
    // Cleared before the early return, so that a view without steps reports no layout from an
    // earlier trip.
    line_.clear();
    limitLabels_.clear();
    timeLabels_.clear();
    if (steps_.empty()) {
        painter.setPen(Qt::gray);
        painter.drawText(rect(), Qt::AlignCenter, empty_);
        return;
    }
    // Leaves 40 pixels at the left for the speeds, 22 above for the title, 12 at the right and 20
    // below for the times. The minimum of 10 keeps the plot from collapsing in a tiny widget.
    const QRectF plot(40, 22, std::max(10, width() - 52), std::max(10, height() - 42));
    // At least one second, because x divides by it.
    const double duration = std::max(1.0, steps_.back().toSeconds);
    double top = 10;
    for (const SpeedStep& s : steps_)
        top = std::max(top, s.kmh);
    // Leaves room above the fastest step and the lower limit. A fastest step of 60 and a lower
    // limit of 5 give 69.
    top = std::max(top * 1.15, limits_.minSpeedKmh * 1.3);
    // The upper limit is drawn to scale only if it already fits, so a distant one does not flatten
    // the steps. With a top of 69, a limit of 130 gets just a label with an arrow, while 68 is
    // drawn and raises the top to 71.4.
    const bool maxVisible = limits_.maxSpeedKmh <= top;
    if (maxVisible)
        top = std::max(top, limits_.maxSpeedKmh * 1.05);
    // Zero unless a step is negative. The early return above guarantees a step for min_element to
    // find.
    const double bottom = std::min(0.0, std::min_element(steps_.begin(), steps_.end(), [](auto& a, auto& b) {
                                            return a.kmh < b.kmh;
                                        })->kmh);
    const auto x = [&](double seconds) { return plot.left() + seconds / duration * plot.width(); };
    const auto y = [&](double kmh) { return plot.bottom() - (kmh - bottom) / (top - bottom) * plot.height(); };
    // Each step gives its two ends at one height; the polyline then joins a step's end to the next
    // one's start.
    for (const SpeedStep& s : steps_)
        line_ << QPointF(x(s.fromSeconds), y(s.kmh)) << QPointF(x(s.toSeconds), y(s.kmh));

    // Axes with their end values; the time ticks in the span's unit, each
    // label dropped where it would run into the one before.
    painter.setPen(QPen(Qt::gray, 1));
    painter.drawRect(plot);
    painter.setPen(Qt::darkGray);
    painter.drawText(QRectF(0, plot.top() - 6, plot.left() - 4, 12), Qt::AlignRight | Qt::AlignVCenter,
                     locale_.toString(std::round(top)));
    painter.drawText(QRectF(0, plot.bottom() - 6, plot.left() - 4, 12), Qt::AlignRight | Qt::AlignVCenter,
                     locale_.toString(std::round(bottom)));
    double lastRight = -1e9;
    for (const TimeTick& tick : TimeTicks(duration, locale_, units_)) {
        const double at = x(tick.seconds);
        const double w = metrics.horizontalAdvance(tick.label);
        // Centred under its tick but held inside the plot, so the label at 0 starts at the left
        // edge.
        const double left = std::clamp(at - w / 2, plot.left(), plot.right() - w);
        // A skipped label loses its tick mark too and is not listed in timeLabels_.
        if (left < lastRight + 6)
            continue;
        painter.drawLine(QPointF(at, plot.bottom()), QPointF(at, plot.bottom() + 3));
        painter.drawText(QRectF(left, plot.bottom() + 3, w + 1, metrics.height()), Qt::AlignLeft | Qt::AlignTop,
                         tick.label);
        timeLabels_ << tick.label;
        lastRight = left + w;
    }

    // The limits, each label on the first side of its line the steps leave
    // free; failing that, beside the title, above the plot.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xc0, 0x30, 0x30), 1, Qt::DashLine));
    const auto place = [&](const QString& text, std::vector<QRectF> candidates) {
        const QSizeF size(metrics.horizontalAdvance(text) + 2, metrics.height());
        // The second place in the title row is one label width and 8 pixels further left, for when
        // the other limit's label has the first.
        for (const double shift : {0.0, size.width() + 8})
            candidates.emplace_back(QPointF(plot.right() - size.width() - shift, 3), size);
        const QRectF spot = ClearSpot(candidates, line_, limitLabels_);
        limitLabels_.push_back(spot);
        painter.drawText(spot, Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    const auto around = [&](double at, double w) {
        const double h = metrics.height();
        // In order of preference: right above the line, right below it, left above, left below.
        return std::vector<QRectF>{{plot.right() - w - 4, at - h - 1, w, h}, {plot.right() - w - 4, at + 1, w, h},
                                   {plot.left() + 4, at - h - 1, w, h}, {plot.left() + 4, at + 1, w, h}};
    };
    const QString minText = QStringLiteral("min %1").arg(locale_.toString(limits_.minSpeedKmh));
    const QString maxText = maxVisible ? QStringLiteral("max %1").arg(locale_.toString(limits_.maxSpeedKmh))
                                       : QStringLiteral("max %1 \u2191").arg(locale_.toString(limits_.maxSpeedKmh));
    const double minY = y(limits_.minSpeedKmh);
    painter.drawLine(QPointF(plot.left(), minY), QPointF(plot.right(), minY));
    painter.setPen(QColor(0xc0, 0x30, 0x30));
    // The lower limit's label is placed first, so the upper one has to make way for it.
    place(minText, around(minY, metrics.horizontalAdvance(minText) + 2));
    if (maxVisible) {
        const double maxY = y(limits_.maxSpeedKmh);
        painter.setPen(QPen(QColor(0xc0, 0x30, 0x30), 1, Qt::DashLine));
        painter.drawLine(QPointF(plot.left(), maxY), QPointF(plot.right(), maxY));
        painter.setPen(QColor(0xc0, 0x30, 0x30));
        place(maxText, around(maxY, metrics.horizontalAdvance(maxText) + 2));
    } else {
        // Above the plot's top: in its top corners.
        const double w = metrics.horizontalAdvance(maxText) + 2;
        place(maxText, {{plot.right() - w - 4, plot.top() + 2, w, metrics.height()},
                        {plot.left() + 4, plot.top() + 2, w, metrics.height()}});
    }

    // The steps.
    painter.setPen(QPen(QColor(0x1f, 0x5f, 0xb4), 2));
    painter.drawPolyline(line_);
}

}  // namespace lumvik
