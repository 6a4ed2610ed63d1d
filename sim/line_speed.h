#pragma once
// The line speed set on a terminal, read through TCGETS2 so that speeds
// without a B-constant (250000 bit/s) come back as they were set. On a
// pseudo-terminal master this returns the slave's settings.

#include <cstdint>

namespace lumvik::sim {

// The output speed in bit/s, or 0 when it cannot be read.
uint32_t ReadLineSpeed(int fd);

}  // namespace lumvik::sim
