/*
 * Picks the words for a failed open: the port-in-use status comes before an error number, and that
 * before the fixed text.
 */
#include "link/serial_link.h"

#include <system_error>

namespace lumvik {

std::string OpenFailureReason(const OpenFailure& failure)
{
    if (failure.status == Status::PortInUse)
        return "port in use by another program";
    if (failure.errorNumber != 0)
        return std::generic_category().message(failure.errorNumber);
    return "it is the terminal this program runs in";
}

}  // namespace lumvik
