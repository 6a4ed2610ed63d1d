#pragma once
// lumvik-sim as a child process: its standard output on a pipe (its first
// line is the path of its serial port), its standard error discarded. Ended
// with SIGKILL when the object goes unless Stop ended it first.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace lumvik::test {

class SimProcess {
public:
    SimProcess(const char* program, std::vector<std::string> args)
    {
        int p[2];
        if (pipe(p) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(p[1], STDOUT_FILENO);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDERR_FILENO);
            close(p[0]);
            close(p[1]);
            close(null);
            std::vector<char*> argv{const_cast<char*>(program)};
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(program, argv.data());
            _exit(127);
        }
        close(p[1]);
        if (pid_ < 0)
            close(p[0]);
        else
            out_ = p[0];
    }
    ~SimProcess()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            close(out_);
    }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool started() const { return pid_ > 0; }

    // The next line of its standard output; empty when none comes within
    // `timeoutMs`.
    std::string ReadLine(int timeoutMs = 10000)
    {
        std::string line;
        char c;
        pollfd p{out_, POLLIN, 0};
        while (out_ >= 0 && poll(&p, 1, timeoutMs) > 0 && read(out_, &c, 1) == 1 && c != '\n')
            line.push_back(c);
        return line;
    }

    // Sends `signal` and waits: its exit status, -1 when a signal ended it.
    int Stop(int signal)
    {
        if (pid_ <= 0)
            return -1;
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

}  // namespace lumvik::test
