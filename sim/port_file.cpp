/*
 * Builds the file under a temporary name in the target's own folder, as rename() cannot cross file
 * systems, and removes it if a later step fails.
 */
#include "sim/port_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace lumvik::sim {

bool WritePortFile(const std::string& path, const std::string& port, std::string& error)
{
    std::vector<char> temporary(path.begin(), path.end());
    const char suffix[] = ".XXXXXX";
    // sizeof counts the terminating zero, so the buffer is a complete C string for mkstemp to
    // rewrite in place.
    temporary.insert(temporary.end(), suffix, suffix + sizeof suffix);
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // The mode a plain file would get: the port's path is no secret.
    const mode_t mask = umask(0);
    umask(mask);
    // mkstemp creates with mode 0600; a umask of 022 makes this 0644.
    fchmod(fd, 0666 & ~mask);
    const std::string line = port + "\n";
    const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    const int writeErrno = errno;
    const bool closed = close(fd) == 0;
    if (!written || !closed || std::rename(temporary.data(), path.c_str()) != 0) {
        error = std::strerror(!written ? writeErrno : errno);
        unlink(temporary.data());
        return false;
    }
    return true;
}

}  // namespace lumvik::sim
