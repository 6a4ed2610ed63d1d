// How fast the journal comes out of a service dump: a 128-Mbit unit whose
// trip-log area is full (about 880,000 records) written as a dump file, then
// `lumvik-cli --from-dump FILE export --whole-memory` run on it as its own
// process, the CSV going to /dev/null. The time is the whole process's; the
// memory is its peak resident size less that of `lumvik-cli --version` (the
// program and its libraries), over the record bytes. The last line is
// `seconds: <time>` (goal: under 2 s and under 3 × the record bytes).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/sample_triplog.h"

extern char** environ;

namespace {

struct Run {
    int status = -1;
    double seconds = 0;
    long peakKiB = 0;
};

// Runs lumvik-cli with `args`, its standard output to /dev/null.
Run RunCli(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    std::string program = LUMVIK_CLI_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies(args);
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    Run run;
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return run;
    }
    rusage usage{};
    wait4(pid, &run.status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    run.peakKiB = usage.ru_maxrss;
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

}  // namespace

int main()
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("bench-export-" + std::to_string(getpid()) + "_1.12c0_0001.LumvikEEFlash");
    // The area fills the 16 MiB flash from 0x1000 with 19-byte records.
    const uint64_t recordBytes = (uint64_t{16} * 1024 * 1024 - 0x1000) / 19 * 19;

    // The dump is made by a child process: a process's peak size passes to
    // the programs it starts, so this one stays small.
    const pid_t maker = fork();
    if (maker == 0) {
        const lumvik::sim::UnitState state = lumvik::sim::MakeFullTripLogSample(true);
        std::ofstream out(file, std::ios::binary);
        // The dump's flash part is page size × 8192 bytes: the 16 MiB twice.
        for (int copy = 0; copy < 2; ++copy)
            out.write(reinterpret_cast<const char*>(state.flash.data()), static_cast<std::streamsize>(state.flash.size()));
        std::vector<uint8_t> eeprom(state.eeprom);
        eeprom.resize(256, 0);
        out.write(reinterpret_cast<const char*>(eeprom.data()), static_cast<std::streamsize>(eeprom.size()));
        out.close();  // _exit skips the destructors that would flush it
        _exit(out ? 0 : 1);
    }
    int made = -1;
    waitpid(maker, &made, 0);
    if (!WIFEXITED(made) || WEXITSTATUS(made) != 0) {
        std::fprintf(stderr, "the dump file could not be made\n");
        return 1;
    }

    const Run base = RunCli({"--version"});
    const Run run = RunCli({"--from-dump", file.string(), "export", "--whole-memory"});
    std::filesystem::remove(file);
    if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0 || !WIFEXITED(base.status)) {
        std::fprintf(stderr, "the export did not complete (status %d)\n", run.status);
        return 1;
    }
    const double peak = static_cast<double>(run.peakKiB - base.peakKiB) * 1024.0;
    std::printf("records: %llu (%llu bytes)\n", static_cast<unsigned long long>(recordBytes / 19),
                static_cast<unsigned long long>(recordBytes));
    std::printf("peak memory above the program's own: %.1f MB (%.2f x the record bytes)\n", peak / 1e6,
                peak / static_cast<double>(recordBytes));
    std::printf("seconds: %.3f\n", run.seconds);
    return 0;
}
