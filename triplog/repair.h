#pragma once
// The repair's work on the trip log in memory, apart from the unit: the
// checks that walk the log trip by trip, report every inconsistency as a
// line and collect the records that pass. RunRepair reads the log, calls
// RepairInMemory and writes the kept records back; the benchmark and the
// tests call it on arrays of their own.

#include <QLocale>
#include <QString>
#include <cstddef>
#include <functional>

#include "core/catalogue.h"
#include "triplog/date_adjustment.h"
#include "triplog/operations.h"
#include "triplog/record_time.h"
#include "triplog/trip_record.h"

namespace lumvik {

// Receives each report line of the checks, in order.
using LineSink = std::function<void(const QString&)>;

// What the checks need besides the records: message texts, number and date
// formats, the clock that says what "now" is, and where the record time
// conversion leaves its 1024-week correction.
struct RepairCheckEnvironment {
    const Catalogue& catalogue;
    QLocale locale;
    Clock clock;  // empty: the system clock
    DateAdjustment& dateAdjustment;
};

struct RepairCheckResult {
    std::size_t kept = 0;        // records committed to the output array
    std::size_t errorCount = 0;  // lines reported (errors, warnings and adjustments)
};

// The check phase over records[0 … count): a single pass that reports each
// finding through `addLine` and appends the records that pass to `output`,
// which must have room for `count` records. Records may be changed in place
// (a corrected date, a special point after an end point turned into a start
// point). The clock is read once, when the pass begins.
RepairCheckResult CheckTripLog(TripRecord* records, std::size_t count, const RepairOptions& options,
                               const RepairCheckEnvironment& env, TripRecord* output,
                               const LineSink& addLine);

// The repair's whole in-memory phase: sorts the records by time when the
// options ask for the whole-memory search, then runs the checks.
RepairCheckResult RepairInMemory(TripRecord* records, std::size_t count, const RepairOptions& options,
                                 const RepairCheckEnvironment& env, TripRecord* output,
                                 const LineSink& addLine);

// The most records a write-back can describe: 65,535 counted in the EEPROM
// plus the current point.
constexpr std::size_t kMaxRepairWriteBackRecords = 65536;

}  // namespace lumvik
