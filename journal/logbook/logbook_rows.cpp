/*
 * Joins each selected trip with its odometer, place labels, distance and vehicle, building one
 * odometer model per unit when that unit's first trip comes up and sharing it with the unit's
 * later rows.
 */
#include "journal/logbook/logbook_rows.h"

#include <map>
#include <memory>

#include "journal/logbook/places.h"
#include "journal/logbook/year_figures.h"

namespace lumvik {

std::vector<LogbookRow> MakeLogbookRows(const Logbook& book, const QString& unit, const DateRange& range)
{
    const std::vector<const LogbookTrip*> trips = TripsIn(book, unit, range);
    const PlaceIndex places(book.places);
    // Each unit's odometer runs over all of its trips, not just the period's.
    std::map<QString, std::unique_ptr<OdometerModel>> odometers;
    std::map<QString, std::vector<const LogbookTrip*>> unitTrips;

    std::vector<LogbookRow> rows;
    rows.reserve(trips.size());
    for (const LogbookTrip* t : trips) {
        auto& model = odometers[t->unit];
        if (!model) {
            // The empty range lifts the period's bounds: in a June report whose last reading is
            // from January, the GPS km driven since January count too.
            unitTrips[t->unit] = TripsIn(book, t->unit, {});
            model = std::make_unique<OdometerModel>(t->unit, unitTrips[t->unit], book.readings, book.fittings);
        }
        LogbookRow row;
        row.trip = t;
        row.odometer = model->Of(*t);
        row.from = EndpointText(places, t->from);
        row.to = EndpointText(places, t->to);
        // Needs the odometer set above, as its km are preferred to the GPS km.
        row.km = TripKm(*t, row.odometer);
        // The trip's start day decides the vehicle, as it does in the odometer model.
        if (const VehicleFitting* f = FittingOn(book.fittings, t->unit, StartDay(*t)))
            row.registration = f->registration;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace lumvik
