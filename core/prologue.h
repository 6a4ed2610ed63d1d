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

// The units an operation serves: any Lumvik, or only one that keeps a trip log.
enum class UnitKind { Any, WithTripLog };

struct PrologueOptions {
    // AsStored takes a Lumvik whose EEPROM fails its check bytes (undo).
    EepromCheck eeprom = EepromCheck::Verify;
    // Names an interrupted earlier write to this unit and offers to undo it;
    // when the user takes the offer the prologue ends as refused.
    bool offerUndo = true;
};
Outcome ConnectAndCheckDevice(const OperationContext& ctx, UnitKind serves, const PrologueOptions& options = {});

}  // namespace lumvik
