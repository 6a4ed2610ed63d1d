#include "core/backup_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace lumvik {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSuffix = ".lvkbackup";

std::string SystemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

bool WriteAll(int fd, const uint8_t* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool SyncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Makes the folder (and its parent, which is ours too) with mode 0700.
bool MakeFolder(const fs::path& folder, std::string& error)
{
    for (const fs::path& p : {folder.parent_path(), folder}) {
        if (p.empty())
            continue;
        if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) {
            if (errno == ENOENT) {
                std::error_code ec;
                fs::create_directories(p, ec);
                if (!ec && ::chmod(p.c_str(), 0700) == 0)
                    continue;
            }
            error = SystemError("cannot create the backup folder " + p.string());
            return false;
        }
    }
    struct stat st{};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "the backup folder " + folder.string() + " is not a folder";
        return false;
    }
    if ((st.st_mode & 077) != 0)
        ::chmod(folder.c_str(), 0700);
    return true;
}

std::string FileName(const UnitBackup& b, int attempt)
{
    const std::time_t t = static_cast<std::time_t>(b.createdUtc);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    char id[17];
    std::snprintf(id, sizeof id, "%016llX", static_cast<unsigned long long>(b.unitId));
    std::string op;
    for (char c : b.operation)
        op += (std::isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '_';
    std::string name = std::string(id) + "_" + stamp + "_" + op;
    if (attempt > 0)
        name += "_" + std::to_string(attempt);
    return name + kSuffix;
}

std::optional<BackupEntry> ReadEntry(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::vector<uint8_t> head(kBackupHeaderBytes);
    ssize_t got = 0;
    while (static_cast<std::size_t>(got) < head.size()) {
        const ssize_t r = ::read(fd, head.data() + got, head.size() - static_cast<std::size_t>(got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += r;
    }
    struct stat st{};
    const bool statOk = ::fstat(fd, &st) == 0;
    ::close(fd);
    head.resize(static_cast<std::size_t>(got));
    std::string error;
    auto header = ParseBackupHeader(head, error);
    if (!header || !statOk)
        return std::nullopt;
    return BackupEntry{file, std::move(*header), static_cast<uint64_t>(st.st_size)};
}

}  // namespace

BackupStore::BackupStore(fs::path folder) : folder_(std::move(folder)) {}

fs::path BackupStore::DefaultFolder()
{
    fs::path base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || *home != '/') {
            const passwd* user = getpwuid(getuid());
            home = user ? user->pw_dir : "/";
        }
        base = fs::path(home) / ".local" / "share";
    }
    return base / "lumvik-repair" / "backups";
}

bool BackupStore::EnsureFolder(std::string& error) const
{
    return MakeFolder(folder_, error);
}

std::optional<fs::path> BackupStore::Save(const UnitBackup& backup, std::string& error)
{
    if (!MakeFolder(folder_, error))
        return std::nullopt;
    const std::vector<uint8_t> bytes = SerializeBackup(backup);

    fs::path target;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        target = folder_ / FileName(backup, attempt);
        if (!fs::exists(target))
            break;
    }
    const fs::path temporary = folder_ / ("." + target.filename().string() + ".tmp");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = SystemError("cannot write a backup in " + folder_.string());
        return std::nullopt;
    }
    const bool written = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        errno = written ? errno : savedErrno;
        error = SystemError("cannot write the backup " + temporary.string());
        ::unlink(temporary.c_str());
        return std::nullopt;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        error = SystemError("cannot store the backup " + target.string());
        ::unlink(temporary.c_str());
        return std::nullopt;
    }
    if (!SyncFolder(folder_)) {
        error = SystemError("cannot flush the backup folder " + folder_.string());
        return std::nullopt;
    }
    Prune(backup.unitId);
    return target;
}

bool BackupStore::MarkComplete(const fs::path& file, std::string& error)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        error = SystemError("cannot open the backup " + file.string());
        return false;
    }
    const uint8_t complete = 1;
    bool ok = ::pwrite(fd, &complete, 1, kBackupStateOffset) == 1 && ::fsync(fd) == 0;
    if (!ok)
        error = SystemError("cannot mark the backup " + file.string() + " complete");
    ::close(fd);
    return ok;
}

std::vector<BackupEntry> BackupStore::List() const
{
    std::vector<BackupEntry> entries;
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(folder_, ec)) {
        const fs::path& p = item.path();
        if (p.extension() != kSuffix || p.filename().string().front() == '.')
            continue;
        if (auto entry = ReadEntry(p))
            entries.push_back(std::move(*entry));
    }
    std::sort(entries.begin(), entries.end(), [](const BackupEntry& a, const BackupEntry& b) {
        if (a.header.createdUtc != b.header.createdUtc)
            return a.header.createdUtc > b.header.createdUtc;
        return a.path.filename().string() > b.path.filename().string();
    });
    return entries;
}

std::optional<BackupEntry> BackupStore::NewestFor(uint64_t unitId) const
{
    for (BackupEntry& e : List())
        if (e.header.unitId == unitId)
            return std::move(e);
    return std::nullopt;
}

std::vector<BackupEntry> BackupStore::InterruptedFor(uint64_t unitId) const
{
    std::vector<BackupEntry> found;
    for (BackupEntry& e : List())
        if (e.header.unitId == unitId && !e.header.complete)
            found.push_back(std::move(e));
    return found;
}

void BackupStore::Prune(uint64_t unitId)
{
    std::size_t kept = 0;
    for (const BackupEntry& e : List()) {
        if (e.header.unitId != unitId)
            continue;
        if (++kept > kKeepPerUnit) {
            std::error_code ec;
            fs::remove(e.path, ec);
        }
    }
}

std::optional<UnitBackup> BackupStore::Load(const fs::path& file, std::string& error)
{
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) {
        error = SystemError("cannot open " + file.string());
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + n);
        if (bytes.size() > kBackupMaxRangeBytes + 65536) {
            std::fclose(f);
            error = file.string() + ": too large for a backup";
            return std::nullopt;
        }
    }
    std::fclose(f);
    auto backup = ParseBackup(bytes, error);
    if (!backup)
        error = file.string() + ": " + error;
    return backup;
}

}  // namespace lumvik
