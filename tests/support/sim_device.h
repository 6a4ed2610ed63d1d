#pragma once
// A device object wired to a virtual unit on a pseudo-terminal.

#include <memory>

#include "device/lumvik_device.h"
#include "link/posix_serial_port.h"
#include "sim/pty_unit.h"

namespace lumvik::test {

struct SimDevice {
    explicit SimDevice(sim::UnitState state, bool viaFtdi = false, sim::PtyOptions options = {})
        : unit(std::make_unique<sim::PtyUnit>(std::move(state), options))
    {
        auto l = std::make_unique<PosixSerialPort>();
        link = l.get();
        link->SetFixedPort(unit->SlavePath(), viaFtdi);
        device = std::make_unique<LumvikDevice>(std::move(l));
    }

    // Opens the line and takes the geometry the unit announces without the
    // identification round trip, for tests of single commands.
    void AttachLumvik()
    {
        link->FindAndOpen(9600);
        device->connected = true;
        device->isLumvik = true;
        auto ident = unit->StateCopy().ident;
        const bool big = ident[4] & 0x02, mid = ident[4] & 0x01;
        device->flashPageSize = big ? 4096 : mid ? 1056 : 528;
        device->flashPageCount = big ? 4096 : 8192;
        device->flashSize = uint32_t(device->flashPageSize) * device->flashPageCount;
        device->eepromSize = static_cast<uint16_t>(unit->StateCopy().eeprom.size());
        device->firmwareMajor = ident[0];
        device->firmwareMinor = ident[1];
    }

    void Replug()
    {
        unit->Replug();
        link->SetFixedPort(unit->SlavePath(), link->ViaFtdi());
    }

    std::unique_ptr<sim::PtyUnit> unit;
    PosixSerialPort* link = nullptr;
    std::unique_ptr<LumvikDevice> device;
};

}  // namespace lumvik::test
