#pragma once
// Writing a trip log back to the unit, as the repair and the restore do: in
// the split it is read in, the stored records into the flash from the
// area's start and the record count (and the current point) into the EEPROM.

#include <cstddef>
#include <optional>

#include "core/operation_context.h"
#include "device/flash_index.h"
#include "device/unit_writer.h"
#include "triplog/trip_record.h"

namespace lumvik {

// Which memory is written first. The repair writes the flash first, the
// restore the EEPROM, each as it always has.
enum class WriteOrder { FlashFirst, EepromFirst };

// Writes `inFlash` records from the area's start, then or before it the
// EEPROM image with the record count `inFlash` and, when given, the current
// point, through the writer of a begun write guard. On a failure the report
// names the memory, the unit is disconnected and the outcome says so.
Outcome WriteBackTripLog(const OperationContext& ctx, UnitWriter& writer, const FlashArea& area,
                         const TripRecord* records, std::size_t inFlash,
                         const std::optional<TripRecord>& currentPoint, WriteOrder order);

}  // namespace lumvik
