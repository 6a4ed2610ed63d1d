#include "core/backup_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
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
constexpr const char* kTemporarySuffix = ".tmp";
// Larger than any backup can be: every range at its limit, plus the header.
constexpr uint64_t kMaxBackupFileBytes = kBackupMaxRangeBytes + 1024u * 1024u;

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

bool OwnedByUs(const struct stat& st)
{
    return st.st_uid == ::geteuid() || st.st_uid == 0;
}

// Why a folder of the backups cannot be trusted, or empty. Owner and mode
// bits decide, not access(): root may write anywhere.
std::string FolderDistrust(const fs::path& folder, const struct stat& st)
{
    if (!S_ISDIR(st.st_mode))
        return folder.string() + " is not a folder; move it away so that the backup folder can be made there";
    if (!OwnedByUs(st))
        return "the backup folder " + folder.string() + " belongs to another user (uid " +
               std::to_string(st.st_uid) + "); move it away so that a folder of your own can be made there";
    if ((st.st_mode & 022) != 0)
        return "the backup folder " + folder.string() +
               " can be changed by other users; make it yours alone with \"chmod 700 " + folder.string() + "\"";
    return {};
}

// Why a backup file cannot be trusted, or empty.
std::string FileDistrust(const struct stat& st)
{
    if (!OwnedByUs(st))
        return "it belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    if ((st.st_mode & 022) != 0)
        return "other users can change it";
    return {};
}

// The folder and its parent (lumvik-repair), from the folder outwards.
std::vector<fs::path> OwnFolders(const fs::path& folder)
{
    std::vector<fs::path> folders{folder};
    if (folder.has_parent_path() && folder.parent_path() != folder.root_path())
        folders.push_back(folder.parent_path());
    return folders;
}

// Makes the folder and its parent with mode 0700 where they are missing;
// changes no mode of a folder that exists.
bool MakeFolder(const fs::path& folder, std::string& error)
{
    const std::vector<fs::path> own = OwnFolders(folder);
    for (auto p = own.rbegin(); p != own.rend(); ++p) {
        if (::mkdir(p->c_str(), 0700) == 0 || errno == EEXIST)
            continue;
        if (errno == ENOENT) {
            // Above our own two folders (~/.local/share): made as any program would.
            std::error_code ec;
            fs::create_directories(p->parent_path(), ec);
            if (!ec && ::mkdir(p->c_str(), 0700) == 0)
                continue;
        }
        error = SystemError("cannot create the backup folder " + p->string());
        return false;
    }
    return true;
}

// The sequence number a file name starts with ("00000042_..."), or 0.
uint64_t SequenceOf(const std::string& name)
{
    std::size_t digits = 0;
    while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits])))
        ++digits;
    if (digits < 8 || digits > 18 || digits >= name.size() || name[digits] != '_')
        return 0;
    return std::strtoull(name.substr(0, digits).c_str(), nullptr, 10);
}

std::string FileName(const UnitBackup& b, uint64_t sequence)
{
    const std::time_t t = static_cast<std::time_t>(b.createdUtc);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    char head[48];
    std::snprintf(head, sizeof head, "%08llu_%016llX_", static_cast<unsigned long long>(sequence),
                  static_cast<unsigned long long>(b.unitId));
    std::string op;
    for (char c : b.operation)
        op += (std::isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '_';
    return std::string(head) + stamp + "_" + op + kSuffix;
}

bool IsBackupName(const std::string& name)
{
    return !name.empty() && name.front() != '.' && name.size() > std::strlen(kSuffix) &&
           name.compare(name.size() - std::strlen(kSuffix), std::string::npos, kSuffix) == 0;
}

// Opens a file to read without following a link and without waiting on a
// pipe; refuses anything but a regular file of a sane size.
int OpenRegular(const fs::path& file, struct stat& st, std::string& error)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "it is not a regular file";
        return -1;
    }
    if (static_cast<uint64_t>(st.st_size) > kMaxBackupFileBytes) {
        ::close(fd);
        error = "it is too large for a backup";
        return -1;
    }
    return fd;
}

bool ReadAll(int fd, std::vector<uint8_t>& bytes, std::size_t size)
{
    bytes.resize(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t r = ::read(fd, bytes.data() + got, size - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return false;
        if (r == 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    bytes.resize(got);
    return true;
}

// One file of the folder with its state; nothing for what is no regular file.
std::optional<BackupEntry> ReadEntry(const fs::path& file, const std::string& folderDistrust, BackupReading reading)
{
    struct stat st{};
    std::string error;
    const int fd = OpenRegular(file, st, error);
    if (fd < 0)
        return std::nullopt;
    BackupEntry entry;
    entry.path = file;
    entry.fileSize = static_cast<uint64_t>(st.st_size);
    entry.sequence = SequenceOf(file.filename().string());
    std::vector<uint8_t> bytes;
    const std::size_t wanted = reading == BackupReading::Whole
                                   ? static_cast<std::size_t>(st.st_size)
                                   : std::min<std::size_t>(kBackupHeaderBytes, static_cast<std::size_t>(st.st_size));
    const bool read = ReadAll(fd, bytes, wanted);
    ::close(fd);

    std::string distrust = folderDistrust.empty() ? FileDistrust(st) : folderDistrust;
    std::optional<UnitBackup> whole =
        read && reading == BackupReading::Whole ? ParseBackup(bytes, error) : std::nullopt;
    if (!read)
        error = std::strerror(errno);
    if (whole) {
        whole->eeprom.clear();
        whole->ranges.clear();
        entry.header = std::move(*whole);
        entry.headerRead = true;
    } else if (auto header = ParseBackupHeader(bytes, error)) {
        entry.header = std::move(*header);
        entry.headerRead = true;
    }
    const bool intact = reading == BackupReading::Whole ? whole.has_value() : entry.headerRead;
    entry.state = ClassifyBackup(distrust.empty(), intact, entry.header.complete, entry.header.operation);
    if (entry.state == BackupState::NotTrusted)
        entry.problem = distrust;
    else if (entry.state == BackupState::Damaged)
        entry.problem = error;
    return entry;
}

// A temporary file of a backup write: ".<name>.<pid>.tmp". Stale once the
// process that wrote it is gone (a name without a pid is always stale).
bool IsStaleTemporary(const std::string& name)
{
    const std::size_t n = name.size(), tail = std::strlen(kTemporarySuffix);
    if (name.size() <= tail + 1 || name.front() != '.' || name.compare(n - tail, tail, kTemporarySuffix) != 0)
        return false;
    const std::string stem = name.substr(0, n - tail);
    const std::size_t dot = stem.rfind('.');
    const std::string pid = dot == std::string::npos ? std::string() : stem.substr(dot + 1);
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
        return true;
    const long value = std::strtol(pid.c_str(), nullptr, 10);
    if (value == static_cast<long>(::getpid()))
        return false;
    return ::kill(static_cast<pid_t>(value), 0) != 0 && errno == ESRCH;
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

std::string BackupStore::FolderProblem() const
{
    for (const fs::path& p : OwnFolders(folder_)) {
        struct stat st{};
        if (::stat(p.c_str(), &st) != 0)
            continue;  // missing: made when needed
        // A parent like /tmp: others may write there but, the sticky bit
        // set, cannot move the folder itself away.
        if (p != folder_ && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) && st.st_uid == 0)
            continue;
        std::string why = FolderDistrust(p, st);
        if (!why.empty())
            return why;
    }
    return {};
}

bool BackupStore::BlockedByFile() const
{
    struct stat st{};
    return ::stat(folder_.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool BackupStore::EnsureFolder(std::string& error) const
{
    error = FolderProblem();
    if (!error.empty())
        return false;
    if (!MakeFolder(folder_, error))
        return false;
    // Made just now, or it changed meanwhile: looked at once more.
    error = FolderProblem();
    return error.empty();
}

std::optional<fs::path> BackupStore::Save(const UnitBackup& backup, std::string& error)
{
    if (!EnsureFolder(error))
        return std::nullopt;
    RemoveStaleTemporaries();
    const std::vector<uint8_t> bytes = SerializeBackup(backup);

    uint64_t sequence = 0;
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(folder_, ec))
        sequence = std::max(sequence, SequenceOf(item.path().filename().string()));
    fs::path target;
    do
        target = folder_ / FileName(backup, ++sequence);
    while (fs::exists(fs::symlink_status(target)));

    const fs::path temporary =
        folder_ / ("." + target.filename().string() + "." + std::to_string(::getpid()) + kTemporarySuffix);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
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
    return target;
}

bool BackupStore::MarkComplete(const fs::path& file, std::string& error)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = SystemError("cannot open the backup " + file.string());
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    const uint8_t complete = 1;
    bool ok = ::pwrite(fd, &complete, 1, kBackupStateOffset) == 1 && ::fsync(fd) == 0;
    if (!ok)
        error = SystemError("cannot mark the backup " + file.string() + " complete");
    ::close(fd);
    return ok;
}

void BackupStore::Discard(const fs::path& file)
{
    if (!file.empty() && ::unlink(file.c_str()) == 0)
        SyncFolder(folder_);
}

void BackupStore::RemoveStaleTemporaries() const
{
    if (!FolderProblem().empty())
        return;
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(folder_, ec))
        if (IsStaleTemporary(item.path().filename().string()))
            ::unlink(item.path().c_str());
}

std::vector<BackupEntry> BackupStore::List() const
{
    return ListReading(BackupReading::Whole);
}

bool BackupStore::AnyInterrupted() const
{
    const std::vector<BackupEntry> headers = ListReading(BackupReading::HeaderOnly);
    return std::any_of(headers.begin(), headers.end(),
                       [](const BackupEntry& e) { return e.state == BackupState::Interrupted; });
}

std::vector<BackupEntry> BackupStore::ListReading(BackupReading how) const
{
    const std::string distrust = FolderProblem();
    if (distrust.empty())
        RemoveStaleTemporaries();
    std::vector<BackupEntry> entries;
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(folder_, ec)) {
        const fs::path& p = item.path();
        if (!IsBackupName(p.filename().string()))
            continue;
        if (auto entry = ReadEntry(p, distrust, how))
            entries.push_back(std::move(*entry));
    }
    // Write order first; among old names without a sequence, the clock.
    std::sort(entries.begin(), entries.end(), [](const BackupEntry& a, const BackupEntry& b) {
        if (a.sequence != b.sequence)
            return a.sequence > b.sequence;
        if (a.header.createdUtc != b.header.createdUtc)
            return a.header.createdUtc > b.header.createdUtc;
        return a.path.filename().string() > b.path.filename().string();
    });
    return entries;
}

std::optional<BackupEntry> BackupStore::NewestFor(uint64_t unitId) const
{
    for (BackupEntry& e : List())
        if (e.headerRead && e.header.unitId == unitId)
            return std::move(e);
    return std::nullopt;
}

std::vector<BackupEntry> BackupStore::InterruptedFor(uint64_t unitId) const
{
    std::vector<BackupEntry> found;
    for (BackupEntry& e : List())
        if (e.headerRead && e.header.unitId == unitId && e.state == BackupState::Interrupted)
            found.push_back(std::move(e));
    return found;
}

UndoChoice BackupStore::ChooseForUndo(uint64_t unitId) const
{
    std::vector<BackupEntry> ofUnit;
    for (BackupEntry& e : List())
        if (e.headerRead && e.header.unitId == unitId)
            ofUnit.push_back(std::move(e));
    const auto usable = [](const BackupEntry& e) {
        return e.state != BackupState::Damaged && e.state != BackupState::NotTrusted;
    };
    auto chosen = std::find_if(ofUnit.begin(), ofUnit.end(),
                               [](const BackupEntry& e) { return e.state == BackupState::Interrupted; });
    if (chosen == ofUnit.end())
        chosen = std::find_if(ofUnit.begin(), ofUnit.end(), usable);
    UndoChoice choice;
    for (auto e = ofUnit.begin(); e != chosen; ++e)
        if (!usable(*e))
            choice.passedOver.push_back(*e);
    if (chosen != ofUnit.end())
        choice.backup = std::move(*chosen);
    return choice;
}

void BackupStore::Prune(uint64_t unitId, const fs::path& keep)
{
    // The headers say whose each file is and whether it is interrupted;
    // reading every byte of fifty backups after each write would add nothing.
    std::size_t kept = 0;
    for (const BackupEntry& e : ListReading(BackupReading::HeaderOnly)) {
        if (!e.headerRead || e.header.unitId != unitId || e.state == BackupState::NotTrusted ||
            e.state == BackupState::Damaged)
            continue;
        if (++kept <= kKeepPerUnit || e.path == keep || e.state == BackupState::Interrupted)
            continue;
        ::unlink(e.path.c_str());
    }
}

std::optional<UnitBackup> BackupStore::Load(const fs::path& file, std::string& error)
{
    struct stat st{};
    const int fd = OpenRegular(file, st, error);
    if (fd < 0) {
        error = "cannot open " + file.string() + ": " + error;
        return std::nullopt;
    }
    const std::string distrust = FileDistrust(st);
    if (!distrust.empty()) {
        ::close(fd);
        error = file.string() + " is not trusted: " + distrust;
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    const bool read = ReadAll(fd, bytes, static_cast<std::size_t>(st.st_size));
    ::close(fd);
    if (!read) {
        error = SystemError("cannot read " + file.string());
        return std::nullopt;
    }
    auto backup = ParseBackup(bytes, error);
    if (!backup)
        error = file.string() + ": " + error;
    return backup;
}

}  // namespace lumvik
