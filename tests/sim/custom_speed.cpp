/*
 * Sets one numeric speed for both directions of a terminal through termios2 and returns false if
 * reading or writing the settings fails.
 */
#include "tests/sim/custom_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace lumvik::sim::test {

bool SetLineSpeed(int fd, uint32_t baud)
{
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    // The old speed bits must be cleared first, or they would combine with BOTHER into another
    // speed code.
    tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = baud;
    tio.c_ospeed = baud;
    return ioctl(fd, TCSETS2, &tio) == 0;
}

}  // namespace lumvik::sim::test
