#pragma once
// `lumvik-cli --from-dump FILE info`: what a service dump says about the unit
// it was taken from, one "key: value" line each.

#include <cstdio>
#include <string>

#include "upload/service_dump.h"

namespace lumvik {

void PrintDumpInfo(const ServiceDump& dump, std::FILE* out);

// Reads the dump at `path` and prints it to `out`; a file that is no dump is
// named on `err`. Returns the exit status: 0 printed, 1 refused.
int RunDumpInfo(const std::string& path, std::FILE* out, std::FILE* err);

}  // namespace lumvik
