#pragma once
// Undo: puts a unit back as a backup holds it. The flash ranges first, each
// verified, then the EEPROM image, verified. The unit must be the one the
// backup was taken of (same ID block ID, same memory geometry). It connects
// without testing the EEPROM's check bytes, so a unit whose EEPROM was left
// damaged can be mended. Undo is itself backed up first, so an undo can be
// undone.

#include <filesystem>

#include "core/operation_context.h"

namespace lumvik {

struct UndoOptions {
    // The backup to put back; empty: the newest backup of the connected unit.
    std::filesystem::path file;
    // With no file: the newest backup of the connected unit whose write was
    // interrupted (the one the prologue's offer names) instead of the newest
    // of all.
    bool interrupted = false;
    // Asks before anything is written (UNDO_QUESTION, when and what the
    // backup was taken before); No ends the undo as cancelled. The command
    // line's undo is an explicit command and does not ask.
    bool confirm = false;
};

Outcome RunUndo(const OperationContext& ctx, const UndoOptions& options);

}  // namespace lumvik
