#pragma once
// What a kept backup is good for, decided in one place so that every front
// end (the listing, the interrupted-write notice, undo, the window) tells the
// same story about the same file.

#include <cstdint>
#include <string>

#include "core/messages.h"

namespace lumvik {

enum class BackupState {
    Complete,     // the write it guards was seen to end; undo puts the unit back
    Interrupted,  // the write was never seen to end; undo mends the unit
    Damaged,      // the file fails its checks (cut short, checksum, format)
    NotUndoable,  // taken before a full erase, which keeps no trip records
    NotTrusted,   // another user owns it or may change it (or its folder)
};

// The operation name a full erase stores in its backup.
inline constexpr const char* kFullEraseOperation = "erase-full";

// The state of a file whose header and checksum were read: `intact` false
// for a file that failed its checks, `trusted` false for one that someone
// else owns or may write. Distrust outranks damage, damage the rest.
BackupState ClassifyBackup(bool trusted, bool intact, bool complete, const std::string& operation);

// Undo may write this backup to a unit.
inline bool IsUndoable(BackupState state)
{
    return state == BackupState::Complete || state == BackupState::Interrupted;
}

// The state as one lower-case English word group, for the listing:
// "complete", "interrupted", "damaged", "not undoable", "not trusted".
const char* BackupStateName(BackupState state);
// The message that names the state in the user's language.
Msg BackupStateMsg(BackupState state);

}  // namespace lumvik
