#pragma once
// What the upload tests share: the recording user interface, a temporary
// folder, an FTP server on loopback run as a child process, and a port on
// loopback where nothing listens.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "link/posix_serial_port.h"
#include "tests/support/closed_port.h"
#include "tests/support/qstring_print.h"
#include "tests/support/recording_ui.h"

extern char** environ;

namespace lumvik::upload_test {

namespace fs = std::filesystem;

using test::RecordingUi;

// A folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "lumvik-upload-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    fs::path Sub(const std::string& name) const
    {
        fs::path p = path_ / name;
        fs::create_directories(p);
        return p;
    }

private:
    fs::path path_;
};

inline std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> ReadLines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline std::vector<std::string> FilesIn(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    return names;
}

struct FtpAccount {
    std::string user;
    std::string password;
    std::string perm;  // "elradfmwMT": may write; "elr": read only
};

// The FTP server script on 127.0.0.1 at a free port, with a home folder per
// account under its own temporary folder. Stopped by its process id.
class FtpServer {
public:
    explicit FtpServer(std::vector<FtpAccount> accounts) : accounts_(std::move(accounts))
    {
        events_ = dir_.path() / "events.log";
        std::vector<std::string> args = {"/usr/bin/python3", LUMVIK_FTP_SERVER_SCRIPT, "--events", events_.string()};
        for (const auto& a : accounts_)
            args.insert(args.end(), {"--user", a.user, a.password, Home(a.user).string(), a.perm});

        int out[2];
        if (::pipe(out) != 0)
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // Nothing else of this process (a unit's pseudo-terminal) goes along.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        std::vector<char*> argv;
        for (auto& s : args)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        // It starts with no signal blocked and SIGTERM at its default, whatever
        // the thread that starts it has set: SIGTERM is how it is stopped.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, term;
        sigemptyset(&none);
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &term);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        const int rc = ::posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (rc != 0) {
            ::close(out[0]);
            pid_ = -1;
            throw std::runtime_error("cannot start the FTP server");
        }
        port_ = ReadPort(out[0]);
        ::close(out[0]);
        if (port_ == 0) {
            Stop();
            throw std::runtime_error("the FTP server did not report its port");
        }
    }
    ~FtpServer() { Stop(); }
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    uint16_t port() const { return port_; }
    fs::path Home(const std::string& user) const { return dir_.Sub("home-" + user); }
    std::vector<std::string> Events() const { return ReadLines(events_); }

    // The server ends at once on SIGTERM; one that has not after 10 s is
    // killed rather than waited for, so that it cannot hold the test.
    void Stop()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > giveUp) {
                ADD_FAILURE() << "the FTP server did not end on SIGTERM";
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            ::usleep(2000);
        }
        pid_ = -1;
    }

private:
    // The "PORT n" line; 0 when the server ends or stays silent.
    static uint16_t ReadPort(int fd)
    {
        std::string text;
        char c;
        pollfd p{fd, POLLIN, 0};
        while (::poll(&p, 1, 20000) > 0 && ::read(fd, &c, 1) == 1) {
            if (c == '\n')
                break;
            text.push_back(c);
        }
        if (text.rfind("PORT ", 0) != 0)
            return 0;
        return static_cast<uint16_t>(std::stoi(text.substr(5)));
    }

    std::vector<FtpAccount> accounts_;
    TempDir dir_;
    fs::path events_;
    pid_t pid_ = -1;
    uint16_t port_ = 0;
};

using test::ClosedPort;

inline std::vector<uint8_t> RandomBytes(std::size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    std::mt19937 gen(seed);
    for (auto& b : v)
        b = static_cast<uint8_t>(gen() >> 24);
    return v;
}

// True when `needle` occurs in none of the texts.
inline ::testing::AssertionResult NowhereIn(const std::string& needle, const QStringList& texts)
{
    for (const QString& t : texts)
        if (t.contains(QString::fromStdString(needle)))
            return ::testing::AssertionFailure() << "found in \"" << t.toStdString() << "\"";
    return ::testing::AssertionSuccess();
}

// Accounts the server tests log in with; the passwords are distinctive so a
// leak shows.
inline const FtpAccount kWriter{"service", "Vq7#tPw!9zK", "elradfmwMT"};
inline const FtpAccount kReader{"reader", "Rd4$mXq!2bN", "elr"};

}  // namespace lumvik::upload_test
