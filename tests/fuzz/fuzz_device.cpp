// The device object driven by a unit whose answers come from the fuzzer:
// identification of both families, EEPROM read, flash read, index read and
// the status request after a refusal. Nothing may crash, read or write out of
// bounds, or loop without end.
#include <memory>
#include <vector>

#include "device/lumvik_device.h"
#include "tests/fuzz/fuzz_link.h"
#include "tests/support/device_test_access.h"

using namespace lumvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const bool viaFtdi = data[0] & 1;
    const bool acceptNak = data[0] & 2;
    const uint8_t work = data[1];
    LumvikDevice dev(std::make_unique<fuzz::FuzzLink>(data + 2, size - 2, viaFtdi));
    if (dev.Connect({.acceptStatusNak = acceptNak}) == Status::Ok && dev.identity().isLumvik()) {
        dev.ReadEeprom((work & 1) != 0 ? EepromCheck::Verify : EepromCheck::AsStored);
        if (dev.ReadFlashIndex() == Status::Ok) {
            const FlashArea& area = dev.tripLogArea();
            uint32_t count = std::min<uint32_t>(area.count, 64) * 19;
            std::vector<uint8_t> records(count);
            dev.ReadFlash(area.start, count, nullptr, records.data());
            if (work & 2)
                DeviceTestAccess::Writer(dev).ProgramFlash(area.start, count, records.data(), nullptr);
        }
        if (work & 4)
            DeviceTestAccess::Writer(dev).WriteEeprom();
        if (work & 8)
            dev.ReadDeviceId();
    }
    if (dev.isConnected() && dev.identity().isNavimotra()) {
        DeviceTestAccess::ReadNavimotraEeprom(dev);
        std::vector<uint8_t> block(3000);
        dev.ReadFlash(0, static_cast<uint32_t>(block.size()), nullptr, block.data());
    }
    dev.Disconnect();
    return 0;
}
