// How fast the journal comes out of a service dump: a 128-Mbit unit whose
// trip-log area is full (about 880,000 records) written as a dump file, then
// exported as CSV with --whole-memory from that file, the output streamed to
// /dev/null. Prints the time and the peak memory over the record bytes; the
// last line is `seconds: <time>` (goal: under 2 s and under 3 × the record
// bytes of memory).
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench/quiet_ui.h"
#include "core/catalogue.h"
#include "core/operation_context.h"
#include "device/lumvik_device.h"
#include "sim/sample_triplog.h"
#include "triplog/export.h"
#include "upload/dump_unit_link.h"
#include "upload/service_dump.h"

using namespace lumvik;
using bench::QuietUi;

namespace {
long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main()
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("bench-export-" + std::to_string(getpid()) + "_1.12c0_0001.LumvikEEFlash");
    uint64_t recordBytes = 0;
    {
        const sim::UnitState state = sim::MakeFullTripLogSample(true);
        recordBytes = (state.flash.size() - 0x1000) / 19 * 19;
        std::ofstream out(file, std::ios::binary);
        // The dump's flash part is page size × 8192 bytes: the 16 MiB twice.
        for (int copy = 0; copy < 2; ++copy)
            out.write(reinterpret_cast<const char*>(state.flash.data()), static_cast<std::streamsize>(state.flash.size()));
        std::vector<uint8_t> eeprom(state.eeprom);
        eeprom.resize(256, 0);
        out.write(reinterpret_cast<const char*>(eeprom.data()), static_cast<std::streamsize>(eeprom.size()));
    }
    const long before = PeakKiB();

    const auto t0 = std::chrono::steady_clock::now();
    ServiceDump dump;
    std::string error;
    if (!ReadServiceDumpFile(file, dump, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    LumvikDevice device(std::make_unique<DumpUnitLink>(std::move(dump)));
    QuietUi ui;
    const Catalogue catalogue(Language::English);
    const OperationContext ctx{device, ui, catalogue, QLocale::c(), SystemClock()};
    std::ofstream sink("/dev/null");
    ExportOptions options;
    options.limits.wholeMemory = true;
    const OperationResult result = RunExport(ctx, options, sink);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::filesystem::remove(file);
    if (result != OperationResult::Completed) {
        std::fprintf(stderr, "the export did not complete: %s\n", qPrintable(ui.last));
        return 1;
    }
    const double peak = static_cast<double>(PeakKiB() - before) * 1024.0;
    std::printf("records: %llu (%llu bytes)\n", static_cast<unsigned long long>(recordBytes / 19),
                static_cast<unsigned long long>(recordBytes));
    std::printf("peak memory above the start: %.1f MB (%.2f x the record bytes)\n", peak / 1e6, peak / recordBytes);
    std::printf("seconds: %.3f\n", seconds);
    return 0;
}
