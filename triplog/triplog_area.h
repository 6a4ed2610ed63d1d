#pragma once
// Shared by the trip-log operations: reading the flash index for the trip
// log's area.

#include <cstdint>

#include "device/lumvik_device.h"
#include "triplog/trip_record.h"

namespace lumvik {

// True when the area's reserved records lie within its own bounds. The index
// checks its counts only in the area's own units; a trip-log area whose
// records ran past its end would have the operations read or overwrite
// whatever follows it (and addresses past 16 MiB wrap to the index itself).
inline bool TripLogAreaHoldsItsRecords(const FlashArea& area)
{
    const uint64_t bytes = uint64_t{area.count} * TripRecord::kSize;
    return area.end >= area.start && bytes <= uint64_t{area.end} - area.start + 1;
}

// Reads the flash index from the unit. True only when it is valid and names
// a trip-log area that holds its records: without one there is no log to work
// on, and address 0, where the index itself lies, is never taken for it.
inline bool ReadTripLogIndex(LumvikDevice& device)
{
    return device.ReadFlashIndex() && device.tripLogArea().present &&
           TripLogAreaHoldsItsRecords(device.tripLogArea());
}

}  // namespace lumvik
