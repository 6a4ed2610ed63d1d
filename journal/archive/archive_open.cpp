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

// What to tell the user about the copies when the archive cannot be used.
std::string LastCopyText(const fs::path& archive)
{
    const std::optional<fs::path> copy = NewestArchiveCopy(archive, ArchiveCopyFolder(archive));
    return copy ? "; the last copy of it is " + copy->string() : "; no copy of it has been made";
}

// Makes the archive file, empty, private to the user.
bool CreateArchiveFile(const fs::path& file, std::string& error)
{
    const fs::path folder = file.parent_path();
    std::error_code ec;
    if (!folder.empty() && !fs::exists(folder, ec)) {
        // The same folder rules as the backups: missing folders made 0700.
        if (!BackupStore(folder).EnsureFolder(error))
            return false;
    }
    const int fd = ::open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return true;  // another program made it first
        error = "cannot create the journal archive " + file.string() + ": " + std::strerror(errno);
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
    if (std::string why = ArchiveTrustProblem(file); !why.empty()) {
        error = why;
        return std::nullopt;
    }
    // A file that cannot even be looked at is left to SQLite to name.
    std::error_code ec;
    const bool exists = fs::exists(file, ec) || ec;
    if (!exists && !CreateArchiveFile(file, error))
        return std::nullopt;
    if (std::string why = ArchiveTrustProblem(file); !why.empty()) {
        error = why;
        return std::nullopt;
    }

    SqliteDb db;
    std::string why;
    const auto refuse = [&](const std::string& what) {
        error = "the journal archive " + file.string() + " " + what + "; it is left as it is" + LastCopyText(file);
        return std::nullopt;
    };
    if (!db.Open(file.string(), why))
        return refuse("cannot be opened (" + why + ")");
    sqlite3_busy_timeout(db.handle(), kBusyTimeoutMs);
    // Reading the header tells a foreign or damaged file before anything is written.
    const std::optional<int64_t> appId = db.QueryInt("PRAGMA application_id", why);
    const std::optional<int64_t> version = db.QueryInt("PRAGMA user_version", why);
    const std::optional<int64_t> tables = db.QueryInt("SELECT count(*) FROM sqlite_schema", why);
    if (!appId || !version || !tables)
        return refuse("is damaged or no SQLite file (" + why + ")");
    const bool fresh = *tables == 0 && *appId == 0 && *version == 0;
    if (!fresh && *appId != kArchiveApplicationId)
        return refuse("is an SQLite file of another program");
    if (*version > kSchemaVersion)
        return refuse("was written by a newer version of this tool (schema " + std::to_string(*version) + ")");
    // A whole memory's import is one transaction of tens of megabytes: a
    // cache that holds it writes each page once.
    if (!db.Exec("PRAGMA foreign_keys=ON; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                 "PRAGMA cache_size=-65536",
                 why))
        return refuse("cannot be set up (" + why + ")");

    JournalArchive archive(file, std::move(db));
    const fs::path copies = ArchiveCopyFolder(file);
    const auto copy = [&]() -> bool {
        if (CopyArchive(archive.db_, file, copies, why))
            return true;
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
            error = "the journal archive " + file.string() + " cannot be brought to schema " + std::to_string(v + 1) +
                    " (" + (why.empty() ? tx.error() : why) + "); it is left as it was" + LastCopyText(file);
            return std::nullopt;
        }
    }
    // Once a day at first use; a copy that fails is no reason to refuse the archive.
    if (!fresh && !ArchiveCopiedToday(file, copies))
        CopyArchive(archive.db_, file, copies, why);
    return archive;
}

}  // namespace lumvik
