#include "core/backup_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/invoking_user.h"
#include "device/hex_text.h"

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
    return OwnedByInvokingUser(st.st_uid);
}

// True on file systems that keep no Unix modes (FAT, exFAT, NTFS): every
// file shows the mode the mount gives it and chmod changes nothing.
bool ModesIgnored(const fs::path& folder)
{
    struct statfs fsInfo{};
    if (::statfs(folder.c_str(), &fsInfo) != 0)
        return false;
    switch (static_cast<unsigned long>(fsInfo.f_type)) {
    case 0x4d44UL:      // FAT
    case 0x2011bab0UL:  // exFAT
    case 0x5346544eUL:  // NTFS
        return true;
    default: return false;
    }
}

// How to make a folder others can change private. chmod only where it
// helps: on the folder a link leads to, never on one shared by design (a
// sticky folder like /tmp) or one that belongs to someone else.
std::string MakePrivateAdvice(const fs::path& folder, const struct stat& st)
{
    struct stat link{};
    const bool isLink = ::lstat(folder.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    const InvokingUser user = TheInvokingUser();
    if ((st.st_mode & S_ISVTX) != 0 || st.st_uid != user.uid)
        return isLink ? "it is shared with other users; replace the link " + folder.string() +
                            " with a folder of your own"
                      : "it is shared with other users; move it away so that a folder of your own can be made there";
    std::string target = folder.string();
    if (char* resolved = ::realpath(folder.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    return "make it yours alone with \"chmod 700 " + target + "\"";
}

// What to do about a folder of another user.
std::string OtherUsersFolderAdvice()
{
    const InvokingUser user = TheInvokingUser();
    if (user.uid == 0 && !user.viaSudo)
        return "run the tool as that user, or through sudo from that user's account, so that it counts as "
               "theirs; or move it away so that a folder of your own can be made there";
    return "move it away so that a folder of your own can be made there";
}

// Why a folder of the backups cannot be trusted, or empty. Owner and mode
// bits decide, not access(): root may write anywhere.
std::string FolderDistrust(const fs::path& folder, const struct stat& st)
{
    if (!S_ISDIR(st.st_mode))
        return folder.string() + " is not a folder; move it away so that the backup folder can be made there";
    if (!OwnedByUs(st))
        return "the backup folder " + folder.string() + " belongs to another user (uid " +
               std::to_string(st.st_uid) + "); " + OtherUsersFolderAdvice();
    if ((st.st_mode & 022) != 0 && !ModesIgnored(folder))
        return "the backup folder " + folder.string() + " can be changed by other users; " +
               MakePrivateAdvice(folder, st);
    return {};
}

// Why a folder that exists cannot be read, with what fixes it.
std::string UnreadableFolder(const fs::path& folder, int error)
{
    std::string text = "cannot read the backup folder " + folder.string() + ": " + std::strerror(error) + "; ";
    if (error == ELOOP)
        return text + "it is a symbolic link that leads back to itself; remove the link so that the backup "
                      "folder can be made there";
    if (error == EACCES)
        return text + "give it back its permissions with \"chmod 700 " + folder.string() +
               "\", or run the tool as the user it belongs to";
    if (error == ENOTDIR)
        return text + "a file stands where a folder of its path should be; move it away";
    return text + "check the folder and the disk it lies on";
}

// The names in a folder (without "." and ".."); false (errno set) when it
// cannot be listed.
bool FolderNames(const fs::path& folder, std::vector<std::string>& names)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    errno = error;
    return error == 0;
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
// changes no mode of a folder that exists. What it makes belongs to the user
// the run acts for.
bool MakeFolder(const fs::path& folder, std::string& error)
{
    // The missing folders, from the outermost in (~/.local/share above our
    // own two is made as any program would make it).
    std::vector<fs::path> missing;
    for (fs::path p = folder; !p.empty() && p != p.root_path(); p = p.parent_path()) {
        struct stat st{};
        if (::lstat(p.c_str(), &st) == 0)
            break;
        missing.push_back(p);
    }
    const std::vector<fs::path> own = OwnFolders(folder);
    for (auto p = missing.rbegin(); p != missing.rend(); ++p) {
        const bool ours = std::find(own.begin(), own.end(), *p) != own.end();
        if (::mkdir(p->c_str(), ours ? 0700 : 0777) != 0) {
            if (errno == EEXIST)
                continue;
            error = SystemError("cannot create the backup folder " + p->string());
            return false;
        }
        if (!GiveToInvokingUser(p->c_str())) {
            error = SystemError("cannot give the backup folder " + p->string() + " to the user the tool runs for");
            return false;
        }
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
    char head[32];
    std::snprintf(head, sizeof head, "%08llu_", static_cast<unsigned long long>(sequence));
    std::string op;
    for (char c : b.operation)
        op += (std::isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '_';
    return std::string(head) + UnitIdText(b.unitId) + "_" + stamp + "_" + op + kSuffix;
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
    entry.state = ClassifyBackup({.trusted = distrust.empty(),
                                  .intact = intact,
                                  .complete = entry.header.complete,
                                  .operation = entry.header.operation});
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

// Why a folder of backups and its parent cannot be trusted, or empty.
std::string FolderTrustProblem(const fs::path& folder)
{
    for (const fs::path& p : OwnFolders(folder)) {
        struct stat st{};
        if (::stat(p.c_str(), &st) != 0)
            continue;  // missing: made when needed (one that cannot be read is named by FolderReadProblem)
        // A parent like /tmp: others may write there but, the sticky bit
        // set, cannot move the folder itself away.
        if (p != folder && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) && st.st_uid == 0)
            continue;
        std::string why = FolderDistrust(p, st);
        if (!why.empty())
            return why;
    }
    return {};
}

// Why a folder of backups, where it exists, cannot be looked into, or empty.
std::string FolderReadProblem(const fs::path& folder)
{
    for (const fs::path& p : OwnFolders(folder)) {
        struct stat st{};
        if (::stat(p.c_str(), &st) != 0) {
            if (errno == ENOENT)
                continue;
            return UnreadableFolder(p, errno);
        }
        if (p == folder && S_ISDIR(st.st_mode) && ::faccessat(AT_FDCWD, p.c_str(), R_OK | X_OK, AT_EACCESS) != 0)
            return UnreadableFolder(p, errno);
    }
    return {};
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

std::string BackupStore::ReadProblem() const
{
    return FolderReadProblem(folder_);
}

std::string BackupStore::FolderProblem() const
{
    if (std::string why = FolderReadProblem(folder_); !why.empty())
        return why;
    return FolderTrustProblem(folder_);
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

    std::vector<std::string> names;
    if (!FolderNames(folder_, names)) {
        error = UnreadableFolder(folder_, errno);
        return std::nullopt;
    }
    uint64_t sequence = 0;
    for (const std::string& name : names)
        sequence = std::max(sequence, SequenceOf(name));
    fs::path target;
    struct stat existing{};
    do
        target = folder_ / FileName(backup, ++sequence);
    while (::lstat(target.c_str(), &existing) == 0);

    const fs::path temporary =
        folder_ / ("." + target.filename().string() + "." + std::to_string(::getpid()) + kTemporarySuffix);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = SystemError("cannot write a backup in " + folder_.string());
        return std::nullopt;
    }
    // Run through sudo, the backup is the calling user's, like its folder.
    const bool given = GiveToInvokingUser(fd);
    const bool written = given && WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        errno = written ? errno : savedErrno;
        error = SystemError((given ? "cannot write the backup " : "cannot give the backup to the user the tool runs for: ") +
                            temporary.string());
        ::unlink(temporary.c_str());
        return std::nullopt;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        error = SystemError("cannot store the backup " + target.string());
        ::unlink(temporary.c_str());
        return std::nullopt;
    }
    if (!SyncFolder(folder_)) {
        // Not durable, so it guards nothing: no write follows, and a backup
        // left here would read as an interrupted write.
        error = SystemError("cannot flush the backup folder " + folder_.string());
        ::unlink(target.c_str());
        SyncFolder(folder_);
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
    std::vector<std::string> names;
    FolderNames(folder_, names);
    for (const std::string& name : names)
        if (IsStaleTemporary(name))
            ::unlink((folder_ / name).c_str());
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
    // A folder that cannot be listed holds nothing usable; ReadProblem()
    // says why.
    std::vector<std::string> names;
    FolderNames(folder_, names);
    for (const std::string& name : names) {
        if (!IsBackupName(name))
            continue;
        if (auto entry = ReadEntry(folder_ / name, distrust, how))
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
    // The folder it lies in counts as for the backups folder: a file there
    // others could have swapped is not used, whichever way undo names it.
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    std::string distrust = FileDistrust(st);
    if (distrust.empty())
        distrust = FolderTrustProblem(ec ? file.parent_path() : absolute.parent_path());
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
