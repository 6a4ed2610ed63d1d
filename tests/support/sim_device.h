#pragma once
// Rigs that wire a device object to a virtual unit, over one of two lines:
//   PtyLine        the unit on a pseudo-terminal (sim::PtyUnit), reached through
//                  the real serial port class with its waits scaled down
//                  (pty_port.h);
//   InProcessLine  the unit in this process (InProcessUnit), reached through
//                  InProcessUnitLink: no waiting at all, time is virtual.
// DeviceRig is the device object alone; OperationRig (operation_rig.h) adds
// what an operation runs with.

#include <memory>

#include "device/identity.h"
#include "device/lumvik_device.h"
#include "link/posix_serial_port.h"
#include "sim/pty_unit.h"
#include "tests/support/device_test_access.h"
#include "tests/support/in_process_unit.h"
#include "tests/support/pty_port.h"

namespace lumvik::test {

struct PtyLine {
    using Unit = sim::PtyUnit;
    using Link = PosixSerialPort;
    using Options = sim::PtyOptions;

    static std::unique_ptr<Link> Open(Unit& unit, bool viaFtdi) { return PtyPort(unit.SlavePath(), viaFtdi); }
    // A replugged unit sits on a new pseudo-terminal.
    static void Replugged(Unit& unit, Link& link, bool viaFtdi) { link.SetFixedPort(unit.SlavePath(), viaFtdi); }
};

struct InProcessLine {
    using Unit = InProcessUnit;
    using Link = InProcessUnitLink;
    using Options = InProcessOptions;

    static std::unique_ptr<Link> Open(Unit& unit, bool viaFtdi) { return std::make_unique<Link>(unit, viaFtdi); }
    static void Replugged(Unit&, Link&, bool) {}
};

template <class Line>
class DeviceRig {
public:
    using Unit = typename Line::Unit;
    using Link = typename Line::Link;

    explicit DeviceRig(sim::UnitState state, bool viaFtdi = false, typename Line::Options options = {})
        : unit(std::make_unique<Unit>(std::move(state), options)), viaFtdi_(viaFtdi)
    {
        auto l = Line::Open(*unit, viaFtdi);
        link = l.get();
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

    // Pulls the unit's cable if it is in and plugs it in again.
    void Replug()
    {
        unit->Replug();
        Line::Replugged(*unit, *link, viaFtdi_);
    }

    sim::UnitState State() const { return unit->StateCopy(); }

    // Destroyed in reverse: the device (and the link it owns) before the unit.
    std::unique_ptr<Unit> unit;
    Link* link = nullptr;
    std::unique_ptr<LumvikDevice> device;

private:
    bool viaFtdi_ = false;
};

// A device object on a unit behind a pseudo-terminal.
using SimDevice = DeviceRig<PtyLine>;
// A device object on a unit in this process.
using InProcessDevice = DeviceRig<InProcessLine>;

}  // namespace lumvik::test
