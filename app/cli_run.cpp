/*
 * Runs one command of the command line tool and turns its outcome into an exit status, 0 for
 * completed and 1 otherwise. Scrambling needs text alone and is finished before a link is built.
 * The other commands share one path: link, terminal UI, device, then an operation that gets them
 * through the context.
 */
#include "app/cli_run.h"

#include <memory>

#include "app/catalogue.h"
#include "app/operation_context.h"
#include "device/lumvik_device.h"
#include "link/tracing_link.h"
#include "link/vhcom.h"
#include "triplog/operations.h"
#include "upload/memory_dump.h"
#include "upload/service_settings.h"

namespace lumvik {

namespace {

// Returns a link even when the trace file cannot be opened, so the caller has to look at `ok` and
// not at the pointer.
std::unique_ptr<SerialLink> MakeLink(const CliOptions& options, std::FILE* err, bool& ok)
{
    auto port = std::make_unique<VHcom>();
    // `viaFtdi` is passed on only together with a named port.
    if (!options.port.empty())
        port->SetFixedPort(options.port, options.viaFtdi);
    std::unique_ptr<SerialLink> link = std::move(port);
    ok = true;
    if (!options.tracePath.empty()) {
        // The tracing link takes over the port link and then takes its place, so callers see one
        // SerialLink either way.
        auto traced = std::make_unique<TracingLink>(std::move(link), options.tracePath);
        if (!traced->TraceOpen()) {
            std::fprintf(err, "lumvik-cli: cannot write the trace file %s\n", options.tracePath.c_str());
            ok = false;
        }
        link = std::move(traced);
    }
    return link;
}

}  // namespace

int RunCliCommand(const CliOptions& options, TerminalUi::Streams streams, bool progressBar)
{
    if (options.command == CliCommand::Scramble) {
        const std::string hex = ScrambleCommandOutput(options.scrambleText);
        if (hex.empty()) {
            std::fputs("lumvik-cli: the text is too long to scramble (at most 255 bytes)\n", streams.err);
            return 1;
        }
        std::fprintf(streams.out, "%s\n", hex.c_str());
        return 0;
    }

    bool linkOk = false;
    std::unique_ptr<SerialLink> link = MakeLink(options, streams.err, linkOk);
    if (!linkOk)
        return 1;

    // Declared before the device, whose pump refers to it, so it is destroyed after the device.
    TerminalUi ui(streams, options.assumeYes, progressBar);
    LumvikDevice device(std::move(link));
    device.pump = [&ui] { ui.PumpEvents(); };
    const Catalogue catalogue = Catalogue::FromEnvironment();
    const OperationContext ctx{device, ui, catalogue, LocaleFromEnvironment(), SystemClock()};

    // Stays Stopped, and so gives status 1, if no case sets it.
    OperationResult result = OperationResult::Stopped;
    switch (options.command) {
    case CliCommand::Repair: result = RunRepair(ctx, options.repair); break;
    case CliCommand::Erase: result = RunErase(ctx, options.erase); break;
    case CliCommand::Restore: result = RunRestore(ctx); break;
    case CliCommand::Dump: result = RunMemoryDumpFromSettings(ctx); break;
    case CliCommand::Scramble: break;
    }
    ui.EndProgress();
    return result == OperationResult::Completed ? 0 : 1;
}

}  // namespace lumvik
