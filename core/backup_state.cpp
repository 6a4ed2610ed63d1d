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
