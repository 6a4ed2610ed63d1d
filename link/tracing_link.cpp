/*
 * Wraps another link and keeps a text record of the traffic while the inner link does the work.
 * Transfers, opening and speed changes run on the inner link first and are logged with their
 * outcome; a close is logged before it happens. Every line passes through Put, which stops at the
 * first failed write, so trouble with the trace does not alter the results the caller gets.
 */
#include "link/tracing_link.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lumvik {

namespace {

std::string Format(const char* format, auto... values)
{
    // Longer text is cut at 127 characters, so Note joins its text as a string instead.
    char text[128];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

}  // namespace

TracingLink::TracingLink(std::unique_ptr<SerialLink> inner, const std::string& tracePath)
    : inner_(std::move(inner)), start_(std::chrono::steady_clock::now())
{
    const int fd = ::open(tracePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        struct stat st {};
        // ELOOP can also come from the directories on the path, so lstat confirms that the last
        // component itself is a link. errno is tested first because lstat may overwrite it.
        refusedLink_ = errno == ELOOP && ::lstat(tracePath.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        return;
    }
    // An older trace may have been made readable by others; this one is not.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
        ::fchmod(fd, 0600);
    file_ = ::fdopen(fd, "w");
    // On success the stream owns the descriptor and fclose closes it.
    if (!file_)
        ::close(fd);
}

TracingLink::~TracingLink()
{
    if (file_)
        std::fclose(file_);
}

void TracingLink::Put(const std::string& line)
{
    if (!file_ || writeError_ != 0)
        return;
    // Cleared so that an older errno is not taken for this write's; EIO stands in when none is
    // set.
    errno = 0;
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0)
        writeError_ = errno != 0 ? errno : EIO;
}

void TracingLink::Line(const char* what, const uint8_t* bytes, std::size_t n)
{
    if (!file_)
        return;
    // The count is in microseconds: 1234567 is printed as 1234.567 ms.
    auto ms = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count();
    std::string line = Format("%10.3f %s", static_cast<double>(ms) / 1000.0, what);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    line.reserve(line.size() + 3 * n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        line += ' ';
        line += kDigits[bytes[i] >> 4];
        line += kDigits[bytes[i] & 0x0F];
    }
    line += '\n';
    Put(line);
}

bool TracingLink::FindAndOpen(uint32_t baud)
{
    bool ok = inner_->FindAndOpen(baud);
    Put(Format("# open %s at %u bit/s\n", ok ? "ok" : "failed", baud));
    return ok;
}

void TracingLink::Close()
{
    if (inner_->IsOpen())
        Put("# close\n");
    inner_->Close();
}

std::size_t TracingLink::Read(uint8_t* dst, std::size_t n)
{
    std::size_t got = inner_->Read(dst, n);
    if (got > 0)
        Line("<", dst, got);
    return got;
}

bool TracingLink::Write(const uint8_t* src, std::size_t n)
{
    bool ok = inner_->Write(src, n);
    Line(ok ? ">" : "> (failed)", src, n);
    return ok;
}

void TracingLink::Note(const std::string& text)
{
    Put("# " + text + "\n");
}

bool TracingLink::SetBaud(uint32_t baud)
{
    bool ok = inner_->SetBaud(baud);
    Put(Format("# speed %u bit/s%s\n", baud, ok ? "" : " refused"));
    return ok;
}

}  // namespace lumvik
