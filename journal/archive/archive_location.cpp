/*
 * Settles which file holds the archive and judges whether that file and its folder may be used.
 * Distrust() turns one stat result into an ArchiveError, and EnglishOf() words that same error, so
 * the kind and the message come from one check. The file is judged before its folder, and the
 * first problem found is the one reported.
 */
#include "journal/archive/archive_location.h"

#include <sys/stat.h>

#include <cstdlib>

#include "core/backup_store.h"
#include "core/invoking_user.h"

namespace fs = std::filesystem;

namespace lumvik {

namespace {

// Why one existing path cannot be trusted, or None.
ArchiveError Distrust(const fs::path& p, const struct stat& st, bool isFile)
{
    // The last member is the folder flag, which EnglishOf() uses to word the message.
    ArchiveError e{ArchiveProblem::None, p.string(), {}, {}, !isFile};
    if (isFile && !S_ISREG(st.st_mode))
        e.problem = ArchiveProblem::NotAFile;
    else if (!isFile && !S_ISDIR(st.st_mode))
        e.problem = ArchiveProblem::NotAFolder;
    else if (!OwnedByInvokingUser(st.st_uid)) {
        e.problem = ArchiveProblem::OwnedByOther;
        e.detail = std::to_string(st.st_uid);
    } else if ((st.st_mode & 022) != 0) {
        // 022 masks the write bits of group and others: 0664 & 022 gives 020 and is refused, while
        // 0644 gives 0 and passes. The detail is the mode the chmod advice prints.
        e.problem = ArchiveProblem::OpenToOthers;
        e.detail = isFile ? "600" : "700";
    }
    return e;
}

// The English line of a trust problem.
std::string EnglishOf(const ArchiveError& e)
{
    const std::string what = e.folder ? "the journal archive's folder " : "the journal archive ";
    switch (e.problem) {
    case ArchiveProblem::NotAFile:
        return what + e.subject + " is not a regular file; move it away or give --journal another file";
    case ArchiveProblem::NotAFolder:
        return e.subject + " is not a folder; move it away so that the archive's folder can be made there";
    case ArchiveProblem::OwnedByOther:
        return what + e.subject + " belongs to another user (uid " + e.detail +
               "); give it to yourself with \"chown $USER " + e.subject + "\" or use a file of your own";
    case ArchiveProblem::OpenToOthers:
        return what + e.subject + " can be changed by other users; make it private with \"chmod " + e.detail + " " +
               e.subject + "\"";
    default: return {};
    }
}

}  // namespace

fs::path DefaultArchivePath()
{
    return BackupStore::DefaultFolder().parent_path() / "journal.sqlite";
}

fs::path ArchivePathFromEnvironment()
{
    // A variable that is set but empty counts as not set.
    const char* given = std::getenv("LUMVIK_JOURNAL");
    return given && *given ? fs::path(given) : DefaultArchivePath();
}

fs::path ArchiveCopyFolder(const fs::path&)
{
    return BackupStore::DefaultFolder();
}

ArchiveError ArchiveTrustError(const fs::path& archive)
{
    // lstat looks at the archive path itself, so a symbolic link there is NotAFile; the folder
    // below is followed through links. A path that cannot be examined adds no problem, which lets
    // a missing archive pass.
    struct stat st{};
    if (::lstat(archive.c_str(), &st) == 0)
        if (ArchiveError why = Distrust(archive, st, true); why.problem != ArchiveProblem::None)
            return why;
    const fs::path folder = archive.parent_path().empty() ? fs::path(".") : archive.parent_path();
    if (::stat(folder.c_str(), &st) == 0)
        if (ArchiveError why = Distrust(folder, st, false); why.problem != ArchiveProblem::None)
            return why;
    return {};
}

std::string ArchiveTrustProblem(const fs::path& archive)
{
    return EnglishOf(ArchiveTrustError(archive));
}

}  // namespace lumvik
