/*
 * Makes a consistent snapshot of an open SQLite archive, publishes it under a time-stamped name
 * and thins out the older ones. The data goes into a hidden temporary file first and is renamed
 * only once the backup has finished, so a half-written file doesn't show up under a copy's name.
 * The same name filter serves the pruning and the lookup of the newest copy, so naming and filter
 * must change together.
 */
#include "journal/archive/archive_copy.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "core/backup_store.h"
#include "core/invoking_user.h"
#include "journal/archive/sqlite_handle.h"

namespace fs = std::filesystem;

namespace lumvik {

namespace {

std::string Prefix(const fs::path& archive)
{
    // The trailing dash ends the archive's name: "journal.sqlite" gives "journal-".
    return archive.stem().string() + "-";
}

// The copies of `archive`, oldest first (their names sort by time).
std::vector<fs::path> Copies(const fs::path& archive, const fs::path& folder)
{
    std::vector<fs::path> found;
    std::error_code ec;
    const std::string prefix = Prefix(archive);
    // A folder that can't be opened yields an empty list here instead of an exception.
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        // prefix + 8 digits + '-' + 6 digits, maybe "-N", then ".sqlite"
        if (name.starts_with(prefix) && name.ends_with(".sqlite") && name.size() >= prefix.size() + 22 &&
            name.find_first_not_of("0123456789", prefix.size()) == prefix.size() + 8 && e.is_regular_file(ec))
            found.push_back(e.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string Stamp(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

}  // namespace

std::optional<fs::path> CopyArchive(SqliteDb& db, const fs::path& archive, const fs::path& folder, std::string& error)
{
    if (!BackupStore(folder).EnsureFolder(error))
        return std::nullopt;
    const std::string base = Prefix(archive) + Stamp("%Y%m%d-%H%M%S");
    fs::path target = folder / (base + ".sqlite");
    std::error_code ec;
    for (int n = 2; fs::exists(target, ec); ++n)
        target = folder / (base + "-" + std::to_string(n) + ".sqlite");
    // The leading dot keeps an unfinished file out of Copies, and the shared folder keeps the
    // rename within one file system.
    const fs::path temporary = folder / ("." + target.filename().string() + ".part");
    // O_EXCL below would fail on a leftover of an interrupted run.
    fs::remove(temporary, ec);
    // Created here with mode 0600 before SQLite opens it, so the content is not readable by others
    // at any moment.
    const int fd = ::open(temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = "cannot create " + temporary.string();
        return std::nullopt;
    }
    GiveToInvokingUser(fd);
    ::close(fd);

    sqlite3* out = nullptr;
    bool ok = sqlite3_open_v2(temporary.c_str(), &out, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_backup* backup = sqlite3_backup_init(out, "main", db.handle(), "main");
        // -1 copies all pages in one step; any result but SQLITE_DONE, a busy database included,
        // counts as failure.
        ok = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        sqlite3_backup_finish(backup);
        if (!ok)
            error = "cannot copy the journal archive to " + target.string() + ": " + sqlite3_errmsg(out);
        // A copy is one plain file, readable without its -wal.
        ok = ok && sqlite3_exec(out, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) == SQLITE_OK;
    } else {
        error = "cannot open " + temporary.string() + " for the archive's copy";
    }
    // SQLite can hand out a handle even when opening failed, so it is closed on both paths.
    sqlite3_close_v2(out);
    if (!ok) {
        fs::remove(temporary, ec);
        return std::nullopt;
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        error = "cannot put the archive's copy in place as " + target.string() + ": " + ec.message();
        fs::remove(temporary, ec);
        return std::nullopt;
    }
    // Pruning comes after the rename, so a failed copy costs no older one. The new copy counts
    // too: with 11 found, the first goes and 10 stay.
    std::vector<fs::path> copies = Copies(archive, folder);
    while (copies.size() > kArchiveCopiesKept) {
        fs::remove(copies.front(), ec);
        copies.erase(copies.begin());
    }
    return target;
}

std::optional<fs::path> NewestArchiveCopy(const fs::path& archive, const fs::path& folder)
{
    const std::vector<fs::path> copies = Copies(archive, folder);
    if (copies.empty())
        return std::nullopt;
    return copies.back();
}

bool ArchiveCopiedToday(const fs::path& archive, const fs::path& folder)
{
    const std::optional<fs::path> newest = NewestArchiveCopy(archive, folder);
    // The eight characters after the prefix are the local date that CopyArchive stamped.
    return newest && newest->filename().string().substr(Prefix(archive).size(), 8) == Stamp("%Y%m%d");
}

}  // namespace lumvik
