#pragma once
// Runs `lumvik-cli journal ...` against the archive on this computer; no
// unit is involved. Gives the exit status.

#include <cstdio>

#include "app/cli/cli_options.h"

namespace lumvik {

int RunJournalCommand(const CliOptions& options, std::FILE* out, std::FILE* err);

}  // namespace lumvik
