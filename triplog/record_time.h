#pragma once
// Date-times as day counts and the conversion of a record's UTC time to the
// computer's local time, including the 1024-week correction.
//
// A date-time is a double counting days since 1899-12-30 00:00:00, the time
// of day as the fraction; a difference × 86400 gives seconds. The system
// never uses values before 0.

#include <QDateTime>
#include <array>
#include <cstdint>
#include <functional>

#include "core/clock.h"
#include "triplog/date_adjustment.h"
#include "triplog/local_zone.h"
#include "triplog/trip_record.h"

namespace lumvik {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kMillisecondsPerDay = 86400000.0;
// 1970-01-01 00:00:00 as a day count.
constexpr double kUnixEpochDayCount = 25569.0;
// 1024 weeks: how far the GPS week rollover moves a date into the future.
constexpr int kRolloverDays = 7168;

struct DateTimeParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Day count of a calendar date and time. The parts must be a valid date and
// time; nothing is checked here.
double EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                      int second = 0, int millisecond = 0);
// Parts of a day count, rounded to the nearest millisecond.
DateTimeParts DecodeDateTime(double dayCount);
// Day count rounded to whole milliseconds, for comparisons at that precision.
int64_t ToMilliseconds(double dayCount);

// Whether a date-time's parts are read as UTC or as local time.
enum class TimeBase { Utc, Local };

// A day count as a QDateTime in UTC or local time (the parts are taken as
// they are, nothing is converted), and back (the parts as the QDateTime
// shows them, whatever its zone).
QDateTime ToQDateTime(double dayCount, TimeBase base = TimeBase::Local);
double FromQDateTime(const QDateTime& dateTime);

// Converts a UTC day count to the local time of the process's time zone
// (TZ) for that instant.
double UtcToLocal(double utcDayCount);

// True when the bytes form a valid date and time: month 1..12, day within
// that month of year 2000 + year (Gregorian), hour <= 23, minute and second
// <= 59. Every year byte is valid.
bool IsValidRecordTime(uint8_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                       uint8_t second);
bool IsValidRecordTime(const uint8_t* timeBytes);

// UTC day count of six valid time bytes (no validity check).
double RecordTimeToUtc(const uint8_t* timeBytes);

// Converts a record's six time bytes (year, month, day, hour, minute,
// second; UTC) to local time in `local`.
//  - Invalid bytes: `local` = 2000-01-01 00:00:00, false, `adjustment` untouched.
//  - Otherwise dateAdjusted is cleared. When the local time lies after the
//    clock's now, the date is taken to be 1024 weeks ahead: if moving it back
//    by 7168 days lands between 2008-01-01 00:00:00 and now (inclusive, at
//    whole milliseconds), year, month and day are rewritten in `timeBytes`,
//    the adjustment fields record both dates, and the corrected time is
//    converted; if not, `local` is the unconverted UTC time and the result is
//    false.
// An empty clock means the system clock.
bool RecordTimeToLocal(DateAdjustment& adjustment, uint8_t* timeBytes, double& local,
                       const Clock& clock);
// Same for the time bytes of a record; a correction is written into it.
bool RecordTimeToLocal(DateAdjustment& adjustment, TripRecord& record, double& local,
                       const Clock& clock);
// Same for a pass over many records: "now" (a local day count) and the time
// zone are read once by the caller.
bool RecordTimeToLocal(DateAdjustment& adjustment, TripRecord& record, double& local, double now,
                       LocalZone& zone);

// Seconds since 1970-01-01 00:00:00 UTC of six valid time bytes (no check).
int64_t RecordTimeToUnixSeconds(const uint8_t* timeBytes);
// A local time given as seconds since 1970-01-01 00:00:00 (UTC + offset) as
// a day count, exactly as EncodeDateTime makes it from its parts.
double LocalSecondsToDayCount(int64_t localSeconds);

}  // namespace lumvik
