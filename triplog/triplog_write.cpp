/*
 * Puts records and their count back into the unit's two memories in the order the caller chose;
 * when the first memory fails, the function returns at once and the second is left unwritten.
 */
#include "triplog/triplog_write.h"

namespace lumvik {

Outcome WriteBackTripLog(const OperationContext& ctx, UnitWriter& writer, const FlashArea& area,
                         const TripRecord* records, std::size_t inFlash,
                         const std::optional<TripRecord>& currentPoint, WriteOrder order)
{
    LumvikDevice& dev = ctx.device;
    const auto writeFlash = [&] {
        return writer.ProgramFlash(area.start, static_cast<uint32_t>(inFlash * TripRecord::kSize),
                                   reinterpret_cast<const uint8_t*>(records), &ctx.ui) == Status::Ok;
    };
    const auto writeEeprom = [&] {
        // Without a current point the image keeps the one it holds.
        if (currentPoint)
            dev.mutableEeprom().SetCurrentPointFromRecord(reinterpret_cast<const uint8_t*>(&*currentPoint));
        // The count goes in as 16 bits, so `inFlash` must be at most 65535: 65536 would be stored
        // as 0.
        dev.mutableEeprom().setStoredRecordCount(static_cast<uint16_t>(inFlash));
        return writer.WriteEeprom() == Status::Ok;
    };
    if (order == WriteOrder::EepromFirst && !writeEeprom())
        return ctx.Stop(Reason::WriteFailed, Msg::CannotProgramEeprom);
    if (!writeFlash())
        return ctx.Stop(Reason::WriteFailed, Msg::CannotProgramFlash);
    if (order == WriteOrder::FlashFirst && !writeEeprom())
        return ctx.Stop(Reason::WriteFailed, Msg::CannotProgramEeprom);
    return Outcome::Done();
}

}  // namespace lumvik
