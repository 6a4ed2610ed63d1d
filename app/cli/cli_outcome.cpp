/*
 * Turns the Outcome of an operation into the exit status and, for trouble with reaching the unit,
 * into a line on `err`.
 */
#include "app/cli/cli_outcome.h"

namespace lumvik {

int ExitStatusFor(const Outcome& outcome)
{
    return outcome.completed() ? 0 : 1;
}

void WriteOutcomeLine(std::FILE* err, const Outcome& outcome, const CliOptions& options)
{
    switch (outcome.reason) {
    case Reason::PortInUse:
    case Reason::PortNotOpenable:
        // Without a detail there is nothing to name as the port, so no line is printed.
        if (!outcome.detail.empty())
            std::fprintf(err, "lumvik-cli: cannot open %s: %s\n", outcome.detail.c_str(),
                         outcome.systemReason.c_str());
        break;
    case Reason::NoUnit:
        if (options.viaFtdi)
            std::fprintf(err, "lumvik-cli: no unit answered on %s; try again without --via-ftdi\n",
                         options.port.c_str());
        break;
    default: break;
    }
}

}  // namespace lumvik
