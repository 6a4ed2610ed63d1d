#pragma once
// The journal as GeoJSON (RFC 7946): a FeatureCollection with one Feature
// per trip. Its geometry is a LineString of the trip's track points (those
// with a valid position and time, in time order) as [longitude, latitude]
// with 6 decimals; a trip with a single such point has a Point, one with
// none a null geometry. Its properties are the CSV's columns under the same
// names: numbers as numbers, times as ISO 8601 text with the UTC offset, a
// value that is not there as null.

#include <ostream>

#include "journal/date_range.h"
#include "journal/journal.h"

namespace lumvik {

void WriteJournalGeoJson(const Journal& journal, std::ostream& out, const DateRange& range = {});

}  // namespace lumvik
