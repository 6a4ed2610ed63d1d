#pragma once
// `lumvik-cli backups`: one line per backup file, newest written first, with
// its state (complete, interrupted, damaged, not undoable, not trusted).

#include <cstdio>
#include <string>

#include "core/backup_store.h"

namespace lumvik {

// "2026-12-15 08:01:02  1122334455667788  repair        complete         57,300 B  <file>"
// with the time in local time. Fields read from the file are printed
// without control characters and cut to their column.
std::string BackupListingLine(const BackupEntry& entry);

// Prints every backup of `store`, or a line saying there are none; why the
// folder is not trusted, or that a file stands in its place, goes to `err`.
// Returns the exit status.
int ListBackups(const BackupStore& store, std::FILE* out, std::FILE* err);

}  // namespace lumvik
