#pragma once
// The desktop program's command line and the device link it asks for.
//
//   lumvik-repair [--port PATH [--via-ftdi]] [--trace FILE]
//
// Without --port the unit's serial port is found by its USB identity.
// --screenshot FILE (not listed in --help) runs a repair with the whole-memory
// search as soon as the window is up, saves a picture of the window when it
// has ended, and quits (scripts/screenshot). --journal-screenshot FILE
// (hidden too) opens the journal window, selects trips, runs the repair
// preview, saves a picture of the journal window and quits.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "link/serial_link.h"

namespace lumvik {

struct WindowArguments {
    QString port;          // fixed serial port; empty: search by USB identity
    bool viaFtdi = false;  // the fixed port sits behind the FTDI converter
    QString trace;         // wire trace file; empty: no trace
    QString screenshot;    // picture to save after a repair; empty: normal run
    QString journalScreenshot;  // picture of the journal window with its preview; empty: none
};

// Parses the arguments (the program name first, as in argv). On a usage error
// returns nothing and sets `error`; --help and --version are handled by the
// caller through `wantsHelp` / `wantsVersion`.
struct ParsedArguments {
    std::optional<WindowArguments> arguments;
    QString error;
    bool wantsHelp = false;
    bool wantsVersion = false;
    QString helpText;
};
ParsedArguments ParseWindowArguments(const QStringList& argv);

// Builds the device object's link for these arguments: the serial link (fixed
// port or search), wrapped in a wire trace when one is asked for.
std::function<std::unique_ptr<SerialLink>()> LinkFactoryFor(const WindowArguments& arguments);

}  // namespace lumvik
