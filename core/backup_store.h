#pragma once
// The folder of unit backups: by default $XDG_DATA_HOME/lumvik-repair/backups
// (~/.local/share/lumvik-repair/backups), mode 0700, files 0600 since they
// hold GPS positions. A backup is on disk (written, fsync'ed, renamed into
// place, folder fsync'ed) before the first byte of the write it guards goes
// to the unit, and is marked complete once that write is verified. The
// newest kKeepPerUnit backups of each unit are kept.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/backup_file.h"

namespace lumvik {

struct BackupEntry {
    std::filesystem::path path;
    UnitBackup header;  // the header fields only: no EEPROM image, no ranges
    uint64_t fileSize = 0;
};

class BackupStore {
public:
    static constexpr std::size_t kKeepPerUnit = 50;

    explicit BackupStore(std::filesystem::path folder);
    // The folder from the environment (XDG_DATA_HOME, else HOME).
    static std::filesystem::path DefaultFolder();

    const std::filesystem::path& folder() const { return folder_; }
    // Makes the folder (mode 0700) where it is missing, as Save does; false
    // with the reason in `error` when it cannot be made.
    bool EnsureFolder(std::string& error) const;

    // Stores `backup` durably. On failure nothing is left behind and `error`
    // says why (the folder cannot be made, the disk is full, ...).
    std::optional<std::filesystem::path> Save(const UnitBackup& backup, std::string& error);
    // Marks a saved backup complete, durably.
    bool MarkComplete(const std::filesystem::path& file, std::string& error);

    // Every readable backup, newest first; unreadable files are skipped.
    std::vector<BackupEntry> List() const;
    // The newest backup of one unit, if any.
    std::optional<BackupEntry> NewestFor(uint64_t unitId) const;
    // The backups of one unit whose write was never seen to end, newest first.
    std::vector<BackupEntry> InterruptedFor(uint64_t unitId) const;

    // Reads a whole backup file.
    static std::optional<UnitBackup> Load(const std::filesystem::path& file, std::string& error);

private:
    void Prune(uint64_t unitId);

    std::filesystem::path folder_;
};

}  // namespace lumvik
