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

#include "sim/dump_file.h"
#include "sim/fault_option.h"
#include "sim/pty_unit.h"
#include "sim/state_files.h"

namespace {

using namespace lumvik::sim;

void PrintUsage(FILE* to)
{
    std::fprintf(to,
        "Usage: lumvik-sim [options]\n"
        "Plays a Lumvik or Navimotra unit behind a pseudo-terminal. The first line\n"
        "on standard output is the serial port path for the client to open.\n"
        "\n"
        "  --init KIND      start from a fresh sample unit (default lumvik-32mbit).\n"
        "                   With --state, the sample is written to DIR at once.\n"
        "  --state DIR      load the unit from DIR: unit.txt, ident.bin, flash.bin,\n"
        "                   eeprom.bin, id.bin (with --init: create them there)\n"
        "  --from-dump FILE play the unit a service dump (.LumvikEEFlash) holds\n"
        "  --save-on-exit   write the unit back to DIR when the program ends\n"
        "  --line-speed     pace answers like a real line at the client's speed\n"
        "  --link PATH      also make PATH a symbolic link to the port (removed at exit)\n"
        "  --trace          print every command the unit receives on standard error\n"
        "  --until-eof      also end when standard input reaches end of file\n"
        "  --fault FAULT    inject a fault; repeat the option for several. FAULT is\n"
        "                     silent                 the unit hears nothing at all\n"
        "                     unplug-after=BYTES     unplug after BYTES more answer bytes\n"
        "                     KIND:CMD[:N]           a fault on the frames with command\n"
        "                                            letter CMD (any: every command), on\n"
        "                                            the N-th one only, or on every one\n"
        "                   KIND is one of\n"
        "                     silent                 no answer (the command takes effect)\n"
        "                     nak[=FLAGS]            NAK with status FLAGS (default 0x01)\n"
        "                     wrong-ack[=BYTE]       BYTE instead of ACK (default 0x9A)\n"
        "                     short[=COUNT]          the last COUNT answer bytes dropped\n"
        "                                            (default 1)\n"
        "                     corrupt[=OFFSET]       answer data byte OFFSET inverted\n"
        "                                            (default 0)\n"
        "                     bad-hex[=OFFSET]       hex answer character OFFSET made 'G'\n"
        "                     no-stick               d or f: acknowledged, not stored\n"
        "                     write-wrong[=OFFSET]   d or f: data byte OFFSET stored\n"
        "                                            inverted\n"
        "                   Numbers are decimal or 0x-hexadecimal. For example\n"
        "                   --fault nak=0x10:d:1 refuses the first flash program\n"
        "                   command, --fault silent:a leaves identification unanswered.\n"
        "  --help           print this text\n"
        "\n"
        "Sample kinds:");
    for (const std::string& k : SampleKinds())
        std::fprintf(to, " %s", k.c_str());
    std::fprintf(to, "\nEnds on SIGINT, SIGTERM or SIGHUP.\n");
}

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

}  // namespace

int main(int argc, char** argv)
{
    std::optional<std::string> stateDir, initKind, linkPath, dumpFile;
    bool saveOnExit = false, lineSpeed = false, trace = false, untilEof = false;
    Faults faults;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* name) -> std::optional<std::string> {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "lumvik-sim: %s needs a value\n", name);
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        if (a == "--help" || a == "-h") {
            PrintUsage(stdout);
            return 0;
        } else if (a == "--state") {
            if (!(stateDir = value("--state")))
                return 2;
        } else if (a == "--init") {
            if (!(initKind = value("--init")))
                return 2;
        } else if (a == "--from-dump") {
            if (!(dumpFile = value("--from-dump")))
                return 2;
        } else if (a == "--link") {
            if (!(linkPath = value("--link")))
                return 2;
        } else if (a == "--save-on-exit") {
            saveOnExit = true;
        } else if (a == "--line-speed") {
            lineSpeed = true;
        } else if (a == "--trace") {
            trace = true;
        } else if (a == "--until-eof") {
            untilEof = true;
        } else if (a == "--fault") {
            const auto fault = value("--fault");
            if (!fault)
                return 2;
            std::string error;
            if (!AddFaultOption(*fault, faults, error)) {
                std::fprintf(stderr, "lumvik-sim: --fault %s: %s\n", fault->c_str(), error.c_str());
                return 2;
            }
        } else {
            std::fprintf(stderr, "lumvik-sim: unknown option %s\n", a.c_str());
            PrintUsage(stderr);
            return 2;
        }
    }
    if (saveOnExit && !stateDir) {
        std::fprintf(stderr, "lumvik-sim: --save-on-exit needs --state DIR\n");
        return 2;
    }

    if (dumpFile && (initKind || stateDir)) {
        std::fprintf(stderr, "lumvik-sim: --from-dump goes with neither --init nor --state\n");
        return 2;
    }

    UnitState state;
    std::string error;
    if (dumpFile) {
        auto loaded = LoadUnitFromDump(*dumpFile, &error);
        if (!loaded) {
            std::fprintf(stderr, "lumvik-sim: %s\n", error.c_str());
            return 1;
        }
        state = std::move(*loaded);
    } else if (initKind || !stateDir) {
        const std::string kind = initKind.value_or("lumvik-32mbit");
        auto sample = MakeSample(kind);
        if (!sample) {
            std::fprintf(stderr, "lumvik-sim: unknown kind %s\n", kind.c_str());
            PrintUsage(stderr);
            return 2;
        }
        state = std::move(*sample);
        if (stateDir && !SaveUnitState(*stateDir, state, &error)) {
            std::fprintf(stderr, "lumvik-sim: %s\n", error.c_str());
            return 1;
        }
    } else {
        auto loaded = LoadUnitState(*stateDir, &error);
        if (!loaded) {
            std::fprintf(stderr, "lumvik-sim: %s\n", error.c_str());
            return 1;
        }
        state = std::move(*loaded);
    }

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

    const std::string description = Describe(state);
    PtyOptions options;
    options.lineSpeed = lineSpeed;
    PtyUnit unit(std::move(state), options);
    if (!unit.IsPlugged()) {
        std::fprintf(stderr, "lumvik-sim: cannot open a pseudo-terminal: %s\n", unit.LastError().c_str());
        return 1;
    }
    // Counted from here: the first frame the client sends is the first occurrence.
    unit.SetFaults(faults);
    const std::string path = unit.SlavePath();
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "lumvik-sim: %s on %s\n", description.c_str(), path.c_str());
    if (linkPath) {
        std::error_code ec;
        std::filesystem::remove(*linkPath, ec);
        std::filesystem::create_symlink(path, *linkPath, ec);
        if (ec)
            std::fprintf(stderr, "lumvik-sim: cannot link %s: %s\n", linkPath->c_str(), ec.message().c_str());
    }

    bool running = true;
    while (running) {
        pollfd p[2] = {{sigFd, POLLIN, 0}, {untilEof ? STDIN_FILENO : -1, POLLIN, 0}};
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
            if (trace)
                for (const ReceivedCommand& c : u.Log())
                    Trace(c);
            u.ClearLog();
        });
    }

    unit.Unplug();
    if (linkPath) {
        std::error_code ec;
        std::filesystem::remove(*linkPath, ec);
    }
    if (saveOnExit) {
        if (!SaveUnitState(*stateDir, unit.StateCopy(), &error)) {
            std::fprintf(stderr, "lumvik-sim: %s\n", error.c_str());
            return 1;
        }
        std::fprintf(stderr, "lumvik-sim: state saved to %s\n", stateDir->c_str());
    }
    close(sigFd);
    return 0;
}
