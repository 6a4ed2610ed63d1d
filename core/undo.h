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
    // The backup to put back; empty: what plain undo takes for the connected
    // unit (BackupStore::ChooseForUndo): the newest backup marked interrupted
    // while there is one, else the newest. A full erase's backup is refused.
    std::filesystem::path file;
    // Kept for callers that name the interrupted write explicitly; plain
    // undo already takes it first.
    bool interrupted = false;
    // Asks before anything is written (UNDO_QUESTION, when and what the
    // backup was taken before); No ends the undo as cancelled. The command
    // line's undo is an explicit command and does not ask.
    bool confirm = false;
};

Outcome RunUndo(const OperationContext& ctx, const UndoOptions& options);

}  // namespace lumvik
