#include "app/window/trip_map_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace lumvik {

namespace {

constexpr double kFitMargin = 24;
// A single point is shown about 2 km across.
constexpr double kPointSpan = 2000.0 / 40075016.686;

// 1, 2 or 5 times a power of ten, at most `limit`.
double NiceBelow(double limit)
{
    const double power = std::pow(10.0, std::floor(std::log10(limit)));
    for (const double m : {5.0, 2.0, 1.0})
        if (m * power <= limit)
            return m * power;
    return power;
}

QString DegreesLabel(double value, double step)
{
    const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    return QString::number(value, 'f', decimals) + QChar(0x00B0);
}

}  // namespace

TripMapView::TripMapView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tripMap"));
    setMinimumSize(200, 160);
    setCursor(Qt::OpenHandCursor);
}

void TripMapView::SetTrips(const Journal* journal, const std::vector<uint32_t>& trips, const RepairPreview* marks)
{
    points_.clear();
    tripEnds_.clear();
    if (journal) {
        for (const uint32_t k : trips) {
            const std::size_t first = journal->tripStarts[k];
            const std::size_t next = k + 1 < journal->TripCount() ? journal->tripStarts[k + 1] : journal->records.size();
            for (std::size_t i = first; i < next; ++i) {
                const TripRecord& r = journal->records[i];
                if (!IsValidPosition(r.latitude(), r.longitude()))
                    continue;
                points_.push_back({Project(r.latitude(), r.longitude()), r.kind(), marks && !marks->Kept(i)});
            }
            tripEnds_.push_back(static_cast<uint32_t>(points_.size()));
        }
    }
    FitToTrips();
    update();
}

std::size_t TripMapView::CrossedCount() const
{
    return static_cast<std::size_t>(std::count_if(points_.begin(), points_.end(), [](const Point& p) { return p.crossed; }));
}

void TripMapView::FitToTrips()
{
    viewport_.SetSize(size());
    if (points_.empty()) {
        viewport_.Fit({0, 0.1}, {1, 0.9}, kFitMargin);
        return;
    }
    MercatorPoint min{1, 1}, max{0, 0};
    for (const Point& p : points_) {
        min = {std::min(min.x, p.at.x), std::min(min.y, p.at.y)};
        max = {std::max(max.x, p.at.x), std::max(max.y, p.at.y)};
    }
    viewport_.Fit(min, max, kFitMargin, kPointSpan);
}

void TripMapView::resizeEvent(QResizeEvent*)
{
    FitToTrips();
}

void TripMapView::wheelEvent(QWheelEvent* event)
{
    viewport_.ZoomAt(event->position(), std::pow(1.0015, event->angleDelta().y()));
    update();
    event->accept();
}

void TripMapView::mousePressEvent(QMouseEvent* event)
{
    dragFrom_ = event->position();
}

void TripMapView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    viewport_.Pan(event->position() - dragFrom_);
    dragFrom_ = event->position();
    update();
}

void TripMapView::PaintGrid(QPainter& painter) const
{
    const MercatorPoint topLeft = viewport_.ToWorld({0, 0});
    const MercatorPoint bottomRight = viewport_.ToWorld({static_cast<double>(width()), static_cast<double>(height())});
    const double west = LongitudeOf(topLeft), east = LongitudeOf(bottomRight);
    const double north = LatitudeOf(topLeft), south = LatitudeOf(bottomRight);
    // About five lines across the wider span.
    const double step = NiceBelow(std::max({east - west, north - south, 1e-6}) / 4);
    painter.setPen(QPen(QColor(0xc8, 0xd3, 0xdc), 1));
    painter.setFont(QFont(font().family(), 7));
    const QColor label(0x7a, 0x8a, 0x99);
    for (double lon = std::ceil(std::max(west, -180.0) / step) * step; lon <= east && lon <= 180; lon += step) {
        const double x = viewport_.ToScreen(Project(0, lon)).x();
        painter.setPen(QPen(QColor(0xc8, 0xd3, 0xdc), 1));
        painter.drawLine(QPointF(x, 0), QPointF(x, height()));
        painter.setPen(label);
        painter.drawText(QPointF(x + 2, 10), DegreesLabel(lon, step));
    }
    for (double lat = std::ceil(std::max(south, -85.0) / step) * step; lat <= north && lat <= 85; lat += step) {
        const double y = viewport_.ToScreen(Project(lat, 0)).y();
        painter.setPen(QPen(QColor(0xc8, 0xd3, 0xdc), 1));
        painter.drawLine(QPointF(0, y), QPointF(width(), y));
        painter.setPen(label);
        painter.drawText(QPointF(2, y - 2), DegreesLabel(lat, step));
    }
}

void TripMapView::PaintScaleBar(QPainter& painter) const
{
    const double latitude = LatitudeOf(viewport_.center());
    const double metresPerPixel = viewport_.MetresPerPixel(latitude);
    const double metres = NiceBelow(metresPerPixel * 120);
    const double pixels = metres / metresPerPixel;
    const QString text = metres >= 1000 ? QStringLiteral("%1 km").arg(metres / 1000) : QStringLiteral("%1 m").arg(metres);
    const QPointF origin(12, height() - 14);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(origin, origin + QPointF(pixels, 0));
    painter.drawLine(origin, origin + QPointF(0, -5));
    painter.drawLine(origin + QPointF(pixels, 0), origin + QPointF(pixels, -5));
    painter.setFont(QFont(font().family(), 8));
    painter.drawText(origin + QPointF(4, -5), text);

    // North is up.
    const QPointF tip(width() - 18, 10);
    QPainterPath arrow;
    arrow.moveTo(tip);
    arrow.lineTo(tip + QPointF(6, 14));
    arrow.lineTo(tip + QPointF(-6, 14));
    arrow.closeSubpath();
    painter.fillPath(arrow, Qt::black);
    painter.drawText(QRectF(tip.x() - 8, tip.y() + 14, 16, 14), Qt::AlignCenter, QStringLiteral("N"));
}

void TripMapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xf3, 0xf1, 0xea));
    PaintGrid(painter);
    painter.setRenderHint(QPainter::Antialiasing);

    // The lines, then the points on top.
    painter.setPen(QPen(QColor(0x1f, 0x5f, 0xb4), 2));
    QPolygonF line;
    std::size_t begin = 0;
    for (const uint32_t end : tripEnds_) {
        line.clear();
        for (std::size_t i = begin; i < end; ++i)
            line << viewport_.ToScreen(points_[i].at);
        painter.drawPolyline(line);
        begin = end;
    }
    painter.setPen(QPen(Qt::black, 1));
    for (const Point& p : points_) {
        const QPointF at = viewport_.ToScreen(p.at);
        switch (p.kind) {
        case PointKind::Start:
            painter.setBrush(QColor(0x2e, 0xa0, 0x43));
            painter.drawEllipse(at, 4.5, 4.5);
            break;
        case PointKind::End:
            painter.setBrush(QColor(0xd0, 0x31, 0x2d));
            painter.drawRect(QRectF(at.x() - 4, at.y() - 4, 8, 8));
            break;
        case PointKind::Special:
            painter.setBrush(QColor(0xf0, 0x9a, 0x1a));
            painter.drawEllipse(at, 3, 3);
            break;
        }
    }
    painter.setPen(QPen(QColor(0xc0, 0x00, 0x00), 2.5));
    for (const Point& p : points_) {
        if (!p.crossed)
            continue;
        const QPointF at = viewport_.ToScreen(p.at);
        painter.drawLine(at + QPointF(-7, -7), at + QPointF(7, 7));
        painter.drawLine(at + QPointF(-7, 7), at + QPointF(7, -7));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    PaintScaleBar(painter);
}

}  // namespace lumvik
