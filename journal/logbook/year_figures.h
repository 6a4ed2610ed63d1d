#pragma once
// The figures a logbook is kept for, over a year or any period of one unit:
// the odometer at its start and end, business and private km, private
// occasions against the limits of a company car without a benefit, business
// km against the threshold that lowers the benefit, the tax-free allowance
// by rate period and vehicle kind, and what is still missing (class,
// purpose).

#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

#include "journal/logbook/logbook.h"
#include "journal/logbook/odometer.h"

namespace lumvik {

// The allowance for the business km driven under one rate.
struct AllowancePart {
    LocalDay rateFrom = 0;
    VehicleKind kind = VehicleKind::Own;
    int orePerMil = 0;
    double km = 0;
    double kronor = 0;
};

struct YearFigures {
    QString unit;
    LocalDay from = 0, to = 0;  // both included
    std::vector<QString> registrations;  // the vehicles the unit sat in, in order
    bool companyCar = false;             // a company car for some of the period
    std::optional<double> odometerStart, odometerEnd;
    std::size_t trips = 0, businessTrips = 0, privateTrips = 0;
    double businessKm = 0, privateKm = 0, unsetKm = 0;
    int privateOccasions = 0;  // days with private driving
    std::vector<AllowancePart> allowance;
    double allowanceKronor = 0;
    std::size_t withoutClass = 0;
    std::size_t withoutPurpose = 0;  // business trips without a purpose
    std::vector<OdometerDisagreement> disagreements;
};

// A trip's km: the odometer's distance where both ends are known, else the GPS km.
double TripKm(const LogbookTrip& trip, const TripOdometer& odometer);

// The figures of `unit` for the days [from, to] (local). Trips without a
// vehicle fitting count as the own car's.
YearFigures FiguresFor(const Logbook& book, const QString& unit, LocalDay from, LocalDay to);
YearFigures YearFiguresFor(const Logbook& book, const QString& unit, int year);

// Local midnight at the start of `day`, in the process's time zone.
JournalTime StartOfDay(LocalDay day);

}  // namespace lumvik
