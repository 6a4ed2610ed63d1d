#pragma once
// The logbook's trips as the report and the CSV print them: each with its
// odometer at start and end, its ends labelled by the named places, its km
// and the vehicle it was driven in. Made once for a period.

#include <QString>
#include <vector>

#include "journal/logbook/logbook.h"
#include "journal/logbook/odometer.h"

namespace lumvik {

struct LogbookRow {
    const LogbookTrip* trip = nullptr;
    TripOdometer odometer;
    QString from, to;  // place name and address, else coordinates
    double km = 0;     // odometer km where known, else GPS km
    QString registration;  // empty: no fitting
};

// The trips of `unit` (every unit when empty) that start in `range`, by
// start time. `book` must outlive the rows.
std::vector<LogbookRow> MakeLogbookRows(const Logbook& book, const QString& unit, const DateRange& range);

}  // namespace lumvik
