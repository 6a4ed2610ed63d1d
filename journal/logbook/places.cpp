/*
 * Finds which named circle holds a point and uses that to label trips and to suggest a class and
 * purpose for them. PlaceIndex enters each place in every grid cell its circle may touch; a lookup
 * then reads one cell and measures the true distance to the places listed there. The grid only
 * narrows the search, so it may list too many places but must never miss one. The functions at the
 * end all go through PlaceAt and so agree on the nearest place.
 */
#include "journal/logbook/places.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumvik {

namespace {

constexpr double kEarthRadiusMetres = 6371008.8;
// About 111195 metres; a degree of longitude is this times the cosine of the latitude.
constexpr double kMetresPerDegree = kEarthRadiusMetres * std::numbers::pi / 180.0;

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

}  // namespace

double DistanceMetres(const GeoPoint& a, const GeoPoint& b)
{
    const double dLat = Radians(b.latitude - a.latitude);
    const double dLon = Radians(b.longitude - a.longitude);
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(Radians(a.latitude)) * std::cos(Radians(b.latitude)) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can lift the root just above 1 for points on opposite sides of the earth, where
    // asin would give NaN.
    return 2 * kEarthRadiusMetres * std::asin(std::min(1.0, std::sqrt(h)));
}

PlaceIndex::PlaceIndex(const std::vector<Place>& places) : places_(places)
{
    // Cells about as tall as the widest circle: a place then spans a few
    // cells, and a cell holds few places where places are small. Across
    // the longitudes a whole number of cells, so that they wrap at ±180°.
    double widest = 0;
    for (const Place& p : places)
        widest = std::max(widest, p.radiusMetres);
    // A widest radius of 150 m gives cells of about 0.0027 degrees. The lower bound keeps the size
    // above zero when there are no places or all radii are 0; the upper one caps it at a degree,
    // and a larger circle simply fills more cells.
    cellDegrees_ = std::clamp(2 * widest / kMetresPerDegree, 0.002, 1.0);
    // Rounded up to a whole count, 133435 for that example, and the width is then fitted to the
    // count, so the last cell ends exactly where the first begins.
    lonCells_ = static_cast<int64_t>(std::ceil(360.0 / cellDegrees_));
    lonCellDegrees_ = 360.0 / static_cast<double>(lonCells_);

    for (uint32_t i = 0; i < places.size(); ++i) {
        const Place& p = places[i];
        // A negative radius is entered as a bare point, yet PlaceAt never picks it, as no distance
        // is below zero.
        const double r = std::max(0.0, p.radiusMetres);
        const double dLat = r / kMetresPerDegree;
        const double reach = std::abs(p.position.latitude) + dLat;
        // A circle that holds a pole spans every longitude; elsewhere its
        // widest point is at most as wide as at its edge nearer the pole.
        const double dLon = reach >= 90 ? 180.0 : std::min(180.0, r / (kMetresPerDegree * std::cos(Radians(reach))));
        const int64_t lat0 = static_cast<int64_t>(std::floor((p.position.latitude - dLat) / cellDegrees_));
        const int64_t lat1 = static_cast<int64_t>(std::floor((p.position.latitude + dLat) / cellDegrees_));
        int64_t lon0 = static_cast<int64_t>(std::floor((p.position.longitude - dLon) / lonCellDegrees_));
        int64_t lon1 = static_cast<int64_t>(std::floor((p.position.longitude + dLon) / lonCellDegrees_));
        // Without this, a circle reaching round the earth would wrap onto cells it has already
        // entered and be listed twice there.
        if (lon1 - lon0 + 1 >= lonCells_)
            lon0 = 0, lon1 = lonCells_ - 1;
        for (int64_t la = lat0; la <= lat1; ++la)
            for (int64_t lo = lon0; lo <= lon1; ++lo)
                cells_[Key(la, lo)].push_back(i);
    }
}

int64_t PlaceIndex::Key(int64_t latCell, int64_t lonCell) const
{
    // C++ keeps the sign in a remainder, so the count is added before the second one: cell -1
    // becomes the last cell and a circle across 180° stays whole. With the longitude part held
    // from 0 to lonCells_ - 1, two rows of latitude never share a key.
    return latCell * lonCells_ + ((lonCell % lonCells_) + lonCells_) % lonCells_;
}

int64_t PlaceIndex::CellOf(double latitude, double longitude) const
{
    return Key(static_cast<int64_t>(std::floor(latitude / cellDegrees_)),
               static_cast<int64_t>(std::floor(longitude / lonCellDegrees_)));
}

std::optional<std::size_t> PlaceIndex::PlaceAt(const GeoPoint& point) const
{
    const auto cell = cells_.find(CellOf(point.latitude, point.longitude));
    if (cell == cells_.end())
        return std::nullopt;
    std::optional<std::size_t> best;
    double bestMetres = 0;
    for (const uint32_t i : cell->second) {
        const double d = DistanceMetres(point, places_[i].position);
        // The edge belongs to the circle. At equal distances the lower index wins, so the order of
        // the user's places settles ties.
        if (d <= places_[i].radiusMetres && (!best || d < bestMetres || (d == bestMetres && i < *best))) {
            best = i;
            bestMetres = d;
        }
    }
    return best;
}

std::vector<TripPlaces> LabelTrips(const std::vector<const LogbookTrip*>& trips, const PlaceIndex& index)
{
    std::vector<TripPlaces> labels;
    labels.reserve(trips.size());
    // A trip without a fix still gets an entry with empty labels, so labels and trips match by
    // position.
    for (const LogbookTrip* t : trips)
        labels.push_back({index.PlaceAt(t->from), index.PlaceAt(t->to)});
    return labels;
}

QString EndpointText(const PlaceIndex& index, const std::optional<GeoPoint>& point)
{
    if (!point)
        return QStringLiteral("–");
    if (const auto at = index.PlaceAt(*point)) {
        const Place& place = index.places()[*at];
        return place.address.isEmpty() ? place.name : place.name + QStringLiteral(", ") + place.address;
    }
    // Positions read the same in every language: a dot and a comma between.
    return QStringLiteral("%1, %2").arg(point->latitude, 0, 'f', 5).arg(point->longitude, 0, 'f', 5);
}

std::vector<PlaceAssignment> TripsPlaceWouldClassify(const std::vector<const LogbookTrip*>& trips,
                                                     const PlaceIndex& index, std::size_t place)
{
    std::vector<PlaceAssignment> out;
    if (place >= index.places().size())
        return out;
    const Place& p = index.places()[place];
    for (const LogbookTrip* t : trips) {
        // An end without a fix or outside every circle compares unequal to any index, so it is
        // skipped too, as is one that lies nearer another place.
        if (index.PlaceAt(t->to) != place)
            continue;
        PlaceAssignment a{t->id, {}, {}};
        // Class and purpose are filled separately: a trip already marked private but without a
        // purpose takes only the purpose. What the user has set is never replaced.
        if (p.tripClass != TripClass::Unset && t->tripClass == TripClass::Unset)
            a.tripClass = p.tripClass;
        if (!p.purpose.isEmpty() && t->purpose.isEmpty())
            a.purpose = p.purpose;
        // Trips that would gain nothing are left out.
        if (a.tripClass || a.purpose)
            out.push_back(std::move(a));
    }
    return out;
}

}  // namespace lumvik
