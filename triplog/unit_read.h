#pragma once
// One read of a unit's trip log for everything that only reads it (export,
// report, the journal window, the repair's checks): a plain value that the
// work after it takes whole, so nothing else talks to the unit in between.
// A service dump's bytes give the same value without a unit (journal/dump_read.h).

#include <cstdint>
#include <optional>
#include <vector>

#include "core/operation_context.h"
#include "triplog/read_keeper.h"
#include "device/flash_index.h"
#include "triplog/trip_record.h"
#include "triplog/triplog_read.h"

namespace lumvik {

struct UnitRead {
    // Bytes 0–7 of the identity block; empty when not asked for or not given.
    std::optional<uint64_t> unitId;
    uint8_t firmwareMajor = 0;
    uint8_t firmwareMinor = 0;
    FlashArea area;
    // The records the extent names, then the unit's current point as an end point.
    std::vector<TripRecord> records;
};

// Whether the read also asks for the identity block: only those who show the
// unit ID ask, so the others send the unit no more than they need.
enum class UnitIdQuery { Skip, Ask };
// Whether the unit is let go once read: a repair keeps it to write back.
enum class AfterRead { Disconnect, StayConnected };

struct UnitReadRequest {
    TripLogExtent extent = TripLogExtent::StoredRecords;
    UnitIdQuery unitId = UnitIdQuery::Skip;
    AfterRead after = AfterRead::Disconnect;
    // Keeps the read (the unit ID is then always asked); none: nothing kept.
    const ReadKeeper* keep = nullptr;
};

// The extent the whole-memory option asks for.
inline TripLogExtent ExtentFor(bool wholeMemory)
{
    return wholeMemory ? TripLogExtent::WholeArea : TripLogExtent::StoredRecords;
}

// Reads the unit as ReadTripLogFromUnit does, with its report lines, then the
// identity block when asked, then keeps the read when a keeper is given (a
// read it cannot keep gets one line in the report, and still counts), then
// lets the unit go when asked. On failure the
// unit is disconnected and `read` holds nothing that counts.
Outcome ReadUnit(const OperationContext& ctx, const UnitReadRequest& request, UnitRead& read);

}  // namespace lumvik
