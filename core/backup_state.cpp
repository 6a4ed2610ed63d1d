#include "core/backup_state.h"

namespace lumvik {

BackupState ClassifyBackup(bool trusted, bool intact, bool complete, const std::string& operation)
{
    if (!trusted)
        return BackupState::NotTrusted;
    if (!intact)
        return BackupState::Damaged;
    if (operation == kFullEraseOperation)
        return BackupState::NotUndoable;
    return complete ? BackupState::Complete : BackupState::Interrupted;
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
    return "";
}

const char* BackupStateKey(BackupState state)
{
    switch (state) {
    case BackupState::Complete: return "BACKUP_STATE_COMPLETE";
    case BackupState::Interrupted: return "BACKUP_STATE_INTERRUPTED";
    case BackupState::Damaged: return "BACKUP_STATE_DAMAGED";
    case BackupState::NotUndoable: return "BACKUP_STATE_NOT_UNDOABLE";
    case BackupState::NotTrusted: return "BACKUP_STATE_NOT_TRUSTED";
    }
    return "";
}

}  // namespace lumvik
