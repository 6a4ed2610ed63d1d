#pragma once
// The repair's work on the trip log in memory, apart from the unit: the
// checks that walk the log trip by trip, report every inconsistency as a
// line and collect the records that pass. RunRepair reads the log, calls
// RepairInMemory and writes the kept records back; the journal calls the
// checks for their findings alone; the benchmark and the tests call them on
// arrays of their own.

#include <QLocale>
#include <QString>
#include <cstddef>
#include <cstdint>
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

// What a report line of the checks found, one value per kind of line.
// Notices (a corrected date, a second end point, a special point made a start
// point) leave every record in the log; every other finding drops the record
// it concerns, or the whole trip when it concerns the start point.
enum class CheckFinding : uint8_t {
    OutsideTrip,            // a point before any start point, or after a dropped one
    StartTripMeterNotZero,  // the start point's trip meter is not zero
    StartBeforePreviousEnd, // the start lies before the previous trip's last point
    InvalidStartPosition,
    InvalidStartTripMeter,
    InvalidStartTime,
    StartDateCorrected,     // notice: dated a week-counter rollover ahead
    InvalidPosition,        // a following point's
    InvalidTripMeter,
    InvalidTime,
    EndDateCorrected,       // notice
    EndBeforeStart,
    StraightLineTooLong,    // the straight line is longer than the trip meter allows
    TooShort,
    SpeedTooLow,
    SpeedTooHigh,
    SecondEndPoint,         // notice: an end point after an end point
    SpecialMadeStart,       // notice: a special point after an end point begins a trip
    NoFollowingPoint,       // no point after the start point passed
};

// A short stable English phrase for the finding ("too short", "speed too
// low", ...), the same in every language: for files that scripts read.
const char* CheckFindingName(CheckFinding finding);
// False for the notices.
bool FindingDropsRecords(CheckFinding finding);

// One finding and the index of the record it concerns: the point checked, or
// the trip's start point for NoFollowingPoint, or the point made a start
// point for SpecialMadeStart (the lines themselves name other indexes there).
struct CheckFindingAt {
    CheckFinding finding;
    std::size_t record;
};
using FindingSink = std::function<void(const CheckFindingAt&)>;

// The check phase over records[0 … count): a single pass that reports each
// finding through `addLine` (and, when given, `addFinding`, once for each
// line and in the same order) and appends the records that pass to `output`,
// which must have room for `count` records or be null when only the findings
// are wanted. Records may be changed in place (a corrected date, a special
// point after an end point turned into a start point). The clock is read
// once, when the pass begins.
RepairCheckResult CheckTripLog(TripRecord* records, std::size_t count, const RepairOptions& options,
                               const RepairCheckEnvironment& env, TripRecord* output,
                               const LineSink& addLine, const FindingSink& addFinding = {});

// The repair's whole in-memory phase: sorts the records by time when the
// options ask for the whole-memory search, then runs the checks.
RepairCheckResult RepairInMemory(TripRecord* records, std::size_t count, const RepairOptions& options,
                                 const RepairCheckEnvironment& env, TripRecord* output,
                                 const LineSink& addLine, const FindingSink& addFinding = {});

// The most records a write-back can describe: 65,535 counted in the EEPROM
// plus the current point.
constexpr std::size_t kMaxRepairWriteBackRecords = 65536;

}  // namespace lumvik
