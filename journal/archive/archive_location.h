#pragma once
// Where the journal archive lives and whether it may be used: by default
// $XDG_DATA_HOME/lumvik-repair/journal.sqlite (~/.local/share/...), beside
// the backups folder. It holds where a person has been, so it is trusted as
// the backups are: the file and its folder belong to the user the tool runs
// for and no one else may change them.

#include <filesystem>
#include <string>

#include "journal/archive/archive_problem.h"

namespace lumvik {

// The default file, from XDG_DATA_HOME, else HOME.
std::filesystem::path DefaultArchivePath();
// The file the window uses: LUMVIK_JOURNAL when set, else the default.
std::filesystem::path ArchivePathFromEnvironment();
// The folder the archive's own copies go to: the backups folder.
std::filesystem::path ArchiveCopyFolder(const std::filesystem::path& archive);

// Empty when the archive's folder (and its parent) and the file, where they
// exist, can be trusted; else what is wrong and what fixes it.
std::string ArchiveTrustProblem(const std::filesystem::path& archive);
// The same as a kind: None, or NotAFile, NotAFolder, OwnedByOther (detail:
// the uid) or OpenToOthers (detail: the mode to give it), of the path named.
ArchiveError ArchiveTrustError(const std::filesystem::path& archive);

}  // namespace lumvik
