#include "app/window/speed_profile_view.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace lumvik {

SpeedProfileView::SpeedProfileView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("speedProfile"));
    setMinimumHeight(120);
}

void SpeedProfileView::SetTexts(const QString& title, const QString& empty)
{
    title_ = title;
    empty_ = empty;
    update();
}

void SpeedProfileView::SetTrip(const Journal* journal, std::optional<std::size_t> trip, const RepairLimits& limits)
{
    steps_ = journal && trip ? SpeedProfileOf(*journal, *trip) : std::vector<SpeedStep>{};
    limits_ = limits;
    update();
}

void SpeedProfileView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setFont(QFont(font().family(), 8));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(6, 2, width() - 12, 16), Qt::AlignLeft | Qt::AlignVCenter, title_);
    if (steps_.empty()) {
        painter.setPen(Qt::gray);
        painter.drawText(rect(), Qt::AlignCenter, empty_);
        return;
    }
    const QRectF plot(40, 22, std::max(10, width() - 52), std::max(10, height() - 42));
    const double duration = std::max(1.0, steps_.back().toSeconds);
    double top = 10;
    for (const SpeedStep& s : steps_)
        top = std::max(top, s.kmh);
    top = std::max(top * 1.15, limits_.minSpeedKmh * 1.3);
    const bool maxVisible = limits_.maxSpeedKmh <= top;
    if (maxVisible)
        top = std::max(top, limits_.maxSpeedKmh * 1.05);
    const double bottom = std::min(0.0, std::min_element(steps_.begin(), steps_.end(), [](auto& a, auto& b) {
                                            return a.kmh < b.kmh;
                                        })->kmh);
    const auto x = [&](double seconds) { return plot.left() + seconds / duration * plot.width(); };
    const auto y = [&](double kmh) { return plot.bottom() - (kmh - bottom) / (top - bottom) * plot.height(); };

    // Axes with their end values.
    painter.setPen(QPen(Qt::gray, 1));
    painter.drawRect(plot);
    painter.setPen(Qt::darkGray);
    painter.drawText(QRectF(0, plot.top() - 6, plot.left() - 4, 12), Qt::AlignRight | Qt::AlignVCenter,
                     QString::number(std::round(top)));
    painter.drawText(QRectF(0, plot.bottom() - 6, plot.left() - 4, 12), Qt::AlignRight | Qt::AlignVCenter,
                     QString::number(std::round(bottom)));
    const int minutes = static_cast<int>(std::round(duration / 60));
    painter.drawText(QRectF(plot.left(), plot.bottom() + 2, plot.width(), 14), Qt::AlignRight | Qt::AlignTop,
                     QStringLiteral("%1 min").arg(minutes));
    painter.drawText(QRectF(plot.left(), plot.bottom() + 2, plot.width(), 14), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("0"));

    // The limits.
    painter.setRenderHint(QPainter::Antialiasing);
    QPen limitPen(QColor(0xc0, 0x30, 0x30), 1, Qt::DashLine);
    painter.setPen(limitPen);
    painter.drawLine(QPointF(plot.left(), y(limits_.minSpeedKmh)), QPointF(plot.right(), y(limits_.minSpeedKmh)));
    painter.drawText(QPointF(plot.right() - 60, y(limits_.minSpeedKmh) - 3), QStringLiteral("min %1").arg(limits_.minSpeedKmh));
    if (maxVisible) {
        painter.drawLine(QPointF(plot.left(), y(limits_.maxSpeedKmh)), QPointF(plot.right(), y(limits_.maxSpeedKmh)));
        painter.drawText(QPointF(plot.right() - 60, y(limits_.maxSpeedKmh) - 3), QStringLiteral("max %1").arg(limits_.maxSpeedKmh));
    } else {
        painter.drawText(QRectF(plot.left(), plot.top() + 2, plot.width() - 4, 12), Qt::AlignRight | Qt::AlignTop,
                         QStringLiteral("max %1 \u2191").arg(limits_.maxSpeedKmh));
    }

    // The steps.
    painter.setPen(QPen(QColor(0x1f, 0x5f, 0xb4), 2));
    QPolygonF line;
    for (const SpeedStep& s : steps_) {
        line << QPointF(x(s.fromSeconds), y(s.kmh)) << QPointF(x(s.toSeconds), y(s.kmh));
    }
    painter.drawPolyline(line);
}

}  // namespace lumvik
