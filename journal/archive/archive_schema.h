#pragma once
// The archive's tables, version by version. Each step takes a file of the
// version before it to its own; an archive is migrated one step at a time,
// each in its own transaction, so a kill leaves it at a whole version.

#include <string_view>
#include <vector>

namespace lumvik {

// The SQL of step k takes user_version k to k + 1.
const std::vector<std::string_view>& ArchiveMigrations();

// PRAGMA application_id of a journal archive.
inline constexpr int kArchiveApplicationId = 0x4C4A524E;

}  // namespace lumvik
