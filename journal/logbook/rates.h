#pragma once
// The tax-free mileage allowance per mil (10 km) by vehicle kind and period,
// and the yearly limits a logbook is kept for. One dated table of figures
// (rates.cpp); a new year's figures are a row there, not code.

#include <optional>
#include <span>

#include "journal/date_range.h"
#include "journal/logbook/logbook.h"

namespace lumvik {

struct AllowanceRate {
    int fromYear = 0, fromMonth = 1, fromDay = 1;  // in force from this day until the next row of its kind
    VehicleKind kind = VehicleKind::Own;
    int orePerMil = 0;  // 2500: 25.00 kr per 10 km
};

// Every row, by kind and then by date.
std::span<const AllowanceRate> AllowanceRates();

// The row in force for `kind` on `day`, or none before the table begins.
const AllowanceRate* AllowanceRateOn(VehicleKind kind, LocalDay day);

// The day a row comes into force.
LocalDay RateFrom(const AllowanceRate& rate);

// Private use of a company car without a benefit: at most this many
// occasions (days with private driving) and kilometres in a year.
inline constexpr int kPrivateOccasionLimit = 10;
inline constexpr double kPrivateKmLimit = 1000;
// Business driving in a year from which the car benefit is lowered.
inline constexpr double kBusinessKmThreshold = 30000;

}  // namespace lumvik
