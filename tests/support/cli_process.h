#pragma once
// Runs lumvik-cli as a whole process: arguments, environment variables (on
// top of a clean environment), standard input, and what it printed where.

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lumvik::test {

struct CliProcessResult {
    int status = -1;     // exit status, or -1 when it did not exit normally
    int signal = 0;      // the signal that ended it, if one did
    std::string out;
    std::string err;
};

struct CliProcessOptions {
    std::vector<std::string> env;
    std::string input;
    // Close our end of its standard output after this many lines (as `| head -N`
    // does); -1 reads to the end.
    int closeOutputAfterLines = -1;
    // Called with the child's process id once it runs.
    std::function<void(pid_t)> started;
    // Run it as this user and group id, with no other groups (the test then
    // runs as root); it exits with 126 when it cannot take them.
    std::optional<uid_t> runAs;
};

// A path in the test temporary folder that is this process's own, so that
// suites run side by side (an ordinary and a sanitizer build) never share a
// file: NAME with the process id before it.
inline std::string OwnTempPath(const std::string& name)
{
    return (std::filesystem::path(::testing::TempDir()) / ("lumvik-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

// Waits at most a minute; a child still running then is killed.
inline CliProcessResult RunCliProcess(const std::string& program, const std::vector<std::string>& args,
                                      const CliProcessOptions& options = {})
{
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)
        return {};
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<std::string> envStrings{"PATH=/usr/bin:/bin", "TZ=UTC"};
    envStrings.insert(envStrings.end(), options.env.begin(), options.env.end());
    // Backups go to a folder of this run unless the test names one.
    std::filesystem::path dataHome;
    if (std::none_of(envStrings.begin(), envStrings.end(),
                     [](const std::string& e) { return e.rfind("XDG_DATA_HOME=", 0) == 0; })) {
        std::string templ = (std::filesystem::temp_directory_path() / "lumvik-cli-data-XXXXXX").string();
        if (mkdtemp(templ.data()))
            dataHome = templ;
        envStrings.push_back("XDG_DATA_HOME=" + dataHome.string());
    }
    std::vector<char*> argv, envp;
    for (auto& s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        // The test process may block signals on its threads; the program
        // starts with a clean mask and default actions.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        if (options.runAs &&
            (setgroups(0, nullptr) != 0 || setgid(*options.runAs) != 0 || setuid(*options.runAs) != 0))
            _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (options.started)
        options.started(pid);
    if (!options.input.empty())
        (void)!write(in[1], options.input.data(), options.input.size());
    close(in[1]);

    CliProcessResult result;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        if (poll(fds, 2, 1000) <= 0)
            continue;
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP)))
                continue;
            char buf[4096];
            const ssize_t n = read(fds[k].fd, buf, sizeof buf);
            if (n > 0)
                sinks[k]->append(buf, static_cast<std::size_t>(n));
            const bool enoughLines =
                k == 0 && options.closeOutputAfterLines >= 0 &&
                std::count(result.out.begin(), result.out.end(), '\n') >= options.closeOutputAfterLines;
            if (n <= 0 || enoughLines) {
                close(fds[k].fd);
                fds[k].fd = -1;
                --open;
            }
        }
    }
    if (open > 0)
        kill(pid, SIGKILL);  // the child we started, and only it
    for (const pollfd& f : fds)
        if (f.fd >= 0)
            close(f.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (!dataHome.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dataHome, ec);
    }
    return result;
}

}  // namespace lumvik::test
