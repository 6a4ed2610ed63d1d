#pragma once
// What the trip-log operation tests share: trip records built from readable
// values, units with a trip log, and the rigs (tests/support) that run an
// operation against a virtual unit with a recording user interface.

#include <gtest/gtest.h>

#include <QLocale>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "device/eeprom_image.h"
#include "sim/unit_state.h"
#include "tests/support/env_guard.h"
#include "tests/support/operation_rig.h"
#include "tests/support/qstring_print.h"
#include "tests/support/recording_ui.h"
#include "triplog/operations.h"
#include "triplog/record_time.h"
#include "triplog/trip_record.h"

namespace lumvik::ops_test {

// ---- from the shared support ------------------------------------------------

using test::EnvGuard;
using test::Question;
using test::RecordingUi;

// ---- records ---------------------------------------------------------------

struct Time {
    int year, month, day, hour, minute, second;
    Time Plus(int seconds) const
    {
        const DateTimeParts p = DecodeDateTime(EncodeDateTime(year, month, day, hour, minute, second) +
                                               seconds / kSecondsPerDay);
        return {p.year, p.month, p.day, p.hour, p.minute, p.second};
    }
    double DayCount() const { return EncodeDateTime(year, month, day, hour, minute, second); }
};

constexpr uint8_t kStart = 0x01;
constexpr uint8_t kEnd = 0x07;
constexpr uint8_t kSpecial = 0x0C;

inline TripRecord Point(uint8_t flags, float latitude, float longitude, float tripMeter, Time t)
{
    TripRecord r{};
    r.setLatitude(latitude);
    r.setLongitude(longitude);
    r.setTripMeter(tripMeter);
    r.setTimeBytes({static_cast<uint8_t>(t.year - 2000), static_cast<uint8_t>(t.month),
                    static_cast<uint8_t>(t.day), static_cast<uint8_t>(t.hour), static_cast<uint8_t>(t.minute),
                    static_cast<uint8_t>(t.second)});
    r.pointFlags = flags;
    return r;
}

inline TripRecord Erased()
{
    TripRecord r;
    std::memset(&r, 0xFF, sizeof r);
    return r;
}

// The unit's current point as the operations see it (flags 0x06).
inline TripRecord AsCurrentPoint(TripRecord r)
{
    r.pointFlags = kCurrentPointFlags;
    return r;
}

inline bool SameBytes(const TripRecord& a, const TripRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline std::string Describe(const TripRecord& r)
{
    char text[160];
    std::snprintf(text, sizeof text, "{%g %g tm %g  %04d-%02d-%02d %02d:%02d:%02d flags %02X}", r.latitude(),
                  r.longitude(), r.tripMeter(), 2000 + r.year, r.month, r.day, r.hour, r.minute, r.second,
                  r.pointFlags);
    return text;
}

// Compares records byte for byte and names the first difference.
inline ::testing::AssertionResult RecordsEqual(const std::vector<TripRecord>& expected,
                                               const std::vector<TripRecord>& actual)
{
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "expected " << expected.size() << " records, got " << actual.size();
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (!SameBytes(expected[i], actual[i]))
            return ::testing::AssertionFailure() << "record " << i << ": expected " << Describe(expected[i])
                                                 << ", got " << Describe(actual[i]);
    return ::testing::AssertionSuccess();
}

// ---- units -----------------------------------------------------------------

struct LogLayout {
    uint32_t areaStart = 0x1000;
    uint32_t areaCount = 2000;
    uint8_t fwMajor = 1;
    uint8_t fwMinor = 12;
    uint8_t identByte4 = 0x00;  // 32-Mbit flash, 128-byte EEPROM
};

// Writes records into the flash from slot `firstSlot` of the trip-log area.
inline void PutRecords(sim::UnitState& state, uint32_t areaStart, std::size_t firstSlot,
                       const std::vector<TripRecord>& records)
{
    std::memcpy(state.flash.data() + areaStart + firstSlot * TripRecord::kSize, records.data(),
                records.size() * TripRecord::kSize);
}

inline void SetCurrentPoint(sim::UnitState& state, const TripRecord& current)
{
    EepromImage image;
    std::copy(state.eeprom.begin(), state.eeprom.end(), image.bytes.begin());
    image.SetCurrentPointFromRecord(reinterpret_cast<const uint8_t*>(&current));
    std::copy(image.bytes.begin(), image.bytes.begin() + static_cast<std::ptrdiff_t>(state.eeprom.size()),
              state.eeprom.begin());
    sim::FixEepromCheckBytes(state);
}

// A Lumvik with a trip-log area whose first `storedCount` slots hold the log,
// `current` as its current point, and `records` in the area from slot 0
// (which may run past the stored count: records an erase left behind).
inline sim::UnitState UnitWithLog(const std::vector<TripRecord>& records, uint16_t storedCount,
                                  const TripRecord& current, const LogLayout& layout = {})
{
    sim::UnitState s = sim::MakeLumvik(layout.fwMajor, layout.fwMinor, layout.identByte4, true);
    sim::AddTripLogArea(s, layout.areaStart, layout.areaCount);
    PutRecords(s, layout.areaStart, 0, records);
    SetCurrentPoint(s, current);
    sim::SetStoredRecordCount(s, storedCount);
    return s;
}

// The log split a trip-log operation leaves in a unit: the stored records
// and the current point.
inline EepromImage ImageOf(const sim::UnitState& s)
{
    EepromImage image;
    std::copy(s.eeprom.begin(), s.eeprom.end(), image.bytes.begin());
    return image;
}
inline uint16_t StoredCount(const sim::UnitState& s) { return ImageOf(s).storedRecordCount(); }
inline TripRecord CurrentPoint(const sim::UnitState& s)
{
    const auto bytes = ImageOf(s).CurrentPointRecord();
    return TripRecord::FromBytes(bytes.data());
}
inline std::vector<TripRecord> FlashRecords(const sim::UnitState& s, std::size_t firstSlot, std::size_t count,
                                            uint32_t areaStart = 0x1000)
{
    std::vector<TripRecord> out(count);
    std::memcpy(out.data(), s.flash.data() + areaStart + firstSlot * TripRecord::kSize, count * TripRecord::kSize);
    return out;
}
inline std::vector<TripRecord> StoredLog(const sim::UnitState& s, uint32_t areaStart = 0x1000)
{
    std::vector<TripRecord> log = FlashRecords(s, 0, StoredCount(s), areaStart);
    log.push_back(CurrentPoint(s));
    return log;
}

// A unit for the safety-net tests: a log the repair changes (its second trip
// is too short) followed in the area by an earlier log a restore brings back.
inline sim::UnitState UnitToChange()
{
    const Time march{2024, 3, 5, 8, 0, 0};
    const Time february{2024, 2, 1, 7, 0, 0};
    const std::vector<TripRecord> area = {
        Point(kStart, 59.0f, 18.0f, 0, march),
        Point(kEnd, 59.02f, 18.0f, 3000, march.Plus(600)),
        Point(kStart, 59.02f, 18.0f, 0, march.Plus(3600)),
        Point(kEnd, 59.0201f, 18.0f, 20, march.Plus(3620)),
        Point(kStart, 59.05f, 18.0f, 0, march.Plus(7200)),
        Point(kStart, 58.0f, 17.0f, 0, february),
        Point(kEnd, 58.1f, 17.0f, 9000, february.Plus(900)),
        Erased(),
    };
    const TripRecord current = AsCurrentPoint(Point(kEnd, 59.1f, 18.0f, 8000, march.Plus(7200 + 900)));
    return UnitWithLog(area, 5, current);
}

// Flash and EEPROM alike.
inline bool SameMemory(const sim::UnitState& a, const sim::UnitState& b)
{
    return a.flash == b.flash && a.eeprom == b.eeprom;
}

// Letters of the commands the unit heard and executed.
template <class Unit>
std::string HeardLetters(const Unit& unit)
{
    const auto log = unit.Log();
    return sim::LettersOf(log, true);
}

// ---- rigs -------------------------------------------------------------------

// The operations run in process; the command-line process tests reach the
// unit over a pseudo-terminal. Both with a fixed "now" (kRigNow) and the
// Swedish catalogue.
using test::InProcessRig;
using test::kRigNow;
using test::PtyRig;

// Runs a shell command line (the export tests' outside readers); true when
// it exited with status 0.
inline bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// A text file's lines, without their line ends (LF or CRLF).
inline std::vector<std::string> FileLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

inline const QString kConnected = QStringLiteral("Lumvik, Firmware 1.12, ansluten...");

}  // namespace lumvik::ops_test
