// The map's projection and view: known places land on their known Web
// Mercator pixels (tiles), zooming keeps the point under the pointer, a
// fitted box lies inside the margins, and the scale follows the zoom.

#include <gtest/gtest.h>

#include <cmath>

#include "app/window/web_mercator.h"

namespace lumvik {
namespace {

// World pixels at zoom level z.
double Zoom(int z) { return MapViewport::kTilePixels * std::pow(2.0, z); }

TEST(WebMercator, KnownPlacesLandOnTheirKnownPixels)
{
    struct Place {
        const char* name;
        double latitude, longitude;
        int zoom;
        double x, y;  // world pixels
        int tileX, tileY;
    } const places[] = {
        {"null island", 0, 0, 0, 128, 128, 0, 0},
        {"north-west corner", kMercatorMaxLatitude, -180, 3, 0, 0, 0, 0},
        {"south-east corner", -kMercatorMaxLatitude, 180, 3, 2048, 2048, 8, 8},
        {"Stockholm", 59.3293, 18.0686, 10, 144229.15, 77093.55, 563, 301},
        {"Sydney", -33.8568, 151.2153, 10, 241183.62, 157300.06, 942, 614},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        // A view of the whole world at the zoom, its top-left corner at the
        // widget's: world pixels are widget pixels.
        MapViewport view;
        view.SetWorldPixels(Zoom(p.zoom));
        view.SetSize({Zoom(p.zoom), Zoom(p.zoom)});
        view.SetCenter({0.5, 0.5});
        const QPointF at = view.ToScreen(Project(p.latitude, p.longitude));
        EXPECT_NEAR(at.x(), p.x, 0.01);
        EXPECT_NEAR(at.y(), p.y, 0.01);
        EXPECT_EQ(std::min(static_cast<int>(at.x() / 256), (1 << p.zoom)), p.tileX);
        EXPECT_EQ(std::min(static_cast<int>(at.y() / 256), (1 << p.zoom)), p.tileY);
        // And back.
        const MercatorPoint world = view.ToWorld(at);
        EXPECT_NEAR(LatitudeOf(world), p.latitude, 1e-9);
        EXPECT_NEAR(LongitudeOf(world), p.longitude, 1e-9);
    }
}

TEST(WebMercator, FitZoomPanAndScale)
{
    MapViewport view;
    view.SetSize({400, 300});
    // Two points near Uppsala fitted with 20 pixels to spare.
    const MercatorPoint a = Project(59.85, 17.63), b = Project(59.90, 17.70);
    view.Fit({std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}, 20);
    for (const MercatorPoint& p : {a, b}) {
        const QPointF s = view.ToScreen(p);
        EXPECT_GE(s.x(), 20 - 1e-6);
        EXPECT_LE(s.x(), 380 + 1e-6);
        EXPECT_GE(s.y(), 20 - 1e-6);
        EXPECT_LE(s.y(), 280 + 1e-6);
    }
    // The taller side fills its height exactly.
    EXPECT_NEAR(std::abs(view.ToScreen(a).y() - view.ToScreen(b).y()), 260, 1e-6);

    const QPointF pointer(100, 50);
    const MercatorPoint under = view.ToWorld(pointer);
    const double before = view.worldPixels();
    view.ZoomAt(pointer, 2);
    EXPECT_DOUBLE_EQ(view.worldPixels(), 2 * before);
    EXPECT_NEAR(view.ToScreen(under).x(), pointer.x(), 1e-6);
    EXPECT_NEAR(view.ToScreen(under).y(), pointer.y(), 1e-6);

    view.Pan({30, -10});
    EXPECT_NEAR(view.ToScreen(under).x(), pointer.x() + 30, 1e-6);
    EXPECT_NEAR(view.ToScreen(under).y(), pointer.y() - 10, 1e-6);

    // On the equator at zoom 0 a pixel spans 156,543 m; at 60° half of it.
    view.SetWorldPixels(Zoom(0));
    EXPECT_NEAR(view.MetresPerPixel(0), 156543.03, 0.01);
    EXPECT_NEAR(view.MetresPerPixel(60), 156543.03 / 2, 0.01);
}

}  // namespace
}  // namespace lumvik
