/*
 * Sorts a backup into one state from the facts gathered about its file, and gives each state its
 * listing word and its message. The tests run in order of precedence and the first that applies
 * decides: an untrusted file that is also damaged comes out as NotTrusted.
 */
#include "core/backup_state.h"

#include "core/unit_operation.h"

namespace lumvik {

BackupState ClassifyBackup(const BackupFacts& facts)
{
    if (!facts.trusted)
        return BackupState::NotTrusted;
    if (!facts.intact)
        return BackupState::Damaged;
    // A full erase keeps no trip records to put back.
    if (OperationNamed(facts.operation) == UnitOperation::FullErase)
        return BackupState::NotUndoable;
    // Reached only by trusted, intact backups of something other than a full erase.
    return facts.complete ? BackupState::Complete : BackupState::Interrupted;
}

const char* BackupStateName(BackupState state)
{
    switch (state) {
    case BackupState::Complete: return "complete";
    case BackupState::Interrupted: return "interrupted";
    case BackupState::Damaged: return "damaged";
    case BackupState::NotUndoable: return "not undoable";
    case BackupState::NotTrusted: return "not trusted";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

Msg BackupStateMsg(BackupState state)
{
    switch (state) {
    case BackupState::Complete: return Msg::BackupStateComplete;
    case BackupState::Interrupted: return Msg::BackupStateInterrupted;
    case BackupState::Damaged: return Msg::BackupStateDamaged;
    case BackupState::NotUndoable: return Msg::BackupStateNotUndoable;
    case BackupState::NotTrusted: return Msg::BackupStateNotTrusted;
    }
    return Msg::End;
}

}  // namespace lumvik
