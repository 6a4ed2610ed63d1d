/*
 * Writes an output file so that a regular target changes only once the content is complete. Open
 * puts the stream on a temporary file beside the target, and Commit renames it into place. A
 * non-empty temporary_ means there is still a file to remove, which the destructor does if Commit
 * was not reached or failed.
 */
#include "app/cli/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace lumvik {

namespace fs = std::filesystem;

ExportFile::~ExportFile()
{
    if (!temporary_.empty()) {
        stream_.close();
        ::unlink(temporary_.c_str());
    }
}

bool ExportFile::Open(const fs::path& target, std::string& error)
{
    struct stat st{};
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            error = std::strerror(EISDIR);
            return false;
        }
        // Renaming needs write permission on the folder only, so without this test a read-only
        // file would be replaced.
        if (::access(target.c_str(), W_OK) != 0) {
            error = std::strerror(errno);
            return false;
        }
        // A device or a pipe (/dev/null, a FIFO) is written into as it is:
        // renaming a file over it would replace the node itself.
        if (!S_ISREG(st.st_mode)) {
            stream_.open(target, std::ios::binary | std::ios::out);
            if (!stream_.is_open()) {
                error = std::strerror(errno);
                return false;
            }
            target_ = target;
            return true;
        }
    }
    // The temporary file shares the target's folder because rename cannot cross file systems. For
    // out/trip.csv the pattern is out/.trip.csv.XXXXXX, and mkstemp fills in the last six
    // characters in place.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // The mode a newly created FILE would have had.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    // Set before the stream is opened, so the destructor removes the file even if that fails.
    temporary_ = pattern;
    target_ = target;
    stream_.open(temporary_, std::ios::binary | std::ios::trunc);
    if (!stream_.is_open()) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool ExportFile::Commit(std::string& error)
{
    stream_.flush();
    const bool written = stream_.good();
    stream_.close();
    // Closing can fail too, so it is checked before the rename.
    if (!written || stream_.fail()) {
        error = "the file could not be written to its end";
        return false;
    }
    if (temporary_.empty())
        return true;  // written into FILE itself
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // The name now belongs to the target, so the destructor has nothing to unlink.
    temporary_.clear();
    return true;
}

}  // namespace lumvik
