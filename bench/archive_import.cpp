// How fast the journal archive keeps a whole-memory read of a full 128-Mbit
// unit (about 880,000 records, 220,000 trips), how large the file grows
// against the records' own bytes, and how fast the same read is kept again
// (adding nothing). The journal is built before the clock starts: the
// import's own work is measured, and the build printed beside it.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "journal/archive/archive.h"
#include "journal/dump_read.h"
#include "sim/sample_triplog.h"

using namespace lumvik;
using Steady = std::chrono::steady_clock;

namespace {

double Since(Steady::time_point t0)
{
    return std::chrono::duration<double>(Steady::now() - t0).count();
}

// Processor time, beside the wall clock: on a busy machine the two part.
double CpuSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "bench-archive-import: %s\n", what.c_str());
    std::exit(1);
}

}  // namespace

int main()
{
    // The dump's bytes as the service dump stores them: the flash twice, the EEPROM.
    std::vector<uint8_t> bytes;
    {
        const sim::UnitState state = sim::MakeFullTripLogSample(true);
        for (int copy = 0; copy < 2; ++copy)
            bytes.insert(bytes.end(), state.flash.begin(), state.flash.end());
        std::vector<uint8_t> eeprom(state.eeprom);
        eeprom.resize(256, 0);
        bytes.insert(bytes.end(), eeprom.begin(), eeprom.end());
    }
    UnitRead read;
    std::string error;
    if (ReadUnitFromDump(bytes, "", TripLogExtent::WholeArea, read, error) != DumpReadFault::None)
        Fail("the dump gives no read: " + error);
    std::vector<uint8_t>().swap(bytes);
    const std::size_t recordBytes = read.records.size() * TripRecord::kSize;

    RepairOptions limits;
    limits.wholeMemory = true;
    Steady::time_point t0 = Steady::now();
    const Journal journal = BuildJournal(std::move(read.records), limits, FixedClock(45658.0));
    const double buildSeconds = Since(t0);

    char folderName[] = "/tmp/bench-archive-XXXXXX";
    if (!::mkdtemp(folderName))
        Fail("no temporary folder");
    const std::filesystem::path folder = folderName;
    ::setenv("XDG_DATA_HOME", folderName, 1);
    const std::filesystem::path file = folder / "journal.sqlite";
    std::optional<JournalArchive> archive = JournalArchive::Open(file, error);
    if (!archive)
        Fail(error);

    constexpr uint64_t kUnit = 0x4C554D56494B0001ull;
    ImportResult first, again;
    t0 = Steady::now();
    double c0 = CpuSeconds();
    if (!archive->Import(kUnit, 1, 12, journal, first, error))
        Fail(error);
    const double importSeconds = Since(t0), importCpu = CpuSeconds() - c0;
    t0 = Steady::now();
    c0 = CpuSeconds();
    if (!archive->Import(kUnit, 1, 12, journal, again, error))
        Fail(error);
    const double reimportSeconds = Since(t0), reimportCpu = CpuSeconds() - c0;
    archive->db().Exec("PRAGMA wal_checkpoint(TRUNCATE)", error);
    std::error_code ec;
    const double fileBytes = static_cast<double>(std::filesystem::file_size(file, ec));
    archive.reset();
    std::filesystem::remove_all(folder, ec);

    std::printf("records: %zu\ntrips: %zu\nadded: %zu\nreadded: %zu\n", recordBytes / TripRecord::kSize,
                journal.TripCount(), first.added, again.added);
    std::printf("journal-build-seconds: %.3f\n", buildSeconds);
    std::printf("import-cpu-seconds: %.3f\nreimport-cpu-seconds: %.3f\n", importCpu, reimportCpu);
    std::printf("import-seconds: %.3f\n", importSeconds);
    std::printf("reimport-seconds: %.3f\n", reimportSeconds);
    std::printf("archive-x-record-bytes: %.2f\n", fileBytes / static_cast<double>(recordBytes));
    return again.added == 0 ? 0 : 1;
}
