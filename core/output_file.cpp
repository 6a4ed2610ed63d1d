#include "core/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <streambuf>
#include <vector>

#include "core/invoking_user.h"

namespace lumvik {

namespace {

constexpr int kMostLinks = 40;  // as the kernel's own limit on a path
constexpr const char* kTemporarySuffix = ".tmp";

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// FILE with every symbolic link on its last part followed: where the
// output really goes. A link to nothing leads to the file it names.
bool FollowLinks(std::string path, std::string& resolved, int& error)
{
    for (int hops = 0;; ++hops) {
        struct stat st{};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                error = errno;
                return false;
            }
            break;
        }
        if (!S_ISLNK(st.st_mode))
            break;
        if (hops == kMostLinks) {
            error = ELOOP;
            return false;
        }
        std::vector<char> text(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
        if (n < 0) {
            error = errno;
            return false;
        }
        const std::string target(text.data(), static_cast<std::size_t>(n));
        path = target.front() == '/' ? target : Join(FolderOf(path), target);
    }
    resolved = std::move(path);
    return true;
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// ".NAME.<pid>.tmp" of a process that is gone.
bool IsStaleTemporaryOf(const std::string& entry, const std::string& name)
{
    const std::string head = "." + name + ".";
    const std::size_t tail = std::strlen(kTemporarySuffix);
    if (entry.size() <= head.size() + tail || entry.compare(0, head.size(), head) != 0 ||
        entry.compare(entry.size() - tail, tail, kTemporarySuffix) != 0)
        return false;
    const std::string pid = entry.substr(head.size(), entry.size() - head.size() - tail);
    if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long value = std::strtol(pid.c_str(), nullptr, 10);
    if (value <= 0 || value == static_cast<long>(::getpid()))
        return false;
    return ::kill(static_cast<pid_t>(value), 0) != 0 && errno == ESRCH;
}

// Removes what killed runs left beside FILE: only regular files of this
// user with the temporary name of FILE and a process that is gone.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    bool removed = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsStaleTemporaryOf(entry->d_name, name))
            continue;
        struct stat st{};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            OwnedByInvokingUser(st.st_uid) && ::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
            removed = true;
    }
    ::closedir(dir);
    if (removed)
        SyncFolder(folder);
}

// The mode a file created now gets. The umask is read from /proc where it
// can be: setting it to read it back would touch other threads' files.
mode_t NewFileMode()
{
    mode_t mask = 0;
    bool known = false;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned value = 0;
        while (!known && std::fgets(line, sizeof line, status))
            known = std::sscanf(line, "Umask: %o", &value) == 1;
        std::fclose(status);
        mask = static_cast<mode_t>(value);
    }
    if (!known) {
        mask = ::umask(0);
        ::umask(mask);
    }
    return 0666 & ~mask;
}

}  // namespace

// The stream's buffer: 64 KiB at a time into the file's descriptor.
class OutputFile::Buffer : public std::streambuf {
public:
    explicit Buffer(OutputFile& file) : file_(file), space_(64 * 1024) { setp(space_.data(), space_.data() + space_.size()); }

    // Forgets what is buffered.
    void Drop() { setp(space_.data(), space_.data() + space_.size()); }

    bool Drain()
    {
        const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
        setp(space_.data(), space_.data() + space_.size());
        if (n == 0)
            return true;
        if (file_.fd_ < 0 || !file_.error_.empty())
            return false;
        if (!WriteAll(file_.fd_, space_.data(), n)) {
            file_.error_ = std::strerror(errno);
            return false;
        }
        file_.written_ += n;
        return true;
    }

protected:
    int_type overflow(int_type c) override
    {
        if (!Drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain() ? 0 : -1; }

private:
    OutputFile& file_;
    std::vector<char> space_;
};

OutputFile::OutputFile() : buffer_(std::make_unique<Buffer>(*this)), stream_(std::make_unique<std::ostream>(buffer_.get()))
{
}

OutputFile::~OutputFile()
{
    Discard();
}

std::string OutputFile::TemporaryName(const std::string& fileName, pid_t pid)
{
    return "." + fileName + "." + std::to_string(pid) + kTemporarySuffix;
}

std::ostream& OutputFile::stream()
{
    return *stream_;
}

bool OutputFile::Write(const char* data, std::size_t size)
{
    stream_->write(data, static_cast<std::streamsize>(size));
    return stream_->good();
}

bool OutputFile::TargetTouched() const
{
    return committed_ || (way_ == Way::ThroughDevice && written_ > 0) || touched_;
}

bool OutputFile::Open(const std::string& path, std::string& error)
{
    int failure = 0;
    if (path.empty()) {
        error = std::strerror(ENOENT);
        return false;
    }
    if (!FollowLinks(path, target_, failure)) {
        error = std::strerror(failure);
        return false;
    }
    folder_ = FolderOf(target_);
    const std::string name = NameOf(target_);
    struct stat st{};
    if (::stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode) || name.empty()) {
            error = std::strerror(EISDIR);
            return false;
        }
        // A device or a pipe is written into as it is: a file renamed over
        // it would replace the node itself.
        if (!S_ISREG(st.st_mode)) {
            fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (fd_ < 0) {
                error = std::strerror(errno);
                return false;
            }
            way_ = Way::ThroughDevice;
            return true;
        }
        existed_ = true;
        uid_ = st.st_uid;
        gid_ = st.st_gid;
        mode_ = st.st_mode & 07777;
        // FILE must take writes itself, whichever way it is then written.
        targetFd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (targetFd_ < 0) {
            error = std::strerror(errno);
            return false;
        }
    } else if (errno != ENOENT) {
        error = std::strerror(errno);
        return false;
    } else {
        struct stat folder{};
        if (name.empty() || ::stat(folder_.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
            error = "No such directory";
            return false;
        }
        mode_ = NewFileMode();
    }

    if (OpenReplacing(folder_, name, error)) {
        way_ = Way::Replace;
        if (targetFd_ >= 0) {
            ::close(targetFd_);
            targetFd_ = -1;
        }
        return true;
    }
    // No new file in the folder, or one whose owner would not be FILE's:
    // FILE is written into, once the output is whole.
    const int why = errno;
    if (existed_ && (why == EACCES || why == EPERM || why == EROFS)) {
        if (OpenInPlace(error)) {
            way_ = Way::InPlace;
            return true;
        }
    }
    Discard();
    return false;
}

bool OutputFile::OpenReplacing(const std::string& folder, const std::string& name, std::string& error)
{
    RemoveStaleTemporaries(folder, name);
    const auto fail = [&](int why) {
        error = std::strerror(why);
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        if (!temporary_.empty())
            ::unlink(temporary_.c_str());
        temporary_.clear();
        errno = why;
        return false;
    };
    if (!avoidUnnamed_) {
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            // It is linked into place through /proc; without /proc it could
            // not be, so a named one is used instead.
            if (::access(("/proc/self/fd/" + std::to_string(fd_)).c_str(), F_OK) == 0)
                unnamed_ = true;
            else {
                ::close(fd_);
                fd_ = -1;
            }
        } else if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENOSPC || errno == EDQUOT) {
            return fail(errno);
        }
    }
    if (fd_ < 0) {
        temporary_ = Join(folder, TemporaryName(name, ::getpid()));
        for (int attempt = 0; attempt < 2 && fd_ < 0; ++attempt) {
            fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            // One of this process's own, left by an earlier run of it.
            if (fd_ < 0 && errno == EEXIST && attempt == 0)
                ::unlink(temporary_.c_str());
        }
        if (fd_ < 0) {
            const int why = errno;
            temporary_.clear();
            return fail(why);
        }
    }
    struct stat made{};
    if (::fstat(fd_, &made) != 0)
        return fail(errno);
    if (existed_) {
        // The owner first: a change of owner drops set-id bits of the mode.
        if ((made.st_uid != uid_ || made.st_gid != gid_) && ::fchown(fd_, uid_, gid_) != 0)
            return fail(EPERM);
    } else {
        // Best effort: a filesystem without owners keeps its own.
        GiveToInvokingUser(fd_);
    }
    // A filesystem without Unix modes keeps its own; that is no failure.
    ::fchmod(fd_, mode_);
    return true;
}

bool OutputFile::OpenInPlace(std::string& error)
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = tmp && *tmp ? tmp : "/tmp";
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        std::string pattern = Join(folder, "lumvik-output-XXXXXX");
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ >= 0)
            ::unlink(pattern.c_str());
    }
    if (fd_ < 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool OutputFile::Flush()
{
    stream_->flush();
    if (stream_->good() && error_.empty())
        return true;
    if (error_.empty())
        error_ = "the output could not be written";
    return false;
}

bool OutputFile::Commit(std::string& error)
{
    if (committed_)
        return true;
    if (way_ == Way::None) {
        error = std::strerror(EBADF);
        return false;
    }
    bool ok = Flush();
    if (ok && way_ == Way::Replace)
        ok = CommitReplacing(error_);
    else if (ok && way_ == Way::InPlace)
        ok = CommitInPlace(error_);
    if (!ok) {
        error = error_;
        Discard();
        return false;
    }
    committed_ = true;
    Discard();
    return true;
}

bool OutputFile::CommitReplacing(std::string& error)
{
    if (::fsync(fd_) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (unnamed_) {
        // The name lives only for the moment before the rename; a kill just
        // then leaves a file the next run knows as stale.
        temporary_ = Join(folder_, TemporaryName(NameOf(target_), ::getpid()));
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        int linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary_.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == EEXIST) {
            ::unlink(temporary_.c_str());
            linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary_.c_str(), AT_SYMLINK_FOLLOW);
        }
        if (linked != 0) {
            error = std::strerror(errno);
            temporary_.clear();
            return false;
        }
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    temporary_.clear();
    SyncFolder(folder_);
    return true;
}

bool OutputFile::CommitInPlace(std::string& error)
{
    touched_ = true;
    std::vector<char> block(256 * 1024);
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd_, block.data(), block.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (n == 0)
            break;
        if (::lseek(targetFd_, at, SEEK_SET) < 0 || !WriteAll(targetFd_, block.data(), static_cast<std::size_t>(n))) {
            error = std::strerror(errno);
            return false;
        }
        at += n;
    }
    if (::ftruncate(targetFd_, at) != 0 || ::fsync(targetFd_) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

void OutputFile::Discard()
{
    // What is still buffered goes nowhere.
    buffer_->Drop();
    if (fd_ >= 0)
        ::close(fd_);
    if (targetFd_ >= 0)
        ::close(targetFd_);
    fd_ = targetFd_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace lumvik
