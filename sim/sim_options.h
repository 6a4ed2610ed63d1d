#pragma once
// lumvik-sim's command line: what it asks for, and its usage text.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "sim/virtual_unit.h"

namespace lumvik::sim {

struct SimOptions {
    std::optional<std::string> stateDir;  // --state: the unit's files
    std::optional<std::string> initKind;  // --init: a fresh sample of this kind
    std::optional<std::string> linkPath;  // --link: a symbolic link to the port
    std::optional<std::string> dumpFile;  // --from-dump: a service dump to play
    std::optional<std::string> portFile;  // --port-file: the port's path, once it is ready
    bool saveOnExit = false;
    bool lineSpeed = false;
    bool trace = false;
    bool untilEof = false;
    Faults faults;
};

struct SimParseResult {
    enum class Outcome { Run, Help, UsageError };
    Outcome outcome = Outcome::UsageError;
    SimOptions options;
    std::string error;        // for a usage error: what was wrong
    bool showUsage = false;   // for a usage error: the usage text follows it
};

// Parses the arguments after the program name.
SimParseResult ParseSimArguments(const std::vector<std::string>& args);

void PrintSimUsage(FILE* to);

}  // namespace lumvik::sim
