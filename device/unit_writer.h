#pragma once
// UnitWriter: the only way to the commands that change a unit's memory. The
// device keeps ProgramFlash and WriteEeprom private; a writer reaches them,
// and a writer is made only with a WriteKey, which only the write guard (once
// the backup is stored and the write phase entered) and the device's own
// tests may make. So an operation cannot write without having begun a guard.

#include <cstdint>

#include "device/lumvik_device.h"

namespace lumvik {

class WriteGuard;
struct DeviceTestAccess;

class WriteKey {
    friend class WriteGuard;
    friend struct DeviceTestAccess;
    WriteKey() = default;
};

class UnitWriter {
public:
    UnitWriter(LumvikDevice& device, WriteKey) : device_(device) {}

    // Writes `count` bytes from `address` page by page, then reads them back
    // and compares.
    Status ProgramFlash(uint32_t address, uint32_t count, const uint8_t* data, ProgressSink* progress)
    {
        return device_.ProgramFlash(address, count, data, progress);
    }
    // Sends the device's EEPROM image (mutableEeprom()), with its check bytes
    // recomputed, and reads it back: Ok only when the unit holds it.
    Status WriteEeprom() { return device_.WriteEeprom(); }

private:
    LumvikDevice& device_;
};

}  // namespace lumvik
