#pragma once
// The serial port class on a virtual unit's pseudo-terminal, as the tests
// that keep a real line use it: with the protocol's waits scaled down.

#include <memory>
#include <string>

#include "link/posix_serial_port.h"

namespace lumvik::test {

// The serial port's time scale over a pseudo-terminal: the protocol's settle
// waits and the read and write time-outs at a quarter. A pseudo-terminal
// answer arrives within milliseconds, but on a loaded two-core machine the
// unit's thread may wait its turn for tens of them: the shortest wait for an
// answer stays 150 ms (the identification) and a read waits at least 250 ms.
// At a tenth (60 ms) identifications failed under a full parallel suite.
inline constexpr double kPtyTimeScale = 0.25;

inline std::unique_ptr<PosixSerialPort> PtyPort(const std::string& slavePath, bool viaFtdi = false)
{
    auto port = std::make_unique<PosixSerialPort>();
    port->SetFixedPort(slavePath, viaFtdi);
    port->SetTimeScale(kPtyTimeScale);
    return port;
}

}  // namespace lumvik::test
