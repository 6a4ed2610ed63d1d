#pragma once
// The trip-log operations. Each runs from its prologue to its last line
// on the calling thread, talks to the user only through the context's
// OperationUi, and leaves the unit disconnected on every path.

#include "core/operation_context.h"

namespace lumvik {

struct RepairOptions {
    int minSpeedKmh = 5;         // lowest allowed average speed, 0 … 50
    int minDistanceMetres = 100; // shortest allowed distance, 0 … 10000
    int maxSpeedKmh = 200;       // highest allowed average speed, 30 … 2000
    bool wholeMemory = false;    // search the whole trip-log area and sort by time
    bool dryRun = false;         // report what a write-back would keep, and write nothing
};

struct EraseOptions {
    bool fullOverwrite = false;  // also overwrite the whole trip-log area with 0xFF
};

OperationResult RunRepair(const OperationContext& ctx, const RepairOptions& options);
OperationResult RunErase(const OperationContext& ctx, const EraseOptions& options);
OperationResult RunRestore(const OperationContext& ctx);

}  // namespace lumvik
