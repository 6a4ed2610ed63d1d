#pragma once
// The bytes the memory dump stores for a virtual unit's state, built with the
// dump writer's layout: the flash from address 0 up to F (a 4096-byte-page
// unit's flash read twice, as its addresses wrap), then the EEPROM; and a
// unit whose trip-log area is noise, so that a dump's reading is checked
// against bytes no pattern explains.

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "sim/unit_state.h"
#include "upload/memory_dump.h"

namespace lumvik::test {

inline std::vector<uint8_t> DumpBytes(const sim::UnitState& state)
{
    MemoryDump dump(DumpFlashBytes(static_cast<uint16_t>(sim::LumvikGeometry(state.ident[4]).pageSize)));
    for (uint32_t a = 0; a < dump.flashBytes; ++a)
        dump.bytes[a] = state.flash[a % state.flash.size()];
    EepromImage image;
    std::copy(state.eeprom.begin(), state.eeprom.end(), image.bytes.begin());
    dump.SetEeprom(image);
    return dump.bytes;
}

// A unit of `identByte4`'s geometry with 1234 of 3000 records stored at
// 0x1000, the area's bytes noise from `seed`.
inline sim::UnitState NoisyLogUnit(uint8_t identByte4, unsigned seed)
{
    sim::UnitState s = sim::MakeLumvik(1, 5, identByte4, true);
    sim::AddTripLogArea(s, 0x1000, 3000);
    sim::SetStoredRecordCount(s, 1234);
    std::mt19937 noise(seed);
    for (uint32_t a = 0x1000; a < 0x1000 + 3000 * 19; ++a)
        s.flash[a] = static_cast<uint8_t>(noise());
    return s;
}

}  // namespace lumvik::test
