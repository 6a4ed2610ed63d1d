#include "app/cli/cli_run.h"

#include <cstring>
#include <memory>

#include "app/cli/backup_listing.h"
#include "app/cli/dump_info.h"
#include "core/catalogue.h"
#include "core/operation_context.h"
#include "device/lumvik_device.h"
#include "link/link_factory.h"
#include "triplog/operations.h"
#include "triplog/undo.h"
#include "upload/memory_dump.h"
#include "upload/service_settings.h"

namespace lumvik {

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

    if (options.command == CliCommand::Backups)
        return ListBackups(BackupStore(BackupStore::DefaultFolder()), streams.out);

    if (options.command == CliCommand::Info)
        return RunDumpInfo(options.fromDump, streams.out, streams.err);

    MadeLink made = MakeLink({options.port, options.viaFtdi, options.tracePath});
    if (!made.traceOk) {
        std::fprintf(streams.err, "lumvik-cli: cannot write the trace file %s\n", options.tracePath.c_str());
        return 1;
    }

    InterruptWatch watch(streams.err);
    TerminalUi ui(streams, options.assumeYes, progressBar);
    ui.SetInterruptWatch(&watch);
    LumvikDevice device(std::move(made.link));
    const Catalogue catalogue = Catalogue::FromEnvironment();
    BackupStore store(BackupStore::DefaultFolder());
    OperationContext ctx{device, ui, catalogue, LocaleFromEnvironment(), SystemClock()};
    ctx.stop = watch.token();
    ctx.backups = options.noBackup ? nullptr : &store;

    OperationResult result = OperationResult::Stopped;
    switch (options.command) {
    case CliCommand::Repair: result = RunRepair(ctx, options.repair); break;
    case CliCommand::Erase: result = RunErase(ctx, options.erase); break;
    case CliCommand::Restore: result = RunRestore(ctx); break;
    case CliCommand::Dump: result = RunMemoryDumpFromSettings(ctx); break;
    case CliCommand::Undo: result = RunUndo(ctx, {options.undoFile}); break;
    case CliCommand::Scramble:
    case CliCommand::Backups:
    case CliCommand::Info: break;
    }
    ui.EndProgress();
    device.Disconnect();
    if (const int signal = watch.signalNumber()) {
        std::fprintf(streams.err, "lumvik-cli: stopped by SIG%s %s\n", sigabbrev_np(signal),
                     watch.wroteToUnit() ? "after the write to the unit had been finished"
                                         : "before anything was written; the unit is unchanged");
        return watch.ExitStatus(1);
    }
    return result == OperationResult::Completed ? 0 : 1;
}

}  // namespace lumvik
