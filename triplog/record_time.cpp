/*
 * Converts between calendar parts, day counts, QDateTime and the six time bytes of a record, and
 * brings a record's UTC time to local time. The RecordTimeToLocal overloads all end in
 * ConvertRecordTime, which checks the bytes, converts them and tries the rollover correction when
 * the result lies ahead of now; they differ in where now and the time zone come from. A month
 * table built at compile time serves both the validity check and the seconds since 1970.
 */
#include "triplog/record_time.h"

#include <cmath>

#include "triplog/civil_date.h"

namespace lumvik {

namespace {

constexpr int64_t kMsPerDay = 86400000;

// Negative (-25569), as DaysFromCivil counts from 1970; subtracting it turns a 1970-based day
// number into a day count, adding it goes back.
constexpr int64_t kEpochDays = DaysFromCivil(1899, 12, 30);
static_assert(DaysFromCivil(1900, 1, 1) - kEpochDays == 2);
static_assert(DaysFromCivil(2000, 1, 1) - kEpochDays == 36526);

// Start of the range in which a 1024-week correction is believed.
const double kEarliestCorrectedDate = EncodeDateTime(2008, 1, 1);

}  // namespace

double EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                      int millisecond) {
    // Whole days and time of day are worked out as integers and joined last: 2000-01-01 12:00
    // gives 36526 + 43200000 / 86400000 = 36526.5.
    const int64_t days = DaysFromCivil(year, month, day) - kEpochDays;
    const int64_t msOfDay = ((int64_t{hour} * 60 + minute) * 60 + second) * 1000 + millisecond;
    return static_cast<double>(days) + static_cast<double>(msOfDay) / kMillisecondsPerDay;
}

int64_t ToMilliseconds(double dayCount) {
    return std::llround(dayCount * kMillisecondsPerDay);
}

DateTimeParts DecodeDateTime(double dayCount) {
    // Rounding comes before the split, so a time within half a millisecond of midnight carries
    // into the next day instead of showing 1000 milliseconds.
    const int64_t ms = ToMilliseconds(dayCount);
    int64_t days = ms / kMsPerDay;
    int64_t msOfDay = ms % kMsPerDay;
    // Integer division truncates towards zero, so a negative count needs a step down: -0.25 days
    // gives day 0 and -21600000 ms, which becomes day -1 at 18:00.
    if (msOfDay < 0) {
        msOfDay += kMsPerDay;
        --days;
    }
    const CivilDate date = CivilFromDays(days + kEpochDays);
    DateTimeParts p;
    p.year = static_cast<int>(date.year);
    p.month = date.month;
    p.day = date.day;
    p.hour = static_cast<int>(msOfDay / 3600000);
    p.minute = static_cast<int>(msOfDay / 60000 % 60);
    p.second = static_cast<int>(msOfDay / 1000 % 60);
    p.millisecond = static_cast<int>(msOfDay % 1000);
    return p;
}

QDateTime ToQDateTime(double dayCount, TimeBase base) {
    const DateTimeParts p = DecodeDateTime(dayCount);
    return QDateTime(QDate(p.year, p.month, p.day),
                     QTime(p.hour, p.minute, p.second, p.millisecond),
                     base == TimeBase::Utc ? Qt::UTC : Qt::LocalTime);
}

double FromQDateTime(const QDateTime& dateTime) {
    const QDate d = dateTime.date();
    const QTime t = dateTime.time();
    return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(),
                          t.msec());
}

double UtcToLocal(double utcDayCount) {
    // Qt::LocalTime follows the process's TZ, re-read on every conversion.
    return FromQDateTime(ToQDateTime(utcDayCount, TimeBase::Utc).toLocalTime());
}

namespace {

// Per year byte (years 2000 to 2255) and month, the day count since 1970 of
// the month's first day, and of the next month's: every record time is
// checked and converted, many times over in a pass over the log.
struct RecordCalendar {
    // Column 0 is unused, so months index directly; column 13 is the next January, which lets
    // December's length be taken like any other month's.
    int32_t monthStart[256][14];
};

constexpr RecordCalendar MakeRecordCalendar() {
    RecordCalendar c{};
    for (int y = 0; y < 256; ++y) {
        for (int m = 1; m <= 12; ++m)
            c.monthStart[y][m] = static_cast<int32_t>(DaysFromCivil(2000 + y, m, 1));
        c.monthStart[y][13] = static_cast<int32_t>(DaysFromCivil(2001 + y, 1, 1));
    }
    return c;
}

constexpr RecordCalendar kRecordCalendar = MakeRecordCalendar();
// 2000 is a leap year and 2100 is not, so these two catch a table that misses the century rule.
static_assert(kRecordCalendar.monthStart[0][3] - kRecordCalendar.monthStart[0][2] == 29);
static_assert(kRecordCalendar.monthStart[100][3] - kRecordCalendar.monthStart[100][2] == 28);

}  // namespace

bool IsValidRecordTime(uint8_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                       uint8_t second) {
    // Must come before the table lookup, which uses month and month + 1 as columns. The year needs
    // no such check, since a byte cannot exceed the 256 rows.
    if (month < 1 || month > 12) return false;
    const int32_t* starts = kRecordCalendar.monthStart[year];
    if (day < 1 || day > starts[month + 1] - starts[month]) return false;
    return hour <= 23 && minute <= 59 && second <= 59;
}

bool IsValidRecordTime(const uint8_t* t) {
    return IsValidRecordTime(t[0], t[1], t[2], t[3], t[4], t[5]);
}

double RecordTimeToUtc(const uint8_t* t) {
    return EncodeDateTime(2000 + t[0], t[1], t[2], t[3], t[4], t[5]);
}

namespace {

// The conversion with the 1024-week correction; `toLocal` takes a UTC day
// count and its seconds since 1970 and gives the local day count.
template <class ToLocal>
bool ConvertRecordTime(DateAdjustment& adjustment, uint8_t* timeBytes, double& local, double now,
                       ToLocal toLocal) {
    // Returns before dateAdjusted is cleared, so the flag may still tell of an earlier record;
    // read it only after a true result.
    if (!IsValidRecordTime(timeBytes)) {
        local = EncodeDateTime(2000, 1, 1);
        return false;
    }
    const double utc = RecordTimeToUtc(timeBytes);
    const int64_t utcSeconds = RecordTimeToUnixSeconds(timeBytes);
    double converted = toLocal(utc, utcSeconds);
    adjustment.dateAdjusted = false;

    if (converted > now) {
        // A date in the future: the receiver's week counter has rolled over.
        const double candidate = utc - kRolloverDays;
        // Compared in whole milliseconds so that the fraction's rounding cannot decide at the
        // limits. 2027-08-17 is day 46616, and 46616 - 7168 = 39448 is 2008-01-01, just accepted;
        // a future date before that day is refused.
        const int64_t candidateMs = ToMilliseconds(candidate);
        if (candidateMs < ToMilliseconds(kEarliestCorrectedDate) ||
            candidateMs > ToMilliseconds(now)) {
            local = utc;
            return false;
        }
        adjustment.dateBeforeAdjustment = utc;
        adjustment.dateAfterAdjustment = candidate;
        const DateTimeParts p = DecodeDateTime(candidate);
        // Only the date bytes change, because the shift is a whole number of days. The year fits
        // its byte: the candidate is no earlier than 2008 and lies before the record's own year,
        // at most 2255.
        timeBytes[0] = static_cast<uint8_t>(p.year - 2000);
        timeBytes[1] = static_cast<uint8_t>(p.month);
        timeBytes[2] = static_cast<uint8_t>(p.day);
        // Converted afresh rather than moved back by 7168 days, because the zone's offset can
        // differ between the two instants, for example through summer time.
        converted = toLocal(candidate, utcSeconds - int64_t{kRolloverDays} * 86400);
        adjustment.dateAdjusted = true;
    }
    local = converted;
    return true;
}

}  // namespace

int64_t RecordTimeToUnixSeconds(const uint8_t* t) {
    // The table has no row entry for a month outside 1 to 12, so such bytes go to DaysFromCivil.
    // For 2000-01-02 the sum is 10957 + 2 - 1 = 10958 days.
    const int64_t days = t[1] >= 1 && t[1] <= 12 ? int64_t{kRecordCalendar.monthStart[t[0]][t[1]]} + t[2] - 1
                                                : DaysFromCivil(2000 + t[0], t[1], t[2]);
    return days * 86400 + (int64_t{t[3]} * 60 + t[4]) * 60 + t[5];
}

double LocalSecondsToDayCount(int64_t localSeconds) {
    int64_t days = localSeconds / 86400;
    int64_t secondOfDay = localSeconds % 86400;
    // Makes the division round down for times before 1970: -1 becomes second 86399 of day -1.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    // The arithmetic of EncodeDateTime, so both give the same double.
    return static_cast<double>(days - kEpochDays) + static_cast<double>(secondOfDay * 1000) / kMillisecondsPerDay;
}

bool RecordTimeToLocal(DateAdjustment& adjustment, uint8_t* timeBytes, double& local,
                       const Clock& clock) {
    // The clock is asked on each call, so records converted one by one may be measured against
    // slightly different times.
    const double now = clock ? clock() : SystemClock()();
    return ConvertRecordTime(adjustment, timeBytes, local, now,
                             [](double utc, int64_t) { return UtcToLocal(utc); });
}

bool RecordTimeToLocal(DateAdjustment& adjustment, TripRecord& record, double& local, double now,
                       LocalZone& zone) {
    std::array<uint8_t, 6> t = record.timeBytes();
    // Uses the integer seconds and the zone's remembered offsets, where the clock overloads go
    // through QDateTime.
    const bool ok = ConvertRecordTime(adjustment, t.data(), local, now, [&zone](double, int64_t utcSeconds) {
        return LocalSecondsToDayCount(utcSeconds + zone.OffsetAt(utcSeconds));
    });
    record.setTimeBytes(t);
    return ok;
}

bool RecordTimeToLocal(DateAdjustment& adjustment, TripRecord& record, double& local,
                       const Clock& clock) {
    std::array<uint8_t, 6> t = record.timeBytes();
    const bool ok = RecordTimeToLocal(adjustment, t.data(), local, clock);
    // Written back whatever the result; the bytes differ from the record's only after a
    // correction, so a failed conversion leaves its time as it was.
    record.setTimeBytes(t);
    return ok;
}

}  // namespace lumvik
