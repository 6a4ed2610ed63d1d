#pragma once
// Named places: a trip's start and end are labelled by the nearest place
// whose circle holds them. The places sit in a grid of cells of a fixed size
// in degrees, each place in every cell its circle touches, so a point is
// measured only against the few places of its own cell: a whole memory's
// trips against a few hundred places stays a matter of milliseconds.

#include <QString>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "journal/logbook/logbook.h"

namespace lumvik {

// Great-circle distance in metres (haversine, mean earth radius).
double DistanceMetres(const GeoPoint& a, const GeoPoint& b);

class PlaceIndex {
public:
    // `places` must outlive the index and stay unchanged.
    explicit PlaceIndex(const std::vector<Place>& places);

    // The index into the places of the nearest one whose circle holds
    // `point` (the first of equally near ones), or none.
    std::optional<std::size_t> PlaceAt(const GeoPoint& point) const;
    std::optional<std::size_t> PlaceAt(const std::optional<GeoPoint>& point) const
    {
        return point ? PlaceAt(*point) : std::nullopt;
    }

    const std::vector<Place>& places() const { return places_; }

private:
    int64_t Key(int64_t latCell, int64_t lonCell) const;
    int64_t CellOf(double latitude, double longitude) const;

    const std::vector<Place>& places_;
    double cellDegrees_ = 0.01;  // of latitude
    int64_t lonCells_ = 36000;   // around the earth
    double lonCellDegrees_ = 0.01;
    std::unordered_map<int64_t, std::vector<uint32_t>> cells_;
};

// Where a trip began and ended, as indexes into the places.
struct TripPlaces {
    std::optional<std::size_t> from, to;
};

// The labels of `trips`, in their order.
std::vector<TripPlaces> LabelTrips(const std::vector<const LogbookTrip*>& trips, const PlaceIndex& index);

// How an end is written: "name, address" of its place, else the position with
// five decimals ("59.32931, 18.06858"), else "–".
QString EndpointText(const PlaceIndex& index, const std::optional<GeoPoint>& point);

// What a place gives a trip that ends in it and has none yet.
struct PlaceAssignment {
    int64_t tripId = 0;
    std::optional<TripClass> tripClass;  // set: the trip's class was unset
    std::optional<QString> purpose;      // set: the trip had no purpose
};

// The trips that place `place` would classify: those whose end it labels
// (it is the nearest place holding the end) and that lack the class or the
// purpose it carries. The archive records these as set by the place.
std::vector<PlaceAssignment> TripsPlaceWouldClassify(const std::vector<const LogbookTrip*>& trips,
                                                     const PlaceIndex& index, std::size_t place);

}  // namespace lumvik
