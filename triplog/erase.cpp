#include <cstdint>
#include <vector>

#include "core/prologue.h"
#include "core/backup_state.h"
#include "core/write_guard.h"
#include "core/locale_format.h"
#include "triplog/operations.h"
#include "triplog/trip_record.h"
#include "triplog/triplog_area.h"

namespace lumvik {

OperationResult RunErase(const OperationContext& ctx, const EraseOptions& options)
{
    if (!ConnectAndCheckDevice(ctx, true))
        return OperationResult::Stopped;
    LumvikDevice& dev = ctx.device;

    if (!dev.ReadEeprom(true))
        return ctx.Stop("IDS_1");
    // An empty log is left alone, also by a full overwrite: what an earlier
    // erase left in the flash can still be restored.
    if (dev.eeprom().storedRecordCount() == 0)
        return ctx.Stop("IDS_2");
    // A full erase cannot be undone: its question says so and defaults to No.
    const bool asked = options.fullOverwrite
                           ? ctx.ui.AskYesNo(ctx.Text("ERASE_FULL_QUESTION"), QuestionKind::Confirmation, false)
                           : ctx.ui.AskYesNo(ctx.Text("IDS_59"), QuestionKind::Confirmation, true);
    if (!asked)
        return ctx.Stop();

    // A full overwrite exists to make the old records unrecoverable: its
    // backup keeps the EEPROM only, never trip records.
    WriteGuard guard(ctx, options.fullOverwrite ? kFullEraseOperation : "erase");
    guard.KeepEeprom(dev.eeprom());
    if (!guard.Begin())
        return ctx.Stop();
    // Said only once something will be written.
    ctx.Log("IDS_60");
    // The EEPROM first: once it is written the unit reports an empty log,
    // whatever happens to the overwrite.
    dev.mutableEeprom().setStoredRecordCount(0);
    if (!dev.WriteEeprom())
        return ctx.Stop("IDS_30");
    if (!options.fullOverwrite) {
        guard.Complete();
        dev.Disconnect();
        return OperationResult::Completed;
    }

    if (!ReadTripLogIndex(dev))
        return ctx.Stop("IDS_3");
    const FlashArea area = dev.tripLogArea();
    ctx.Log("IDS_5", FormatAddress(ctx.locale, area.start));
    ctx.Log("IDS_6", FormatCount(ctx.locale, area.count));

    // The count is zero already; the overwrite itself stays inside the area.
    if (!WriteStaysInArea(area, area.count)) {
        guard.Complete();
        return ctx.StopWith(ctx.Text("SAFE_PAST_AREA_END").arg(FormatAddress(ctx.locale, area.end)));
    }
    const uint32_t bytes = area.count * static_cast<uint32_t>(TripRecord::kSize);
    bool programmed = false;
    {
        const std::vector<uint8_t> erased(bytes, 0xFF);
        programmed = dev.ProgramFlash(area.start, bytes, erased.data(), true, &ctx.ui);
    }
    if (programmed)
        guard.Complete();
    ctx.Log(programmed ? "IDS_32" : "IDS_65");
    dev.Disconnect();
    return programmed ? OperationResult::Completed : OperationResult::Stopped;
}

}  // namespace lumvik
