/*
 * Works out one unit's logbook figures for a span of local days. FiguresFor builds an odometer
 * model, reads it at both ends of the span, then goes once through the trips in it, adding km by
 * class and gathering private days and allowance parts. The parts become kronor only after that
 * pass, when their km are complete. TripKm settles each trip's distance, and StartOfDay turns the
 * day limits into instants.
 */
#include "journal/logbook/year_figures.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "journal/logbook/rates.h"

namespace lumvik {

double TripKm(const LogbookTrip& trip, const TripOdometer& odometer)
{
    // An end reading below the start, say 1190 after 1200, falls through to the GPS km, so a
    // distance from the odometer is never negative.
    if (odometer.start && odometer.end && *odometer.end >= *odometer.start)
        return *odometer.end - *odometer.start;
    return trip.gpsKm;
}

JournalTime StartOfDay(LocalDay day)
{
    // A LocalDay counts days from 1 January 1970, so day 31 is 1 February 1970.
    const QDate date = QDate(1970, 1, 1).addDays(day);
    const QDateTime local(date, QTime(0, 0));
    return {local.toSecsSinceEpoch(), local.offsetFromUtc()};
}

YearFigures FiguresFor(const Logbook& book, const QString& unit, LocalDay from, LocalDay to)
{
    YearFigures fig;
    fig.unit = unit;
    fig.from = from;
    fig.to = to;
    // No range is given here, so the model also gets trips from outside the period.
    const std::vector<const LogbookTrip*> all = TripsIn(book, unit, {});
    const OdometerModel odometer(unit, all, book.readings, book.fittings);
    fig.odometerStart = odometer.At(StartOfDay(from));
    // `to` is included, so the end is the midnight that closes it.
    fig.odometerEnd = odometer.At(StartOfDay(to + 1));

    // The fittings in force during the period.
    for (const VehicleFitting& f : book.fittings) {
        if (f.unit != unit)
            continue;
        const VehicleFitting* atStart = FittingOn(book.fittings, unit, from);
        // A fitting from before the period counts only when it is the one in force on the first
        // day. The test compares addresses, so FittingOn has to point into book.fittings itself.
        if (f.from > to || (f.from < from && atStart != &f))
            continue;
        if (std::find(fig.registrations.begin(), fig.registrations.end(), f.registration) == fig.registrations.end())
            fig.registrations.push_back(f.registration);
        fig.companyCar = fig.companyCar || f.kind != VehicleKind::Own;
    }

    std::set<LocalDay> privateDays;
    std::map<std::tuple<LocalDay, int>, AllowancePart> parts;  // by rate start and kind
    for (const LogbookTrip* t : TripsIn(book, unit, DateRange{from, to})) {
        const double km = TripKm(*t, odometer.Of(*t));
        ++fig.trips;
        switch (t->tripClass) {
        case TripClass::Business: {
            ++fig.businessTrips;
            fig.businessKm += km;
            if (t->purpose.trimmed().isEmpty())
                ++fig.withoutPurpose;
            const LocalDay day = StartDay(*t);
            const VehicleFitting* f = FittingOn(book.fittings, unit, day);
            const VehicleKind kind = f ? f->kind : VehicleKind::Own;
            // Without a rate for the day the trip stays in businessKm but earns no allowance.
            if (const AllowanceRate* rate = AllowanceRateOn(kind, day)) {
                AllowancePart& part = parts[{RateFrom(*rate), static_cast<int>(kind)}];
                part.rateFrom = RateFrom(*rate);
                part.kind = kind;
                part.orePerMil = rate->orePerMil;
                part.km += km;
            }
            break;
        }
        case TripClass::Private:
            ++fig.privateTrips;
            fig.privateKm += km;
            privateDays.insert(StartDay(*t));
            break;
        case TripClass::Unset:
            fig.unsetKm += km;
            ++fig.withoutClass;
            break;
        }
    }
    fig.privateOccasions = static_cast<int>(privateDays.size());
    // The map hands out the parts by rate start and then kind, which becomes the order of
    // fig.allowance. For example, 120 km at 2500 is 12 mil of 25.00 kr, 300 kr.
    for (auto& [key, part] : parts) {
        // Per mil of 10 km, in kronor.
        part.kronor = part.km / 10.0 * part.orePerMil / 100.0;
        fig.allowanceKronor += part.kronor;
        fig.allowance.push_back(part);
    }

    // Disagreements between readings that reach into the period.
    const int64_t begin = StartOfDay(from).utcSeconds, end = StartOfDay(to + 1).utcSeconds;
    for (const OdometerDisagreement& d : odometer.disagreements())
        if (d.to.at.utcSeconds >= begin && d.from.at.utcSeconds < end)
            fig.disagreements.push_back(d);
    return fig;
}

YearFigures YearFiguresFor(const Logbook& book, const QString& unit, int year)
{
    return FiguresFor(book, unit, MakeLocalDay(year, 1, 1).value_or(0), MakeLocalDay(year, 12, 31).value_or(0));
}

}  // namespace lumvik
