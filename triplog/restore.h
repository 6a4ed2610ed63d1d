#pragma once
// The restore's work on the record buffer, apart from the unit: finding the
// records of an earlier log after the current one, and trimming them to
// whole trips.

#include <cstddef>
#include <vector>

#include "triplog/date_adjustment.h"
#include "triplog/record_time.h"
#include "triplog/trip_record.h"

namespace lumvik {

// The most records the EEPROM's 16-bit count can describe in the flash.
constexpr std::size_t kMaxStoredRecords = 65535;

// A record as the flash held it, before the scan corrected its date.
struct RecordAsRead {
    std::size_t slot;
    TripRecord record;
};

struct RestoreScan {
    std::size_t foundCount = 0;  // records accepted from the first scanned slot on
    double firstTime = 0.0;      // local time of the first accepted record
    double lastTime = 0.0;       // local time of the last accepted record
};

// Scans slotRecords[scanStart …] and accepts records while their local times do
// not decrease (or equal the time accepted two records before); ends at the
// first record with an invalid time or one that goes back in time, and at
// slotCount. A record's date may be corrected in place (1024 weeks); when
// `asRead` is given, each corrected record's bytes as read are added to it.
RestoreScan ScanForEarlierRecords(TripRecord* slotRecords, std::size_t slotCount, std::size_t scanStart,
                                  DateAdjustment& adjustment, const Clock& clock,
                                  std::vector<RecordAsRead>* asRead = nullptr);

// Whether the trimming drops trailing points that never moved. Behind a
// unit's current log they end an earlier one early; with no log on the
// unit its current point follows them and ends their trip.
enum class TrailingPoints { Drop, Keep };

// Narrows the accepted records slotRecords[scanStart … scanStart + foundCount) to
// whole trips: drops trailing records that are not end points and have a
// zero trip meter (unless `trailing` keeps them), then leading records that
// are not start points. Returns false when nothing is left.
bool TrimRestoredRange(const TripRecord* slotRecords, std::size_t scanStart, std::size_t foundCount,
                       std::size_t& keptFirst, std::size_t& keptCount,
                       TrailingPoints trailing = TrailingPoints::Drop);

}  // namespace lumvik
