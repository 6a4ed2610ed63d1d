#pragma once
// The serial port class on a virtual unit's pseudo-terminal, as the tests
// that keep a real line use it: with the protocol's waits scaled down.

#include <memory>
#include <string>

#include "link/vhcom.h"

namespace lumvik::test {

// The serial port's time scale over a pseudo-terminal: the protocol's settle
// waits and the read and write time-outs at a tenth. A pseudo-terminal answer
// arrives within milliseconds; the shortest wait for one stays 60 ms (the
// identification) and a read still waits at least 100 ms.
inline constexpr double kPtyTimeScale = 0.1;

inline std::unique_ptr<VHcom> PtyPort(const std::string& slavePath, bool viaFtdi = false)
{
    auto port = std::make_unique<VHcom>();
    port->SetFixedPort(slavePath, viaFtdi);
    port->SetTimeScale(kPtyTimeScale);
    return port;
}

}  // namespace lumvik::test
