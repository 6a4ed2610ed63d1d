// Kept apart from <termios.h>: the kernel's termios2 header clashes with it.
#include "sim/line_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace lumvik::sim {

uint32_t ReadLineSpeed(int fd)
{
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return 0;
    return tio.c_ospeed;
}

}  // namespace lumvik::sim
