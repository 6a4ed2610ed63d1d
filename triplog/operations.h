#pragma once
// The trip-log operations. Each runs from its prologue to its last line
// on the calling thread, talks to the user only through the context's
// OperationUi, and leaves the unit disconnected on every path.

#include <functional>

#include "core/operation_context.h"
#include "triplog/read_keeper.h"
#include "triplog/repair_limits.h"

namespace lumvik {

struct RepairOptions {
    RepairLimits limits;         // the checks' limits, each within its range
    bool wholeMemory = false;    // search the whole trip-log area and sort by time
    bool dryRun = false;         // report what a write-back would keep, and write nothing
    // When set, the repair takes the three limits from here instead, asked
    // once when its checks begin (after the log has been read), so a value
    // changed while the unit is being read still counts. Called on the
    // operation's thread.
    std::function<RepairLimits()> limitsAtCheck = {};
    // When set, every read of the log is kept with it (before a repair
    // writes); a read it cannot keep is said in one line and the work goes on.
    ReadKeeper keepRead = {};
};

// The options with the limits as they stand now: from limitsAtCheck when it
// is set. Called where the checks begin.
inline RepairOptions WithLimitsNow(RepairOptions options)
{
    if (options.limitsAtCheck)
        options.limits = options.limitsAtCheck();
    return options;
}

struct EraseOptions {
    bool fullOverwrite = false;  // also overwrite the whole trip-log area with 0xFF
    // When set, the log is read and kept with it before anything is written;
    // the question then says how many trips are kept, and a log that cannot
    // be kept is not erased.
    ReadKeeper keepJournal = {};
};

Outcome RunRepair(const OperationContext& ctx, const RepairOptions& options);
Outcome RunErase(const OperationContext& ctx, const EraseOptions& options);
Outcome RunRestore(const OperationContext& ctx);

}  // namespace lumvik
