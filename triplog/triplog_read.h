#pragma once
// Reading the trip log from the unit, as the repair, the export and the
// restore take it: the prologue, the EEPROM and the flash index, the report's
// first lines, then the records. The restore asks its question between the
// EEPROM and the rest, so the reading comes in two steps as well as whole.

#include <vector>

#include "core/operation_context.h"
#include "device/flash_index.h"
#include "triplog/trip_record.h"

namespace lumvik {

// How much of the area is read: the stored records, or every slot of the
// area (the whole-memory search, and the restore looking for what an erase
// left behind).
enum class TripLogExtent { StoredRecords, WholeArea };

struct TripLogRead {
    FlashArea area;
    // The records the extent names, followed by the unit's current point as
    // an end point.
    std::vector<TripRecord> records;
};

// Runs the prologue, reads the EEPROM and the flash index, reports the
// record count, the area's start and its size, and reads the records. On
// every failure the reason is in the report and the outcome, and the unit is
// disconnected; when completed the unit is still connected and `log` is filled.
Outcome ReadTripLogFromUnit(const OperationContext& ctx, TripLogExtent extent, TripLogRead& log);

// The first step: the prologue, the firmware's age and the EEPROM (then in
// ctx.device.eeprom()).
Outcome ReadTripLogEeprom(const OperationContext& ctx);
// The second: the flash index, the report's lines and the records.
Outcome ReadTripLogRecords(const OperationContext& ctx, TripLogExtent extent, TripLogRead& log);

}  // namespace lumvik
