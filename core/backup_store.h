#pragma once
// The folder of unit backups: by default $XDG_DATA_HOME/lumvik-repair/backups
// (~/.local/share/lumvik-repair/backups), files 0600 since they hold GPS
// positions. A backup is on disk (written, fsync'ed, renamed into place,
// folder fsync'ed) before the first byte of the write it guards goes to the
// unit, and is marked complete once that write is verified.
//
// The folder is trusted as ssh trusts its own: it and its parent must belong
// to the user running the tool (or root; run through sudo, the user who
// called sudo) and must not be writable by group or others (on a file
// system that keeps no modes, such as FAT, only the owner counts);
// otherwise nothing is stored and no backup in it is used. A backup named by
// path must lie in a folder trusted the same way. Missing folders are made
// with mode 0700, and what the tool makes belongs to the user it runs for;
// an existing folder's mode is never changed. Only regular files are
// opened, never followed through a link.
//
// Each file name starts with a sequence number, one higher than any in the
// folder, so the order the backups were written in does not depend on the
// clock. The newest kKeepPerUnit of each unit are kept by that order; a
// backup marked interrupted is never pruned.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/backup_file.h"
#include "core/backup_state.h"

namespace lumvik {

struct BackupEntry {
    std::filesystem::path path;
    UnitBackup header;         // the header fields only: no EEPROM image, no ranges
    bool headerRead = false;   // false: the file is too damaged to say even whose it is
    uint64_t fileSize = 0;
    uint64_t sequence = 0;     // from the file name; 0 for names without one
    BackupState state = BackupState::Damaged;
    std::string problem;       // why it is damaged or not trusted
};

// How much of each file a listing reads.
enum class BackupReading {
    Whole,       // every byte, checksum verified: the state is certain
    HeaderOnly,  // the header: whose it is and whether it was completed
};

// What plain undo (and the interrupted-write notice) takes for a unit: the
// newest backup marked interrupted if there is one, else the newest of all.
// Damaged and untrusted backups are passed over and listed in `passedOver`.
struct UndoChoice {
    std::optional<BackupEntry> backup;
    std::vector<BackupEntry> passedOver;  // newer than `backup`, not usable
};

class BackupStore {
public:
    static constexpr std::size_t kKeepPerUnit = 50;

    explicit BackupStore(std::filesystem::path folder);
    // The folder from the environment (XDG_DATA_HOME, else HOME).
    static std::filesystem::path DefaultFolder();

    const std::filesystem::path& folder() const { return folder_; }
    // Makes the folder (mode 0700) where it is missing and checks that it can
    // be trusted, as Save does; false with the reason (and what fixes it) in
    // `error`.
    bool EnsureFolder(std::string& error) const;
    // Empty when the folder is missing or can be trusted and looked into;
    // else why not, and what fixes it.
    std::string FolderProblem() const;
    // Empty when the folder is missing or can be looked into; else why not
    // (it cannot be searched, a link leads back to itself, ...) and what
    // fixes it. Nothing in such a folder is listed.
    std::string ReadProblem() const;
    // True when something other than a folder stands where the folder should be.
    bool BlockedByFile() const;

    // Stores `backup` durably. On failure nothing is left behind and `error`
    // says why (the folder is not trusted, the disk is full, ...).
    std::optional<std::filesystem::path> Save(const UnitBackup& backup, std::string& error);
    // Marks a saved backup complete, durably.
    bool MarkComplete(const std::filesystem::path& file, std::string& error);
    // Removes what a backup written nothing for leaves behind (a stop before
    // the first write command).
    void Discard(const std::filesystem::path& file);
    // Keeps the newest kKeepPerUnit backups of `unitId` by write order; never
    // removes `keep` nor a backup marked interrupted.
    void Prune(uint64_t unitId, const std::filesystem::path& keep);

    // Every backup file, newest written first, each with its state. Other
    // kinds of files are skipped; temporary files left by a killed write are
    // removed.
    std::vector<BackupEntry> List() const;
    // The newest backup of one unit, of any state.
    std::optional<BackupEntry> NewestFor(uint64_t unitId) const;
    // The backups of one unit marked interrupted (and usable), newest first.
    std::vector<BackupEntry> InterruptedFor(uint64_t unitId) const;
    // What plain undo takes for one unit.
    UndoChoice ChooseForUndo(uint64_t unitId) const;
    // Some trusted backup is marked interrupted (from the headers alone: a
    // quick look before each operation; List() then verifies).
    bool AnyInterrupted() const;

    // Reads a whole backup file: a regular file of a sane size that the user
    // owns and no one else may change, in a folder trusted as the backups
    // folder is.
    static std::optional<UnitBackup> Load(const std::filesystem::path& file, std::string& error);

private:
    void RemoveStaleTemporaries() const;
    std::vector<BackupEntry> ListReading(BackupReading how) const;

    std::filesystem::path folder_;
};

}  // namespace lumvik
