#pragma once
// How lumvik-cli tells the end of an operation: its exit status, and the line
// on standard error that says why when the report alone does not.

#include <cstdio>

#include "app/cli/cli_options.h"
#include "core/outcome.h"

namespace lumvik {

// 0 at the operation's normal end, 1 for any other end.
int ExitStatusFor(const Outcome& outcome);

// The reason's line on `err`, where there is more to say than the report:
// the port that would not open and why, or that nothing answered behind
// --via-ftdi.
void WriteOutcomeLine(std::FILE* err, const Outcome& outcome, const CliOptions& options);

}  // namespace lumvik
