/*
 * Checks times held as a double counting days, and the conversion of a record's six UTC time bytes
 * to local time. RecordTimeToLocal first validates the bytes, then converts them in the process
 * zone; a result later than the clock is moved back by kRolloverDays if that lands in the accepted
 * range, which rewrites the record's date and fills in DateAdjustment. The fixture pins both the
 * zone and the clock, so results do not depend on the machine.
 */
#include "triplog/record_time.h"

#include <gtest/gtest.h>

#include <QDate>
#include <tuple>

#include "tests/support/env_guard.h"

namespace lumvik {
namespace {

// Central European time with its summer time, as a POSIX rule so that no
// zone database is needed.
constexpr char kStockholmZone[] = "CET-1CEST,M3.5.0,M10.5.0/3";

using Bytes = std::array<uint8_t, 6>;

// The year is stored as an offset from 2000 in one byte, so only 2000 to 2255 fit; 2019 becomes
// 19.
Bytes BytesOf(const QDate& d, int hour, int minute, int second) {
    return {static_cast<uint8_t>(d.year() - 2000), static_cast<uint8_t>(d.month()),
            static_cast<uint8_t>(d.day()), static_cast<uint8_t>(hour),
            static_cast<uint8_t>(minute), static_cast<uint8_t>(second)};
}

// Whole days are the integer part and the time of day the fraction, so 18:00 adds 0.75. The
// difference checked below crosses 29 February 2016: 60 s to midnight, 86400 s for the leap day
// and 5 s more.
TEST(DateTime, DayCountsStartOn1899_12_30) {
    EXPECT_EQ(EncodeDateTime(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDateTime(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDateTime(2000, 1, 1), 36526.0);
    EXPECT_EQ(EncodeDateTime(2000, 1, 1, 18), 36526.75);
    // A difference × 86400 gives seconds.
    EXPECT_NEAR((EncodeDateTime(2016, 3, 1, 0, 0, 5) - EncodeDateTime(2016, 2, 28, 23, 59, 0)) *
                    kSecondsPerDay,
                86400 + 65, 1e-6);

    // The samples include the last millisecond a year byte can reach and one millisecond past
    // midnight on a leap day, where a rounding slip would change the date or lose the millisecond.
    for (const DateTimeParts& p : {DateTimeParts{2024, 3, 5, 14, 3, 9, 0},
                                   DateTimeParts{2255, 12, 31, 23, 59, 59, 999},
                                   DateTimeParts{2000, 2, 29, 0, 0, 0, 1}}) {
        const double v = EncodeDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second,
                                        p.millisecond);
        const DateTimeParts q = DecodeDateTime(v);
        EXPECT_EQ(std::tie(q.year, q.month, q.day, q.hour, q.minute, q.second, q.millisecond),
                  std::tie(p.year, p.month, p.day, p.hour, p.minute, p.second, p.millisecond));
        const QDateTime utc = ToQDateTime(v, TimeBase::Utc);
        EXPECT_EQ(utc, QDateTime(QDate(p.year, p.month, p.day),
                                 QTime(p.hour, p.minute, p.second, p.millisecond), Qt::UTC));
        // Exact equality is meant: the trip through QDateTime must give back the identical double.
        EXPECT_EQ(FromQDateTime(utc), v);
    }
}

TEST(DateTime, ValidRecordTimes) {
    struct Case {
        Bytes t;
        bool valid;
    };
    // The first byte is the year less 2000, so 15 is 2015, and 0 is 2000, a leap year because it
    // divides by 400. A year byte of 255 is valid in itself; the all-255 row fails on its other
    // fields.
    const Case cases[] = {
        {{15, 2, 29, 0, 0, 0}, false},   {{16, 2, 29, 0, 0, 0}, true},
        {{0, 2, 29, 0, 0, 0}, true},     {{100, 2, 29, 0, 0, 0}, false},  // 2100 is no leap year
        {{24, 3, 5, 24, 0, 0}, false},   {{24, 3, 5, 23, 59, 59}, true},
        {{24, 3, 5, 12, 60, 0}, false},  {{24, 3, 5, 12, 0, 60}, false},
        {{24, 0, 5, 12, 0, 0}, false},   {{24, 13, 5, 12, 0, 0}, false},
        {{24, 4, 31, 12, 0, 0}, false},  {{24, 4, 0, 12, 0, 0}, false},
        {{255, 12, 31, 0, 0, 0}, true},  {{255, 255, 255, 255, 255, 255}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidRecordTime(c.t.data()), c.valid)
            << int(c.t[0]) << "-" << int(c.t[1]) << "-" << int(c.t[2]) << " " << int(c.t[3]) << ":"
            << int(c.t[4]) << ":" << int(c.t[5]);
    }
}

class RecordTimeToLocalTest : public ::testing::Test {
protected:
    // With UTC as the starting zone, local time equals the stored time until a test calls UseZone.
    void SetUp() override { env_.Set("TZ", "UTC"); }
    void UseZone(const char* tz) { env_.Set("TZ", tz); }

    test::EnvGuard env_;
    const double now_ = EncodeDateTime(2024, 6, 1, 12, 0, 0);
    // Must stay declared after now_, since members are initialised in declaration order.
    const Clock clock_ = FixedClock(now_);
};

TEST_F(RecordTimeToLocalTest, InvalidTimeGivesYear2000AndLeavesAdjustmentAlone) {
    // The fields start with recognisable values, so any write to them would show.
    DateAdjustment adj{true, 1.0, 2.0};
    Bytes t{15, 2, 29, 10, 0, 0};
    double local = -1;
    EXPECT_FALSE(RecordTimeToLocal(adj, t.data(), local, clock_));
    EXPECT_EQ(local, EncodeDateTime(2000, 1, 1));
    EXPECT_EQ(t, (Bytes{15, 2, 29, 10, 0, 0}));
    EXPECT_TRUE(adj.dateAdjusted);
    EXPECT_EQ(adj.dateBeforeAdjustment, 1.0);
    EXPECT_EQ(adj.dateAfterAdjustment, 2.0);
}

TEST_F(RecordTimeToLocalTest, PastTimeIsConvertedAndClearsTheAdjustmentFlag) {
    DateAdjustment adj{true, 1.0, 2.0};
    Bytes t{24, 3, 5, 14, 3, 9};
    double local = -1;
    EXPECT_TRUE(RecordTimeToLocal(adj, t.data(), local, clock_));
    EXPECT_EQ(local, EncodeDateTime(2024, 3, 5, 14, 3, 9));
    EXPECT_FALSE(adj.dateAdjusted);
    // Only the flag is cleared and the old dates stay behind, so they mean something only while
    // dateAdjusted is true.
    EXPECT_EQ(adj.dateBeforeAdjustment, 1.0);

    // Exactly now is not later than now: no correction.
    Bytes atNow{24, 6, 1, 12, 0, 0};
    EXPECT_TRUE(RecordTimeToLocal(adj, atNow.data(), local, clock_));
    EXPECT_EQ(local, now_);
    EXPECT_FALSE(adj.dateAdjusted);
}

// A record whose true time is `corrected` but which carries the date 1024
// weeks later, as a unit with a rolled-over week counter writes it.
TEST_F(RecordTimeToLocalTest, WeekRolloverCorrectionWithinItsRange) {
    struct Case {
        const char* name;
        QDate date;
        int hour, minute, second;
        bool accepted;
    };
    const Case cases[] = {
        {"ordinary", QDate(2019, 4, 10), 8, 15, 30, true},
        {"lower bound", QDate(2008, 1, 1), 0, 0, 0, true},
        {"just before lower bound", QDate(2007, 12, 31), 23, 59, 59, false},
        {"upper bound is now", QDate(2024, 6, 1), 12, 0, 0, true},
        {"just after now", QDate(2024, 6, 1), 12, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double corrected = EncodeDateTime(c.date.year(), c.date.month(), c.date.day(),
                                                c.hour, c.minute, c.second);
        // Adds the rollover to build what the unit would have stored: 2019-04-10 becomes
        // 2038-11-24.
        const Bytes stored = BytesOf(c.date.addDays(kRolloverDays), c.hour, c.minute, c.second);
        const double storedUtc = RecordTimeToUtc(stored.data());
        // If the stored time were not later than the clock, no correction would be tried and the
        // case would prove nothing.
        ASSERT_GT(storedUtc, now_);

        TripRecord record{};
        record.setLatitude(59.5f);
        record.setTripMeter(812.0f);
        record.pointFlags = 0x96;
        record.setTimeBytes(stored);
        const auto before = record.Bytes();

        // The flag starts true so that a refused correction has to clear it.
        DateAdjustment adj{true, 1.0, 2.0};
        double local = -1;
        const bool ok = RecordTimeToLocal(adj, record, local, clock_);
        EXPECT_EQ(ok, c.accepted);
        EXPECT_EQ(adj.dateAdjusted, c.accepted);
        const auto after = record.Bytes();
        if (c.accepted) {
            EXPECT_EQ(record.timeBytes(), BytesOf(c.date, c.hour, c.minute, c.second));
            EXPECT_EQ(local, corrected);
            EXPECT_EQ(adj.dateBeforeAdjustment, storedUtc);
            // Compared in whole milliseconds, so a difference in the last bits of the double does
            // not matter.
            EXPECT_EQ(ToMilliseconds(adj.dateAfterAdjustment), ToMilliseconds(corrected));
            // Only year, month and day change.
            for (std::size_t k = 0; k < after.size(); ++k) {
                // Bytes 12 to 14 hold year, month and day. The shift is a whole number of days, so
                // the time of day after them must stay as it was.
                if (k < 12 || k > 14) {
                    EXPECT_EQ(after[k], before[k]) << "byte " << k;
                }
            }
        } else {
            // A refused correction leaves the record untouched and hands back the stored time,
            // still in the future, along with the false result.
            EXPECT_EQ(after, before);
            EXPECT_EQ(local, storedUtc);
            EXPECT_EQ(adj.dateBeforeAdjustment, 1.0);
            EXPECT_EQ(adj.dateAfterAdjustment, 2.0);
        }
    }
}

TEST_F(RecordTimeToLocalTest, ConvertsToTheProcessZoneForThatInstant) {
    // The rule gives UTC+1 in winter and UTC+2 in summer, so 14:03 in March becomes 15:03 and
    // 10:00 in July becomes 12:00.
    UseZone(kStockholmZone);
    DateAdjustment adj;
    double local = -1;

    Bytes winter{24, 3, 5, 14, 3, 9};
    EXPECT_TRUE(RecordTimeToLocal(adj, winter.data(), local, clock_));
    EXPECT_EQ(local, EncodeDateTime(2024, 3, 5, 15, 3, 9));

    Bytes summer{23, 7, 1, 10, 0, 0};
    EXPECT_TRUE(RecordTimeToLocal(adj, summer.data(), local, clock_));
    EXPECT_EQ(local, EncodeDateTime(2023, 7, 1, 12, 0, 0));

    // A corrected date is converted too; the adjustment fields stay UTC.
    Bytes rolled = BytesOf(QDate(2019, 4, 10).addDays(kRolloverDays), 8, 15, 30);
    EXPECT_TRUE(RecordTimeToLocal(adj, rolled.data(), local, clock_));
    EXPECT_TRUE(adj.dateAdjusted);
    // The offset is that of the corrected date: April 2019 is summer time, so 08:15 becomes 10:15,
    // while the stored November date would have added only one hour.
    EXPECT_EQ(local, EncodeDateTime(2019, 4, 10, 10, 15, 30));
    EXPECT_EQ(ToMilliseconds(adj.dateAfterAdjustment),
              ToMilliseconds(EncodeDateTime(2019, 4, 10, 8, 15, 30)));
}

TEST_F(RecordTimeToLocalTest, FutureIsJudgedInLocalTime) {
    // 10:30 UTC is before the clock's 12:00 in UTC but 12:30 in summer-time
    // Stockholm; its correction (2004) is then out of range.
    const Bytes t{24, 6, 1, 10, 30, 0};
    DateAdjustment adj;
    double local = -1;

    // Each call gets its own copy, because a correction rewrites the bytes in place.
    Bytes inUtc = t;
    EXPECT_TRUE(RecordTimeToLocal(adj, inUtc.data(), local, clock_));
    EXPECT_EQ(local, EncodeDateTime(2024, 6, 1, 10, 30, 0));

    UseZone(kStockholmZone);
    Bytes inStockholm = t;
    // 12:30 local is later than the clock's 12:00, so a correction is tried; it gives 2004-10-16,
    // before the 2008-01-01 lower bound, and is refused.
    EXPECT_FALSE(RecordTimeToLocal(adj, inStockholm.data(), local, clock_));
    EXPECT_EQ(local, EncodeDateTime(2024, 6, 1, 10, 30, 0));  // unconverted UTC
    EXPECT_EQ(inStockholm, t);
    EXPECT_FALSE(adj.dateAdjusted);
}

}  // namespace
}  // namespace lumvik
