#pragma once
// Sets any line speed on a terminal, the way the client raises a line to
// 250000 bit/s (kept apart from <termios.h>, whose definitions clash with the
// kernel's termios2).

#include <cstdint>

namespace lumvik::sim::test {

bool SetLineSpeed(int fd, uint32_t baud);

}  // namespace lumvik::sim::test
