#include "journal/archive/archive_location.h"

#include <sys/stat.h>

#include <cstdlib>

#include "core/backup_store.h"
#include "core/invoking_user.h"

namespace fs = std::filesystem;

namespace lumvik {

namespace {

// Why one existing path cannot be trusted, or empty.
std::string Distrust(const fs::path& p, const struct stat& st, bool isFile)
{
    const char* what = isFile ? "the journal archive " : "the journal archive's folder ";
    if (isFile && !S_ISREG(st.st_mode))
        return std::string(what) + p.string() + " is not a regular file; move it away or give --journal another file";
    if (!isFile && !S_ISDIR(st.st_mode))
        return p.string() + " is not a folder; move it away so that the archive's folder can be made there";
    if (!OwnedByInvokingUser(st.st_uid))
        return std::string(what) + p.string() + " belongs to another user (uid " + std::to_string(st.st_uid) +
               "); give it to yourself with \"chown $USER " + p.string() + "\" or use a file of your own";
    if ((st.st_mode & 022) != 0)
        return std::string(what) + p.string() + " can be changed by other users; make it private with \"chmod " +
               (isFile ? "600 " : "700 ") + p.string() + "\"";
    return {};
}

}  // namespace

fs::path DefaultArchivePath()
{
    return BackupStore::DefaultFolder().parent_path() / "journal.sqlite";
}

fs::path ArchivePathFromEnvironment()
{
    const char* given = std::getenv("LUMVIK_JOURNAL");
    return given && *given ? fs::path(given) : DefaultArchivePath();
}

fs::path ArchiveCopyFolder(const fs::path&)
{
    return BackupStore::DefaultFolder();
}

std::string ArchiveTrustProblem(const fs::path& archive)
{
    struct stat st{};
    if (::lstat(archive.c_str(), &st) == 0)
        if (std::string why = Distrust(archive, st, true); !why.empty())
            return why;
    const fs::path folder = archive.parent_path().empty() ? fs::path(".") : archive.parent_path();
    if (::stat(folder.c_str(), &st) == 0)
        if (std::string why = Distrust(folder, st, false); !why.empty())
            return why;
    return {};
}

}  // namespace lumvik
