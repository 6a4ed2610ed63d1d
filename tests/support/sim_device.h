#pragma once
// A device object wired to a virtual unit on a pseudo-terminal.

#include <memory>

#include "device/identity.h"
#include "device/lumvik_device.h"
#include "link/posix_serial_port.h"
#include "sim/pty_unit.h"
#include "tests/support/device_test_access.h"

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
        const sim::UnitState state = unit->StateCopy();
        const LumvikIdentity ident = ParseLumvikIdent(state.ident);
        DeviceIdentity id;
        id.family = UnitFamily::Lumvik;
        id.firmwareMajor = ident.firmwareMajor;
        id.firmwareMinor = ident.firmwareMinor;
        id.geometry = ident.geometry;
        id.geometry.eepromSize = static_cast<uint16_t>(state.eeprom.size());
        DeviceTestAccess::Attach(*device, id);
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
