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

// What is known of a file whose header and checksum were read.
struct BackupFacts {
    bool trusted = false;   // no one else owns it or may write it (or its folder)
    bool intact = false;    // it passed its checks
    bool complete = false;  // its header says the write it guards ended
    std::string operation;  // the operation word it stores
};

// Distrust outranks damage, damage the rest.
BackupState ClassifyBackup(const BackupFacts& facts);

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
