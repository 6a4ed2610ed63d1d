#pragma once
// The figures of a trip that the export formats carry, one row each: the
// column id the CSV's header, GeoJSON's properties and KML's description
// use, and how the value is written. A new field is one row here.

#include <span>
#include <string_view>

#include "journal/export_text.h"
#include "journal/journal.h"

namespace lumvik {

enum class TripField {
    Number, Start, End, StartLatitude, StartLongitude, EndLatitude, EndLongitude,
    Distance, Straight, Duration, Average, Check,
};

// How a format sets the value in its text: a number as it stands, a time
// or a phrase as text (quoted where the format quotes text).
enum class TripFieldKind { Number, Time, Phrase };

struct TripFieldInfo {
    TripField field;
    std::string_view id;  // "distance_km"
    TripFieldKind kind;
    // Whether the trip has the value (no end point, no fix or no valid
    // time leave it out).
    bool (*present)(const JournalTrip& trip);
    // The value without quotes, locale-free: times local with their UTC
    // offset, degrees with 6 decimals, kilometres with 2, speed with 1.
    void (*write)(ExportWriter& w, const JournalTrip& trip);
};

// Every field, in the CSV's column order.
std::span<const TripFieldInfo> TripFields();

// The check column's phrase: "ok" or the first failing check's name.
std::string_view TripCheckText(const JournalTrip& trip);

}  // namespace lumvik
