#pragma once
// Web Mercator, the projection of web maps, and the map view's window onto
// it: where a latitude/longitude lands in the widget at the current centre
// and zoom, the way back, fitting a box into view, zooming about a point,
// panning, and how many metres a pixel spans (for the scale bar). North is
// always up. No widgets: the trip map draws with it and the tests check it.

#include <QPointF>
#include <QSizeF>

namespace lumvik {

// A point of the world square: x from 0 (180° W) to 1 (180° E), y from 0
// (85.0511° N) to 1 (85.0511° S).
struct MercatorPoint {
    double x = 0.5, y = 0.5;
};

// The projection's latitude limit, beyond which the square ends.
constexpr double kMercatorMaxLatitude = 85.05112877980659;

MercatorPoint Project(double latitude, double longitude);
double LatitudeOf(const MercatorPoint& p);
double LongitudeOf(const MercatorPoint& p);

class MapViewport {
public:
    // Widget pixels across the whole world at zoom level 0 (one 256-pixel tile).
    static constexpr double kTilePixels = 256.0;

    void SetSize(const QSizeF& size) { size_ = size; }
    QSizeF size() const { return size_; }
    void SetCenter(const MercatorPoint& center) { center_ = center; }
    MercatorPoint center() const { return center_; }
    // Pixels across the whole world: 256 × 2^zoom.
    void SetWorldPixels(double pixels);
    double worldPixels() const { return worldPixels_; }

    QPointF ToScreen(const MercatorPoint& p) const;
    MercatorPoint ToWorld(const QPointF& screen) const;

    // Centres the box and zooms so it fits with `marginPixels` on every side;
    // a box smaller than `minimumSpan` of the world (a single point) is shown
    // at that span.
    void Fit(const MercatorPoint& min, const MercatorPoint& max, double marginPixels, double minimumSpan = 1e-5);
    // Zooms by `factor` keeping the world point under `screen` where it is.
    void ZoomAt(const QPointF& screen, double factor);
    // Moves the map with the pointer: the world under the pointer follows it.
    void Pan(const QPointF& pixels);

    // Ground metres one pixel spans at a latitude (on the equator at zoom 0,
    // about 156,543 m).
    double MetresPerPixel(double latitude) const;

private:
    QSizeF size_{256, 256};
    MercatorPoint center_;
    double worldPixels_ = kTilePixels;
};

}  // namespace lumvik
