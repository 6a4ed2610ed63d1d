#pragma once
// The bytes the memory dump stores for a virtual unit's state, built with the
// dump writer's layout: the flash from address 0 up to F (a 4096-byte-page
// unit's flash read twice, as its addresses wrap), then the EEPROM.

#include <algorithm>
#include <cstdint>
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

}  // namespace lumvik::test
