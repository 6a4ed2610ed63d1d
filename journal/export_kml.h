#pragma once
// The journal as KML 2.2: a Document with a folder "Start and end points"
// holding every trip's start and end point as a Placemark ("Trip N start",
// "Trip N end", with its time), then one Placemark per trip named by its
// start time (local, with the UTC offset; "Trip N" when it has none), the
// CSV's figures as its description, a TimeSpan from its start to its end
// (UTC) and a LineString of its track points (those with a valid position
// and time, in time order; a Point when there is one, nothing when none).

#include <ostream>

#include "journal/date_range.h"
#include "journal/journal.h"

namespace lumvik {

void WriteJournalKml(const Journal& journal, std::ostream& out, const DateRange& range = {});

}  // namespace lumvik
