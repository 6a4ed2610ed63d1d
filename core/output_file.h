#pragma once
// A file the user names for an export or a report. FILE changes only once
// the whole output is there, so a missing unit, a failed read, Ctrl-C or a
// kill leaves the previous FILE as it was and nothing beside it:
//
// - a new or regular FILE is written as a temporary file in FILE's folder
//   and renamed over it at the end. The temporary file is unnamed
//   (O_TMPFILE) where the filesystem allows it and is given a name only
//   just before the rename; elsewhere it is ".NAME.<pid>.tmp", and such
//   files of processes that are gone are removed when FILE is next written.
//   The new FILE keeps the old one's mode and owner; a new FILE gets the
//   mode the umask gives and, under sudo, belongs to the sudo caller.
// - a symbolic link is written through: its target is replaced (in the
//   target's folder) and the link stays.
// - a FILE that exists and is not a regular file (a device such as
//   /dev/null, a pipe) is written into directly and stays what it is.
// - a writable FILE whose folder takes no new files, or whose owner the
//   rename could not keep, is written in place, only once the output is
//   complete (it is collected in an unnamed file in the temporary folder
//   until then).
//
// Errors are the system's reason ("No space left on device").

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>

namespace lumvik {

class OutputFile {
public:
    // How the file is written; known after Open.
    enum class Way { None, Replace, ThroughDevice, InPlace };

    OutputFile();
    ~OutputFile();  // drops what was written unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Makes ready to write `path` (once per object); false with the
    // system's reason in `error` when it cannot be written. Nothing of FILE
    // changes yet, but stale temporary files beside it are removed.
    bool Open(const std::string& path, std::string& error);

    // The output, buffered. A failed write sets the stream's badbit, and
    // error() says why.
    std::ostream& stream();
    bool Write(const char* data, std::size_t size);

    // Puts the whole output in FILE's place; false with the reason.
    bool Commit(std::string& error);

    Way way() const { return way_; }
    bool committed() const { return committed_; }
    // Whether FILE itself has changed: committed, or something went into a
    // device or a pipe.
    bool TargetTouched() const;
    // Why the last write failed; empty while none did.
    const std::string& error() const { return error_; }

    // Only for tests: the named temporary file even where an unnamed one
    // would do.
    void AvoidUnnamedTemporary() { avoidUnnamed_ = true; }

    // The name of the temporary file of `fileName` for process `pid`.
    static std::string TemporaryName(const std::string& fileName, pid_t pid);

private:
    class Buffer;

    bool OpenReplacing(const std::string& folder, const std::string& name, std::string& error);
    bool OpenInPlace(std::string& error);
    bool Flush();
    bool CommitReplacing(std::string& error);
    bool CommitInPlace(std::string& error);
    void Discard();

    Way way_ = Way::None;
    bool committed_ = false;
    bool avoidUnnamed_ = false;
    int fd_ = -1;        // where the output goes: the temporary file, the device or the spool
    int targetFd_ = -1;  // FILE itself, written in place at the end
    std::string target_;     // FILE, links followed
    std::string folder_;     // its folder
    std::string temporary_;  // the named temporary file, while it exists
    bool unnamed_ = false;
    bool existed_ = false;
    bool touched_ = false;  // the in-place copy into FILE has begun
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    mode_t mode_ = 0;
    unsigned long long written_ = 0;
    std::string error_;
    std::unique_ptr<Buffer> buffer_;
    std::unique_ptr<std::ostream> stream_;
};

}  // namespace lumvik
