// lumvik-sim: plays a unit behind a pseudo-terminal until it is told to stop.
// The first line on standard output is the port path for the client to open.

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sim/dump_file.h"
#include "sim/fault_option.h"
#include "sim/port_file.h"
#include "sim/pty_unit.h"
#include "sim/sim_options.h"
#include "sim/state_files.h"
#include "sim/unit_state.h"

namespace {

using namespace lumvik::sim;

const char* IgnoredText(Ignored i)
{
    switch (i) {
    case Ignored::No: return "";
    case Ignored::WrongDialect: return "  (ignored: other dialect)";
    case Ignored::WrongSpeed: return "  (ignored: not at the unit's speed)";
    case Ignored::Silent: return "  (ignored: unit silent)";
    case Ignored::Malformed: return "  (ignored: malformed)";
    }
    return "";
}

void Trace(const ReceivedCommand& c)
{
    const char start = c.dialect == Dialect::Raw ? '*' : '&';
    std::fprintf(stderr, "%c%c", start, c.letter);
    switch (c.letter) {
    case 'd': case 'e':
        std::fprintf(stderr, " address %06Xh length %u", c.address, c.length);
        break;
    case 'E':
        std::fprintf(stderr, " address %06Xh", c.address);
        break;
    case 'f': case 'g':
        std::fprintf(stderr, " size %u", c.length);
        break;
    case 'C':
        std::fprintf(stderr, " code %02X", c.length);
        break;
    default:
        break;
    }
    std::fprintf(stderr, "  at %u bit/s%s\n", c.clientBaud, IgnoredText(c.ignored));
}

// The unit to play: from a dump, a fresh sample (written to the state
// folder when one is given) or the state folder. Empty, with the exit
// status in `status`, when there is none.
std::optional<UnitState> StartingUnit(const SimOptions& o, int& status)
{
    std::string error;
    std::optional<UnitState> state;
    status = 1;
    if (o.dumpFile) {
        state = LoadUnitFromDump(*o.dumpFile, &error);
    } else if (o.initKind || !o.stateDir) {
        const std::string kind = o.initKind.value_or("lumvik-32mbit");
        state = MakeSample(kind);
        if (!state) {
            std::fprintf(stderr, "lumvik-sim: unknown kind %s\n", kind.c_str());
            PrintSimUsage(stderr);
            status = 2;
            return std::nullopt;
        }
        if (o.stateDir && !SaveUnitState(*o.stateDir, *state, &error))
            state.reset();
    } else {
        state = LoadUnitState(*o.stateDir, &error);
    }
    if (!state)
        std::fprintf(stderr, "lumvik-sim: %s\n", error.c_str());
    return state;
}

}  // namespace

int main(int argc, char** argv)
{
    const SimParseResult parsed = ParseSimArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.outcome == SimParseResult::Outcome::Help) {
        PrintSimUsage(stdout);
        return 0;
    }
    if (parsed.outcome == SimParseResult::Outcome::UsageError) {
        std::fprintf(stderr, "lumvik-sim: %s\n", parsed.error.c_str());
        if (parsed.showUsage)
            PrintSimUsage(stderr);
        return 2;
    }
    const SimOptions& o = parsed.options;
    int status = 0;
    std::optional<UnitState> state = StartingUnit(o, status);
    if (!state)
        return status;

    // The signals are taken through a descriptor; the runner's thread
    // inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    const int sigFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
    if (sigFd < 0) {
        std::perror("lumvik-sim: signalfd");
        return 1;
    }

    const std::string description = Describe(*state);
    PtyOptions options;
    options.lineSpeed = o.lineSpeed;
    PtyUnit unit(std::move(*state), options);
    if (!unit.IsPlugged()) {
        std::fprintf(stderr, "lumvik-sim: cannot open a pseudo-terminal: %s\n", unit.LastError().c_str());
        return 1;
    }
    // Counted from here: the first frame the client sends is the first occurrence.
    unit.SetFaults(o.faults);
    const std::string path = unit.SlavePath();
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "lumvik-sim: %s on %s\n", description.c_str(), path.c_str());
    if (o.linkPath) {
        std::error_code ec;
        std::filesystem::remove(*o.linkPath, ec);
        std::filesystem::create_symlink(path, *o.linkPath, ec);
        if (ec)
            std::fprintf(stderr, "lumvik-sim: cannot link %s: %s\n", o.linkPath->c_str(), ec.message().c_str());
    }
    // Last, so that a script that waits for it finds the link made as well.
    if (o.portFile) {
        std::string error;
        if (!WritePortFile(*o.portFile, path, error)) {
            std::fprintf(stderr, "lumvik-sim: cannot write %s: %s\n", o.portFile->c_str(), error.c_str());
            unit.Unplug();
            std::error_code ec;
            if (o.linkPath)
                std::filesystem::remove(*o.linkPath, ec);
            return 1;
        }
    }

    bool running = true;
    while (running) {
        pollfd p[2] = {{sigFd, POLLIN, 0}, {o.untilEof ? STDIN_FILENO : -1, POLLIN, 0}};
        const int r = poll(p, 2, 200);
        if (r < 0 && errno != EINTR)
            break;
        if (p[0].revents & POLLIN)
            running = false;
        if (p[1].revents & (POLLIN | POLLHUP)) {
            char sink[256];
            if (read(STDIN_FILENO, sink, sizeof sink) <= 0)
                running = false;
        }
        // The log is printed when asked for and then dropped, so that a long
        // session does not grow it without end.
        unit.WithUnit([&](VirtualUnit& u) {
            if (o.trace)
                for (const ReceivedCommand& c : u.Log())
                    Trace(c);
            u.ClearLog();
        });
    }

    unit.Unplug();
    // Neither names a port any more.
    std::error_code ec;
    if (o.linkPath)
        std::filesystem::remove(*o.linkPath, ec);
    if (o.portFile)
        std::filesystem::remove(*o.portFile, ec);
    if (o.saveOnExit) {
        std::string error;
        if (!SaveUnitState(*o.stateDir, unit.StateCopy(), &error)) {
            std::fprintf(stderr, "lumvik-sim: %s\n", error.c_str());
            return 1;
        }
        std::fprintf(stderr, "lumvik-sim: state saved to %s\n", o.stateDir->c_str());
    }
    close(sigFd);
    return 0;
}
