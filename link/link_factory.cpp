/*
 * Builds a configured but still unopened serial port and, when a trace path is given, moves it
 * into a tracing wrapper.
 */
#include "link/link_factory.h"

#include "link/tracing_link.h"
#include "link/posix_serial_port.h"

namespace lumvik {

MadeLink MakeLink(const LinkOptions& options)
{
    auto serial = std::make_unique<PosixSerialPort>();
    if (!options.port.empty())
        serial->SetFixedPort(options.port, options.viaFtdi);
    serial->SetTimeScale(options.timeScale);
    MadeLink made;
    if (options.tracePath.empty()) {
        made.link = std::move(serial);
        return made;
    }
    auto traced = std::make_unique<TracingLink>(std::move(serial), options.tracePath);
    made.traceOk = traced->TraceOpen();
    // Taken before the move below empties `traced`; the object itself stays where it is, so the
    // pointer remains valid.
    made.trace = traced.get();
    made.link = std::move(traced);
    return made;
}

}  // namespace lumvik
