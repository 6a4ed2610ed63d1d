// How fast the journal comes out of a service dump: a 128-Mbit unit whose
// trip-log area is full (about 880,000 records) written as a dump file, then
// `lumvik-cli --from-dump FILE export --whole-memory` run on it as its own
// process, as GPX and as CSV to /dev/null, each a few times (the fastest
// counts: the machine may be shared). The memory is the largest peak
// resident size less that of `lumvik-cli --version` (the program and its
// libraries), over the record bytes.
//
// When gpsbabel is installed it converts the GPX we wrote back into GPX
// (`gpsbabel -t -i gpx -f IN -o gpx -F OUT`): the peer a user might pick
// instead. Its time over ours is the peer ratio (0 without gpsbabel).
//
// The last lines are `gpx-seconds: X`, `csv-seconds: Y`,
// `peak-x-record-bytes: Z` and `peer-ratio: R` (goals: X < 0.5, Y < 0.3,
// Z < 1.5, R >= 10).
//
// `bench-export-dump --make-dump PATH` only writes the dump to PATH (for a
// profiler); PATH must end in _<major>.<minor><kind><n>_<m>.LumvikEEFlash.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/sample_triplog.h"

extern char** environ;

namespace {

constexpr int kRuns = 3;

struct Run {
    int status = -1;
    double seconds = 0;
    long peakKiB = 0;

    bool Ok() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// Runs `program` with `args`, its standard output to `out` and its standard
// error (the export's report) to /dev/null.
Run RunProgram(const std::string& program, const std::vector<std::string>& args, const char* out = "/dev/null")
{
    std::vector<std::string> copies{program};
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    Run run;
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    rusage usage{};
    wait4(pid, &run.status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    run.peakKiB = usage.ru_maxrss;
    return run;
}

// The fastest of kRuns runs, with the largest peak of them.
Run Best(const std::vector<std::string>& args)
{
    Run best;
    for (int k = 0; k < kRuns; ++k) {
        const Run run = RunProgram(LUMVIK_CLI_PATH, args);
        if (!run.Ok())
            return run;
        const long peak = std::max(best.peakKiB, run.peakKiB);
        if (k == 0 || run.seconds < best.seconds)
            best = run;
        best.peakKiB = peak;
    }
    return best;
}

// Writes the dump in a child process: a process's peak size passes to the
// programs it starts, so this one stays small.
bool MakeDump(const std::filesystem::path& file)
{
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
    return WIFEXITED(made) && WEXITSTATUS(made) == 0;
}

bool GpsbabelInstalled()
{
    const Run run = RunProgram("gpsbabel", {"-V"});
    return run.Ok();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--make-dump") == 0)
        return MakeDump(argv[2]) ? 0 : 1;

    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string tag = std::to_string(getpid());
    const std::filesystem::path file = dir / ("bench-export-" + tag + "_1.12c0_0001.LumvikEEFlash");
    const std::filesystem::path ourGpx = dir / ("bench-export-" + tag + ".gpx");
    const std::filesystem::path peerGpx = dir / ("bench-export-" + tag + "-peer.gpx");
    // The area fills the 16 MiB flash from 0x1000 with 19-byte records.
    const uint64_t recordBytes = (uint64_t{16} * 1024 * 1024 - 0x1000) / 19 * 19;

    if (!MakeDump(file)) {
        std::fprintf(stderr, "the dump file could not be made\n");
        return 1;
    }
    const std::vector<std::string> exportArgs{"--from-dump", file.string(), "export", "--whole-memory"};
    auto with = [&](std::initializer_list<std::string> more) {
        std::vector<std::string> args(exportArgs);
        args.insert(args.end(), more);
        return args;
    };

    const Run base = RunProgram(LUMVIK_CLI_PATH, {"--version"});
    const Run gpx = Best(with({"--format", "gpx"}));
    const Run csv = Best(with({"--format", "csv"}));
    // The GPX once more into a file, for the peer.
    const Run gpxFile = RunProgram(LUMVIK_CLI_PATH, with({"--format", "gpx"}), ourGpx.c_str());
    std::filesystem::remove(file);
    if (!base.Ok() || !gpx.Ok() || !csv.Ok() || !gpxFile.Ok()) {
        std::fprintf(stderr, "the export did not complete (status %d, %d, %d)\n", gpx.status, csv.status,
                     gpxFile.status);
        std::filesystem::remove(ourGpx);
        return 1;
    }

    double peerSeconds = 0;
    if (GpsbabelInstalled()) {
        const Run peer = RunProgram("gpsbabel", {"-t", "-i", "gpx", "-f", ourGpx.string(), "-o", "gpx", "-F",
                                                 peerGpx.string()});
        if (peer.Ok())
            peerSeconds = peer.seconds;
        else
            std::fprintf(stderr, "gpsbabel failed on our GPX (status %d)\n", peer.status);
    } else {
        std::printf("gpsbabel is not installed: no peer time\n");
    }
    std::error_code ignored;
    const auto gpxBytes = std::filesystem::file_size(ourGpx, ignored);
    std::filesystem::remove(ourGpx);
    std::filesystem::remove(peerGpx);

    const long peakKiB = std::max({gpx.peakKiB, csv.peakKiB, gpxFile.peakKiB});
    const double peak = static_cast<double>(peakKiB - base.peakKiB) * 1024.0;
    std::printf("records: %llu (%llu bytes)\n", static_cast<unsigned long long>(recordBytes / 19),
                static_cast<unsigned long long>(recordBytes));
    std::printf("GPX: %.1f MB\n", static_cast<double>(gpxBytes) / 1e6);
    std::printf("peak memory above the program's own: %.1f MB\n", peak / 1e6);
    std::printf("gpsbabel GPX to GPX: %.3f s\n", peerSeconds);
    std::printf("gpx-seconds: %.3f\n", gpx.seconds);
    std::printf("csv-seconds: %.3f\n", csv.seconds);
    std::printf("peak-x-record-bytes: %.2f\n", peak / static_cast<double>(recordBytes));
    std::printf("peer-ratio: %.1f\n", peerSeconds / gpx.seconds);
    return 0;
}
