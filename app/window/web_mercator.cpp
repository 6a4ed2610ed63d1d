/*
 * Maps latitude and longitude to points of a unit square, and those points to widget pixels and
 * back. MapViewport keeps a centre in the square, the widget size and a scale in pixels per world
 * width, and both screen mappings are built from these three. Fit and ZoomAt set the scale through
 * SetWorldPixels, so its limits bind them too. The size must be set before Fit, which derives the
 * scale from it.
 */
#include "app/window/web_mercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumvik {

namespace {

constexpr double kEarthCircumferenceMetres = 40075016.686;  // the sphere Web Mercator uses
constexpr double kMaxWorldPixels = MapViewport::kTilePixels * (1 << 24);  // beyond any trip's detail

}  // namespace

MercatorPoint Project(double latitude, double longitude)
{
    // At a pole s would be 1 or -1 and the logarithm infinite. Longitude is not limited: 190 gives
    // x = 1.028, outside the square.
    const double lat = std::clamp(latitude, -kMercatorMaxLatitude, kMercatorMaxLatitude);
    const double s = std::sin(lat * std::numbers::pi / 180.0);
    return {(longitude + 180.0) / 360.0, 0.5 - std::log((1 + s) / (1 - s)) / (4 * std::numbers::pi)};
}

double LatitudeOf(const MercatorPoint& p)
{
    return std::atan(std::sinh(std::numbers::pi * (1 - 2 * p.y))) * 180.0 / std::numbers::pi;
}

double LongitudeOf(const MercatorPoint& p)
{
    return p.x * 360.0 - 180.0;
}

void MapViewport::SetWorldPixels(double pixels)
{
    worldPixels_ = std::clamp(pixels, kTilePixels / 4, kMaxWorldPixels);
}

QPointF MapViewport::ToScreen(const MercatorPoint& p) const
{
    return {(p.x - center_.x) * worldPixels_ + size_.width() / 2, (p.y - center_.y) * worldPixels_ + size_.height() / 2};
}

MercatorPoint MapViewport::ToWorld(const QPointF& screen) const
{
    return {center_.x + (screen.x() - size_.width() / 2) / worldPixels_,
            center_.y + (screen.y() - size_.height() / 2) / worldPixels_};
}

void MapViewport::Fit(const MercatorPoint& min, const MercatorPoint& max, double marginPixels, double minimumSpan)
{
    center_ = {(min.x + max.x) / 2, (min.y + max.y) / 2};
    const double spanX = std::max(max.x - min.x, minimumSpan);
    const double spanY = std::max(max.y - min.y, minimumSpan);
    const double width = std::max(1.0, size_.width() - 2 * marginPixels);
    const double height = std::max(1.0, size_.height() - 2 * marginPixels);
    // The tighter side decides: 360 x 260 usable pixels for a box 0.01 wide and 0.02 high give
    // min(36000, 13000) = 13000.
    SetWorldPixels(std::min(width / spanX, height / spanY));
}

void MapViewport::ZoomAt(const QPointF& screen, double factor)
{
    const MercatorPoint anchor = ToWorld(screen);
    SetWorldPixels(worldPixels_ * factor);
    // Put the anchor back under the pointer.
    const QPointF moved = ToScreen(anchor);
    // Divides by the scale after clamping, so the anchor stays put even at a zoom limit.
    center_.x += (moved.x() - screen.x()) / worldPixels_;
    center_.y += (moved.y() - screen.y()) / worldPixels_;
}

void MapViewport::Pan(const QPointF& pixels)
{
    center_.x -= pixels.x() / worldPixels_;
    center_.y -= pixels.y() / worldPixels_;
}

double MapViewport::MetresPerPixel(double latitude) const
{
    return kEarthCircumferenceMetres * std::cos(latitude * std::numbers::pi / 180.0) / worldPixels_;
}

}  // namespace lumvik
