// What the backup costs a repair: the largest trip log a unit keeps (65535
// points on the 128-Mbit flash, one trip in fifty too short, so the repair
// writes its result back) repaired on the unpaced virtual unit, without and
// with a backup. Prints each run, the medians, the flash reads of both (the
// backup must add none) and as its last line `overhead-percent: <value>`
// (goal: under 10).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench/median.h"
#include "bench/quiet_ui.h"
#include "core/backup_store.h"
#include "core/catalogue.h"
#include "core/operation_context.h"
#include "device/lumvik_device.h"
#include "link/posix_serial_port.h"
#include "sim/pty_unit.h"
#include "sim/sample_triplog.h"
#include "triplog/operations.h"

using namespace lumvik;
using bench::Median;
using bench::QuietUi;

namespace {
struct Run {
    double seconds = 0;
    std::size_t flashReads = 0;
};

Run RepairOnce(const sim::UnitState& state, BackupStore* store)
{
    sim::PtyUnit unit(state);
    auto port = std::make_unique<PosixSerialPort>();
    port->SetFixedPort(unit.SlavePath(), false);
    LumvikDevice device(std::move(port));
    QuietUi ui;
    const Catalogue catalogue(Language::Swedish);
    OperationContext ctx{device, ui, catalogue, QLocale(QLocale::Swedish), SystemClock()};
    ctx.backups = store;
    const auto t0 = std::chrono::steady_clock::now();
    const Outcome result = RunRepair(ctx, RepairOptions{});
    const auto t1 = std::chrono::steady_clock::now();
    if (!result.completed()) {
        std::fprintf(stderr, "the repair did not complete: %s\n", qPrintable(ui.last));
        std::exit(1);
    }
    Run run;
    run.seconds = std::chrono::duration<double>(t1 - t0).count();
    for (const auto& command : unit.Log())
        run.flashReads += command.letter == 'e';
    return run;
}

}  // namespace

int main()
{
    const sim::UnitState state = sim::MakeFullTripLogSample();
    const auto folder = std::filesystem::temp_directory_path() / ("lumvik-bench-backups-" + std::to_string(getpid()));
    BackupStore store(folder);

    std::vector<double> plain, backed;
    std::size_t plainReads = 0, backedReads = 0;
    for (int i = 0; i < 5; ++i) {
        const Run a = RepairOnce(state, nullptr);
        const Run b = RepairOnce(state, &store);
        plain.push_back(a.seconds);
        backed.push_back(b.seconds);
        plainReads = a.flashReads;
        backedReads = b.flashReads;
        std::printf("run %d: without backup %.3f s, with backup %.3f s\n", i + 1, a.seconds, b.seconds);
    }
    std::filesystem::remove_all(folder);
    const double p = Median(plain), b = Median(backed);
    std::printf("median without backup: %.3f s\nmedian with backup: %.3f s\n", p, b);
    std::printf("flash reads without backup: %zu, with backup: %zu\n", plainReads, backedReads);
    std::printf("overhead-percent: %.1f\n", (b - p) / p * 100.0);
    return backedReads == plainReads ? 0 : 1;
}
