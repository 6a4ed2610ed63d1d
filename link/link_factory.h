#pragma once
// Assembles the link both front ends hand to the device object: the serial
// port (a fixed path or the search by USB identity), wrapped in a wire trace
// when one is asked for.

#include <memory>
#include <string>

#include "link/serial_link.h"

namespace lumvik {

class TracingLink;

struct LinkOptions {
    std::string port;       // fixed serial port; empty: search by USB identity
    bool viaFtdi = false;   // the fixed port sits behind the FTDI converter
    std::string tracePath;  // wire trace file; empty: no trace
    // Every wait on the line times this; below 1 only for tests, whose
    // virtual unit answers at once.
    double timeScale = 1.0;
};

struct MadeLink {
    std::unique_ptr<SerialLink> link;
    // False when a trace was asked for and its file cannot be written (or
    // its path is a symbolic link); the link then works untraced.
    bool traceOk = true;
    // The trace inside `link`, when one was asked for: what went wrong with
    // its file. Lives as long as `link`.
    TracingLink* trace = nullptr;
};

MadeLink MakeLink(const LinkOptions& options);

}  // namespace lumvik
