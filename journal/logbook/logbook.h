#pragma once
// The logbook kept for the tax office: what the archive holds about each trip
// besides the unit's own points (class, purpose, contact, driver, note, and
// whether it changed after its month was sealed), the places the user names,
// which vehicle a unit is fitted in, and the odometer readings the user
// takes. Plain values: whoever keeps them (the archive) fills these, and the
// labelling, the odometer, the year's figures and the report read them.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "journal/date_range.h"
#include "journal/journal.h"

namespace lumvik {

enum class TripClass : uint8_t { Unset, Business, Private };

enum class VehicleKind : uint8_t { Own, CompanyPetrol, CompanyDiesel, CompanyElectric };

// Degrees, WGS 84 as the unit writes them.
struct GeoPoint {
    double latitude = 0, longitude = 0;
};

// A value of a trip changed after the seal of its month: what it was when
// sealed, and what it is now.
struct SealedChange {
    QString field;     // as the archive names it: "class", "purpose", ...
    QString original;  // at the seal
    QString current;
    int64_t changedUtc = 0;  // seconds since 1970 UTC
};

struct LogbookTrip {
    int64_t id = 0;  // the archive's stable id
    QString unit;
    JournalTime start, end;
    std::optional<GeoPoint> from, to;  // none: no fix
    double gpsKm = 0;                  // the unit's trip meter
    TripClass tripClass = TripClass::Unset;
    QString purpose, contact, driver, note;
    bool repairWouldDrop = false;  // the checks would drop its start point
    std::vector<SealedChange> changedAfterSeal;
};

// A circle the user named; trips that start or end in it are labelled by it.
struct Place {
    QString name;
    GeoPoint position;
    double radiusMetres = 150;
    QString address;  // free text; empty: none
    // What trips ending here take when they have none yet.
    TripClass tripClass = TripClass::Unset;
    QString purpose;
};

// A unit sits in one vehicle from a day on, until it is fitted in another.
struct VehicleFitting {
    QString unit;
    QString registration;
    VehicleKind kind = VehicleKind::Own;
    LocalDay from = 0;
};

// The vehicle's odometer as the user read it.
struct OdometerReading {
    QString unit;
    JournalTime at;
    double km = 0;
};

// A month sealed in the archive, with the hash of its trips at the seal.
struct SealedMonth {
    QString unit;
    int year = 0, month = 0;
    QString hash;  // hexadecimal
};

// Everything the year's figures and the report need, for one or more units.
struct Logbook {
    std::vector<LogbookTrip> trips;
    std::vector<Place> places;
    std::vector<VehicleFitting> fittings;
    std::vector<OdometerReading> readings;
    std::vector<SealedMonth> seals;
};

// The fitting of `unit` in force on `day` (the latest that began on or
// before it), or none.
const VehicleFitting* FittingOn(const std::vector<VehicleFitting>& fittings, const QString& unit, LocalDay day);

// A trip's local start day.
inline LocalDay StartDay(const LogbookTrip& trip) { return LocalDayOf(trip.start); }

// The trips of `unit` (all units when empty) that start in `range`, by start time.
std::vector<const LogbookTrip*> TripsIn(const Logbook& book, const QString& unit, const DateRange& range);

}  // namespace lumvik
