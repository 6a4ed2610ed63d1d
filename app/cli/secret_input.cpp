#include "app/cli/secret_input.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace lumvik {

namespace {

constexpr int kRestoringSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What a signal handler needs to give the terminal its echo back.
int g_terminal = -1;
termios g_echoing{};

extern "C" void RestoreEchoAndResignal(int signal)
{
    // tcsetattr is async-signal-safe. The handler was installed with
    // SA_RESETHAND, so the signal, raised again, acts as it would have once
    // this handler returns.
    ::tcsetattr(g_terminal, TCSANOW, &g_echoing);
    ::raise(signal);
}

// Echo off on `fd` for as long as it lives.
class EchoOff {
public:
    explicit EchoOff(int fd) : fd_(fd)
    {
        if (::tcgetattr(fd_, &saved_) != 0)
            return;
        g_terminal = fd_;
        g_echoing = saved_;
        struct sigaction action {};
        action.sa_handler = RestoreEchoAndResignal;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i)
            ::sigaction(kRestoringSignals[i], &action, &previous_[i]);
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(fd_, TCSANOW, &quiet);
    }
    ~EchoOff()
    {
        if (g_terminal != fd_)
            return;
        ::tcsetattr(fd_, TCSANOW, &saved_);
        for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i)
            ::sigaction(kRestoringSignals[i], &previous_[i], nullptr);
        g_terminal = -1;
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int fd_;
    termios saved_{};
    struct sigaction previous_[std::size(kRestoringSignals)] {};
};

// One line, read a byte at a time so that nothing after it is consumed.
std::optional<std::string> ReadLine(int fd)
{
    std::string line;
    bool any = false;
    for (;;) {
        char c;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        any = true;
        if (c == '\n')
            break;
        line.push_back(c);
    }
    if (!any)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

}  // namespace

std::optional<std::string> ReadSecretLine(int in, std::FILE* err, const char* prompt)
{
    if (!::isatty(in))
        return ReadLine(in);
    std::fputs(prompt, err);
    std::fflush(err);
    std::optional<std::string> line;
    {
        EchoOff quiet(in);
        line = ReadLine(in);
    }
    // The Enter that ended the line was not echoed either.
    std::fputc('\n', err);
    std::fflush(err);
    return line;
}

}  // namespace lumvik
