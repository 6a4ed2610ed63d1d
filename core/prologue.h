#pragma once
// The prologue every operation runs first.

#include "core/operation_context.h"

namespace lumvik {

// The prologue of every operation: hands the operation's stop token to the
// device, clears the report, connects, writes the unit line (its firmware
// version as major.minor, the dot part of the number rather than a text of
// the catalogue) and refuses what the operation cannot serve. Completed: a
// Lumvik is connected and the caller must disconnect it. Otherwise the report
// says why, the outcome names the reason and nothing is left connected.
struct PrologueOptions {
    // False takes a Lumvik whose EEPROM fails its check bytes (undo).
    bool checkEeprom = true;
    // Names an interrupted earlier write to this unit and offers to undo it;
    // when the user takes the offer the prologue ends as refused.
    bool offerUndo = true;
};
Outcome ConnectAndCheckDevice(const OperationContext& ctx, bool requireTripLog, const PrologueOptions& options = {});

}  // namespace lumvik
