#pragma once
// The operations that write to a unit, and the one table that ties each to
// the word its backups store (in the file and in the file's name) and to the
// texts that name it. Stored words never change: backups written by earlier
// versions must still be read.

#include <optional>
#include <string_view>

#include "core/messages.h"

namespace lumvik {

enum class UnitOperation {
    Repair,
    Erase,
    FullErase,
    Restore,
    Undo,
};

// The word a backup stores for `operation`.
std::string_view StoredName(UnitOperation operation);
// The operation a stored word names; nothing for a word the tool never writes.
std::optional<UnitOperation> OperationNamed(std::string_view stored);

// The operation inside a sentence ("reparationen" / "repair").
Msg OperationMsg(UnitOperation operation);
// The operation as a list entry of the Backups window ("reparation" / "repair").
Msg OperationListMsg(UnitOperation operation);

}  // namespace lumvik
