#pragma once
// Shared by the trip-log operations: reading the flash index for the trip
// log's area.

#include <cstdint>

#include "device/lumvik_device.h"
#include "triplog/trip_record.h"

namespace lumvik {

// True when `records` trip records written from the area's start end within
// the area. The index checks its counts only in the area's own units, so an
// area's records may run past its end: reading them harms nothing, but a
// write there would overwrite whatever follows the area (and addresses past
// 16 MiB wrap to the index itself).
inline bool WriteStaysInArea(const FlashArea& area, uint64_t records)
{
    const uint64_t bytes = records * TripRecord::kSize;
    return area.end >= area.start && bytes <= uint64_t{area.end} - area.start + 1;
}

// True when `records` trip records read from the area's start lie within the
// flash: an area's records may run past its end, never past the memory's.
inline bool ReadStaysInFlash(const LumvikDevice& device, const FlashArea& area, uint64_t records)
{
    return uint64_t{area.start} + records * TripRecord::kSize <= device.identity().geometry.flashSize;
}

// Reads the flash index from the unit. True only when it is valid and names
// a trip-log area: without one there is no log to work on, and address 0,
// where the index itself lies, is never taken for it.
inline bool ReadTripLogIndex(LumvikDevice& device)
{
    return device.ReadFlashIndex() == Status::Ok && device.tripLogArea().present;
}

}  // namespace lumvik
