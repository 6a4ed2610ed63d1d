#pragma once
// Copies of the archive made with SQLite's online backup, so that a copy is
// consistent even while another program writes: before every migration and
// once a day at first use, into the backups folder, newest kKeep kept.
// Named <archive's name>-YYYYMMDD-HHMMSS.sqlite, so they sort by age.

#include <filesystem>
#include <optional>
#include <string>

namespace lumvik {

class SqliteDb;

inline constexpr std::size_t kArchiveCopiesKept = 10;

// Copies `db` (the archive `archive`) into `folder`; the copy's path, or none
// with the reason in `error`.
std::optional<std::filesystem::path> CopyArchive(SqliteDb& db, const std::filesystem::path& archive,
                                                 const std::filesystem::path& folder, std::string& error);
// The newest copy of `archive` in `folder`, if any.
std::optional<std::filesystem::path> NewestArchiveCopy(const std::filesystem::path& archive,
                                                       const std::filesystem::path& folder);
// Whether the newest copy was made on today's local date.
bool ArchiveCopiedToday(const std::filesystem::path& archive, const std::filesystem::path& folder);

}  // namespace lumvik
