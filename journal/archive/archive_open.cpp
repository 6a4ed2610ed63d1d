// Opening the archive: made when missing, trusted, recognised, migrated.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/backup_store.h"
#include "core/invoking_user.h"
#include "journal/archive/archive.h"
#include "journal/archive/archive_copy.h"
#include "journal/archive/archive_location.h"
#include "journal/archive/archive_schema.h"

namespace fs = std::filesystem;

namespace lumvik {

namespace {

// Two programs at once (the window and lumvik-cli) wait for each other this long.
constexpr int kBusyTimeoutMs = 15000;

// The newest copy of the archive, empty when none has been made.
std::string LastCopy(const fs::path& archive)
{
    const std::optional<fs::path> copy = NewestArchiveCopy(archive, ArchiveCopyFolder(archive));
    return copy ? copy->string() : std::string();
}

// What to tell the user about the copies when the archive cannot be used.
std::string LastCopyText(const std::string& copy)
{
    return !copy.empty() ? "; the last copy of it is " + copy : "; no copy of it has been made";
}

// Makes the archive file, empty, private to the user.
bool CreateArchiveFile(const fs::path& file, std::string& error, ArchiveError& fault)
{
    const fs::path folder = file.parent_path();
    std::error_code ec;
    if (!folder.empty() && !fs::exists(folder, ec)) {
        // The same folder rules as the backups: missing folders made 0700.
        if (!BackupStore(folder).EnsureFolder(error)) {
            fault = {ArchiveProblem::CannotCreate, folder.string(), error, {}, true};
            return false;
        }
    }
    const int fd = ::open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return true;  // another program made it first
        fault = {ArchiveProblem::CannotCreate, file.string(), std::strerror(errno), {}, false};
        error = "cannot create the journal archive " + file.string() + ": " + fault.detail;
        return false;
    }
    GiveToInvokingUser(fd);
    ::close(fd);
    return true;
}

}  // namespace

JournalArchive::JournalArchive(fs::path path, SqliteDb db) : path_(std::move(path)), db_(std::move(db)) {}

std::optional<JournalArchive> JournalArchive::Open(const fs::path& file, std::string& error)
{
    ArchiveError why;
    return Open(file, error, why);
}

std::optional<JournalArchive> JournalArchive::Open(const fs::path& file, std::string& error, ArchiveError& fault)
{
    fault = {};
    const auto distrusted = [&] {
        fault = ArchiveTrustError(file);
        if (fault.problem == ArchiveProblem::None)
            return false;
        error = ArchiveTrustProblem(file);
        return true;
    };
    if (distrusted())
        return std::nullopt;
    // A file that cannot even be looked at is left to SQLite to name.
    std::error_code ec;
    const bool exists = fs::exists(file, ec) || ec;
    if (!exists && !CreateArchiveFile(file, error, fault))
        return std::nullopt;
    if (distrusted())
        return std::nullopt;

    SqliteDb db;
    std::string why;
    const auto refuse = [&](ArchiveProblem problem, const std::string& what, const std::string& detail) {
        fault = {problem, file.string(), detail, LastCopy(file), false};
        error = "the journal archive " + file.string() + " " + what + "; it is left as it is" +
                LastCopyText(fault.lastCopy);
        return std::nullopt;
    };
    if (!db.Open(file.string(), why))
        return refuse(ArchiveProblem::CannotOpen, "cannot be opened (" + why + ")", why);
    sqlite3_busy_timeout(db.handle(), kBusyTimeoutMs);
    // Reading the header tells a foreign or damaged file before anything is written.
    const std::optional<int64_t> appId = db.QueryInt("PRAGMA application_id", why);
    const std::optional<int64_t> version = db.QueryInt("PRAGMA user_version", why);
    const std::optional<int64_t> tables = db.QueryInt("SELECT count(*) FROM sqlite_schema", why);
    if (!appId || !version || !tables)
        return refuse(ArchiveProblem::Damaged, "is damaged or no SQLite file (" + why + ")", why);
    const bool fresh = *tables == 0 && *appId == 0 && *version == 0;
    if (!fresh && *appId != kArchiveApplicationId)
        return refuse(ArchiveProblem::Foreign, "is an SQLite file of another program", {});
    if (*version > kSchemaVersion)
        return refuse(ArchiveProblem::Newer,
                      "was written by a newer version of this tool (schema " + std::to_string(*version) + ")",
                      std::to_string(*version));
    // A whole memory's import is one transaction of tens of megabytes: a
    // cache that holds it writes each page once.
    if (!db.Exec("PRAGMA foreign_keys=ON; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                 "PRAGMA cache_size=-65536",
                 why))
        return refuse(ArchiveProblem::CannotOpen, "cannot be set up (" + why + ")", why);

    JournalArchive archive(file, std::move(db));
    const fs::path copies = ArchiveCopyFolder(file);
    const auto copy = [&]() -> bool {
        if (CopyArchive(archive.db_, file, copies, why))
            return true;
        fault = {ArchiveProblem::NoCopy, file.string(), why, {}, false};
        error = "no copy of the journal archive could be made before it is changed: " + why;
        return false;
    };
    if (!fresh && *version < kSchemaVersion && !copy())
        return std::nullopt;
    for (int64_t v = *version; v < kSchemaVersion; ++v) {
        SqliteTransaction tx(archive.db_);
        const std::string step(ArchiveMigrations()[static_cast<std::size_t>(v)]);
        if (!tx.begun() || !archive.db_.Exec(step, why) ||
            !archive.db_.Exec("PRAGMA application_id=" + std::to_string(kArchiveApplicationId) +
                                  "; PRAGMA user_version=" + std::to_string(v + 1),
                              why) ||
            !tx.Commit()) {
            fault = {ArchiveProblem::CannotMigrate, file.string(), why.empty() ? tx.error() : why, LastCopy(file),
                     false};
            error = "the journal archive " + file.string() + " cannot be brought to schema " + std::to_string(v + 1) +
                    " (" + fault.detail + "); it is left as it was" + LastCopyText(fault.lastCopy);
            return std::nullopt;
        }
    }
    // Once a day at first use; a copy that fails is no reason to refuse the archive.
    if (!fresh && !ArchiveCopiedToday(file, copies))
        CopyArchive(archive.db_, file, copies, why);
    return archive;
}

}  // namespace lumvik
