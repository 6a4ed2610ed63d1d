/*
 * Projects places into the viewport, paints a circle and a name for those that reach into it, and
 * returns what it painted. The circle's size comes from the scale at the place's own latitude. The
 * painter comes back with its font and pen changed and no brush, so later drawing must set its
 * own.
 */
#include "app/window/map_places.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace lumvik {

namespace {

const QColor kFill(0xe0, 0x8a, 0x1e, 56);
const QColor kEdge(0xc0, 0x6a, 0x00, 200);
const QColor kName(0x6a, 0x3a, 0x00);
// A circle smaller than this on screen is drawn at this size, so a place
// stays findable when zoomed out.
constexpr double kLeastRadius = 4;

}  // namespace

std::vector<DrawnPlace> PaintPlaces(QPainter& painter, const std::vector<Place>& places, const MapViewport& viewport)
{
    std::vector<DrawnPlace> drawn;
    const QRectF view(QPointF(0, 0), viewport.size());
    QFont font = painter.font();
    font.setPointSizeF(8);
    font.setBold(true);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    for (const Place& place : places) {
        const QPointF centre = viewport.ToScreen(Project(place.position.latitude, place.position.longitude));
        // At 50 metres per pixel a place of 100 metres would get 2 pixels and is raised to 4; at
        // 10 it gets its true 10.
        const double radius =
            std::max(kLeastRadius, place.radiusMetres / viewport.MetresPerPixel(place.position.latitude));
        const QRectF box(centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
        // The circle's box alone decides: a name that would reach into the view goes with its
        // circle.
        if (!box.intersects(view))
            continue;
        painter.setPen(QPen(kEdge, 1.5));
        painter.setBrush(kFill);
        painter.drawEllipse(centre, radius, radius);
        // The name to the right of the circle, on its middle line.
        const QRectF label(centre.x() + std::min(radius, 40.0) + 3, centre.y() - metrics.height() / 2,
                           metrics.horizontalAdvance(place.name) + 2, metrics.height());
        // Four pale copies, one pixel off each way, outline the dark name so it stays readable
        // over tracks. They must come first, or they would cover it.
        painter.setPen(QColor(255, 255, 255, 220));
        for (const QPointF& d : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
            painter.drawText(label.translated(d), Qt::AlignLeft | Qt::AlignVCenter, place.name);
        painter.setPen(kName);
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, place.name);
        drawn.push_back({place.name, centre, radius});
    }
    painter.setBrush(Qt::NoBrush);
    return drawn;
}

}  // namespace lumvik
