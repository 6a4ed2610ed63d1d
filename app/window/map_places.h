#pragma once
// The named places on the map: each a translucent circle of its radius in
// metres at the map's scale, with its name beside it. Painted by the map's
// worker over the tracks; there are few places, so every one in view is
// drawn at every zoom, and what was drawn is kept for looking at.

#include <QPointF>
#include <QString>
#include <memory>
#include <vector>

#include "app/window/web_mercator.h"
#include "journal/logbook/logbook.h"

class QPainter;

namespace lumvik {

using PlaceList = std::shared_ptr<const std::vector<Place>>;

// A place as it landed in a picture: where, how large, and its name.
struct DrawnPlace {
    QString name;
    QPointF centre;         // widget pixels
    double radiusPixels = 0;
};

// Paints the places that reach into the viewport and gives them back.
std::vector<DrawnPlace> PaintPlaces(QPainter& painter, const std::vector<Place>& places, const MapViewport& viewport);

}  // namespace lumvik
