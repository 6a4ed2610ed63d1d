#pragma once
// `lumvik-cli backups`: one line per kept backup, newest first.

#include <cstdio>
#include <string>

#include "core/backup_store.h"

namespace lumvik {

// "2026-12-15 08:01:02  1122334455667788  repair    complete      57,300 B  <file>"
// with the time in local time.
std::string BackupListingLine(const BackupEntry& entry);

// Prints every backup of `store`, or a line saying there are none. Returns
// the exit status.
int ListBackups(const BackupStore& store, std::FILE* out);

}  // namespace lumvik
