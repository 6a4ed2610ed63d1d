/*
 * Looks up, in one constant table, the stored word and the two texts of a write operation, and
 * finds the operation again from its word. Texts and words come from one row search by operation;
 * the way back compares the words itself. A new operation needs its row here, else it would pass
 * for the first row, Repair.
 */
#include "core/unit_operation.h"

namespace lumvik {

namespace {

struct OperationRow {
    UnitOperation operation;
    std::string_view stored;
    Msg inSentence;
    Msg inList;
};

constexpr OperationRow kOperations[] = {
    {UnitOperation::Repair, "repair", Msg::OperationRepair, Msg::BackupOperationRepair},
    {UnitOperation::Erase, "erase", Msg::OperationErase, Msg::BackupOperationErase},
    {UnitOperation::FullErase, "erase-full", Msg::OperationEraseFull, Msg::BackupOperationFullErase},
    {UnitOperation::Restore, "restore", Msg::OperationRestore, Msg::BackupOperationRestore},
    {UnitOperation::Undo, "undo", Msg::OperationUndo, Msg::BackupOperationUndo},
};

const OperationRow& RowOf(UnitOperation operation)
{
    for (const OperationRow& row : kOperations)
        if (row.operation == operation)
            return row;
    return kOperations[0];  // every enumerator has its row
}

}  // namespace

std::string_view StoredName(UnitOperation operation) { return RowOf(operation).stored; }

std::optional<UnitOperation> OperationNamed(std::string_view stored)
{
    // Whole words are compared, case included, so "erase-full" does not match the "erase" row
    // ahead of it.
    for (const OperationRow& row : kOperations)
        if (row.stored == stored)
            return row.operation;
    return std::nullopt;
}

Msg OperationMsg(UnitOperation operation) { return RowOf(operation).inSentence; }

Msg OperationListMsg(UnitOperation operation) { return RowOf(operation).inList; }

}  // namespace lumvik
