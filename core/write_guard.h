#pragma once
// The one way an operation writes to a unit. Before the first write it keeps
// a backup of what the write will overwrite (the ID block and identity, the
// EEPROM image as read, the flash ranges) on disk, and enters the write
// phase: the operation's stop token no longer reaches the device, so the
// write runs to its end whatever the user does. Complete() marks the backup
// complete once the last write is verified; a guard that ends without it
// leaves the backup marked interrupted, for undo, and tells the user at once
// that undo puts the unit back (the window also offers to undo now). The writes themselves go
// through the UnitWriter that a begun guard hands out: there is no other.
//
//   WriteGuard guard(ctx, UnitOperation::Repair);
//   guard.KeepEeprom(dev.eeprom());              // before the image is edited
//   guard.KeepRange(area.start, originalBytes);  // what will be overwritten
//   if (Outcome begun = guard.Begin(); !begun.completed())
//       return ctx.Stop(begun);                  // nothing written
//   guard.writer().ProgramFlash(...); guard.writer().WriteEeprom();
//   guard.Complete();

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/backup_file.h"
#include "core/operation_context.h"
#include "core/unit_operation.h"
#include "device/unit_writer.h"

namespace lumvik {

class WriteGuard {
public:
    WriteGuard(const OperationContext& ctx, UnitOperation operation);
    ~WriteGuard();
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;

    void KeepEeprom(const EepromImage& image);
    void KeepRange(uint32_t address, const uint8_t* bytes, std::size_t count);

    // Stores the backup (reading the ID block for it) and enters the write
    // phase. Not completed when the operation must not write: it was asked
    // to stop (also while the backup was being stored; that backup is then
    // removed), the ID block cannot be read, or no backup can be stored (the
    // reason has been shown). With no backup store in the context nothing is
    // stored, and the write may still begin.
    Outcome Begin();
    // The unit's writer, once Begin() has completed (a programming error
    // before: throws std::bad_optional_access).
    UnitWriter& writer() { return writer_.value(); }
    // The last write is verified.
    void Complete();

    // The stored backup's file (empty without a store).
    const std::filesystem::path& file() const { return file_; }

private:
    // The write began and did not end well: how to put the unit back.
    void OfferUndoOfStoppedWrite();

    const OperationContext& ctx_;
    UnitBackup backup_;
    std::filesystem::path file_;
    bool writing_ = false;
    bool completed_ = false;
    std::optional<UnitWriter> writer_;
};

// Makes sure a backup can be stored before the user is asked to let a write
// happen: the context's backups folder is made where missing and must be
// trusted. Not completed (the reason shown as Begin() shows it) when it
// cannot hold a backup; completed without a store.
Outcome CheckBackupFolder(const OperationContext& ctx);

// Fills the identity and ID block of a backup from the connected unit.
void DescribeUnit(const LumvikDevice& device, UnitBackup& backup);

}  // namespace lumvik
