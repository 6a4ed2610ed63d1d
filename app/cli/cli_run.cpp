#include "app/cli/cli_run.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>

#include <QGuiApplication>

#include "app/cli/backup_listing.h"
#include "app/cli/cli_outcome.h"
#include "app/cli/dump_info.h"
#include "app/cli/journal_cli_run.h"
#include "app/cli/secret_input.h"
#include "core/catalogue.h"
#include "core/operation_context.h"
#include "core/output_file.h"
#include "core/undo.h"
#include "device/lumvik_device.h"
#include "link/link_factory.h"
#include "link/tracing_link.h"
#include "journal/archive/archive_keeper.h"
#include "journal/archive/archive_location.h"
#include "journal/export.h"
#include "journal/view/journal_report.h"
#include "triplog/operations.h"
#include "upload/dump_unit_link.h"
#include "upload/memory_dump.h"
#include "upload/service_dump.h"
#include "upload/service_settings.h"

namespace lumvik {

namespace {

// An output stream onto a C stream, for an export to standard output; a
// failed write or flush sets the stream's badbit.
class StdioBuffer : public std::streambuf {
public:
    explicit StdioBuffer(std::FILE* file) : file_(file) {}

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        return std::fputc(c, file_) == EOF ? traits_type::eof() : c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        return static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<std::size_t>(n), file_));
    }
    int sync() override { return std::fflush(file_) == 0 ? 0 : -1; }

private:
    std::FILE* file_;
};

// The FTP client of a dump from the command line: the real one underneath,
// keeping the server it was asked to reach (never the user or the password)
// and why the login or the store failed, for a line on standard error.
class ReportingFtpClient : public FtpClient {
public:
    explicit ReportingFtpClient(FtpClient& inner) : inner_(inner) {}

    bool Connect(const FtpLogin& login, std::string& error) override
    {
        server_ = login.host + ":" + std::to_string(login.port);
        const bool ok = inner_.Connect(login, error);
        if (!ok)
            failure_ = error;
        else if (!inner_.Connected())
            failure_ = "the server closed the connection after the login";
        return ok;
    }
    bool Connected() const override { return inner_.Connected(); }
    bool Store(const std::string& name, std::span<const uint8_t> data, ProgressSink* progress,
               std::string& error) override
    {
        const bool ok = inner_.Store(name, data, progress, error);
        if (!ok)
            failure_ = error;
        return ok;
    }
    bool Disconnect(std::string& error) override { return inner_.Disconnect(error); }
    FtpFailure LastFailure() const override { return inner_.LastFailure(); }

    const std::string& server() const { return server_; }
    // Empty while nothing failed.
    const std::string& failure() const { return failure_; }

private:
    FtpClient& inner_;
    std::string server_;
    std::string failure_;
};

// The terminal's user interface, less the prologue's "port in use" error:
// the line that names the port says it, once.
class RunUi : public TerminalUi {
public:
    RunUi(Streams streams, bool assumeYes, bool progressBar, QString portInUse)
        : TerminalUi(streams, assumeYes, progressBar), portInUse_(std::move(portInUse))
    {
    }
    void ShowError(const QString& text) override
    {
        if (text != portInUse_)
            TerminalUi::ShowError(text);
    }

private:
    QString portInUse_;
};

// The dump with the service server's settings. A warning about the settings
// file goes to `err` before the operation runs; a failed upload's server and
// reason after its report.
Outcome RunDump(const OperationContext& ctx, std::FILE* err, const InterruptWatch& watch)
{
    ServiceSettings settings;
    QString error;
    QStringList warnings;
    const bool loaded = LoadServiceSettings(DefaultServiceSettingsPath(), settings, error, &warnings);
    for (const QString& warning : warnings)
        std::fprintf(err, "%s\n", warning.toUtf8().constData());
    if (!loaded) {
        ctx.ui.ShowError(error);
        return Outcome::Because(Reason::SettingsUnusable, error.toStdString());
    }
    CurlFtpClient curl(ctx.stop);
    ReportingFtpClient ftp(curl);
    DumpEnvironment env;
    env.ftp = &ftp;
    const Outcome result = RunMemoryDump(ctx, settings, env);
    if (!ftp.failure().empty() && !watch.signalNumber())
        std::fprintf(err, "lumvik-cli: cannot send the dump to the service server %s: %s\n", ftp.server().c_str(),
                     ftp.failure().c_str());
    return result;
}

// `lumvik-cli scramble`: the text from the command line or standard input.
int RunScramble(const CliOptions& options, TerminalUi::Streams streams)
{
    std::string text = options.scrambleText;
    if (options.scrambleFromInput) {
        auto line = ReadSecretLine(fileno(streams.in), streams.err, "Text to scramble (not shown): ");
        if (!line) {
            std::fputs("lumvik-cli: no text to scramble on standard input\n", streams.err);
            return 1;
        }
        text = *line;
        WipeSecret(*line);
    }
    const std::string hex = ScrambleCommandOutput(text);
    WipeSecret(text);
    if (hex.empty()) {
        std::fputs("lumvik-cli: the text is too long to scramble (at most 255 bytes)\n", streams.err);
        return 1;
    }
    std::fprintf(streams.out, "%s\n", hex.c_str());
    return 0;
}

// The line to the unit, or to the service dump played as one. Empty when
// it cannot be had; what went wrong is told on `err`.
std::optional<MadeLink> OpenLink(const CliOptions& options, std::FILE* err)
{
    MadeLink made;
    if (!options.fromDump.empty()) {
        // A service dump played as a unit that is only read.
        ServiceDump dump;
        std::string error;
        if (!ReadServiceDumpFile(options.fromDump, dump, error, DumpFlashReading::OnDemand)) {
            std::fprintf(err, "lumvik-cli: %s\n", error.c_str());
            return std::nullopt;
        }
        made.link = std::make_unique<DumpUnitLink>(std::move(dump));
        return made;
    }
    made = MakeLink({options.port, options.viaFtdi, options.tracePath, options.lineTimeScale});
    if (!made.traceOk) {
        std::fprintf(err, "lumvik-cli: cannot write the trace file %s%s\n", options.tracePath.c_str(),
                     made.trace && made.trace->TraceRefusedLink() ? ": it is a symbolic link" : "");
        return std::nullopt;
    }
    return made;
}

// The operations that talk to a unit.
Outcome RunOperation(const OperationContext& ctx, const CliOptions& options, std::FILE* err,
                     const InterruptWatch& watch, std::ostream& exportOut, OutputFile& outputFile)
{
    switch (options.command) {
    case CliCommand::Repair: return RunRepair(ctx, options.repair);
    case CliCommand::Erase: return RunErase(ctx, options.erase);
    case CliCommand::Restore: return RunRestore(ctx);
    case CliCommand::Dump: return RunDump(ctx, err, watch);
    case CliCommand::Undo: return RunUndo(ctx, {options.undoFile});
    case CliCommand::Export: {
        ExportOptions exportOptions;
        exportOptions.format = options.exportFormat;
        exportOptions.limits = options.repair;
        exportOptions.range = options.range;
        return RunExport(ctx, exportOptions, exportOut);
    }
    case CliCommand::Report:
        return RunReport(ctx, {options.repair, options.range, QString::fromStdString(options.outputPath), &outputFile});
    case CliCommand::Scramble:
    case CliCommand::Journal:
    case CliCommand::Backups:
    case CliCommand::Info: break;
    }
    return Outcome::Done();
}

}  // namespace

// The report paints its pages with Qt's fonts, which want a GUI application;
// it never shows anything, so it needs no display.
std::unique_ptr<QGuiApplication> MakePaintingApplication()
{
    if (QCoreApplication::instance())
        return nullptr;
    static int argc = 3;
    static char name[] = "lumvik-cli";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, platformOption, platform, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

int RunCliCommand(const CliOptions& options, TerminalUi::Streams streams, bool progressBar)
{
    if (options.command == CliCommand::Scramble)
        return RunScramble(options, streams);

    if (options.command == CliCommand::Backups)
        return ListBackups(BackupStore(BackupStore::DefaultFolder()), streams.out, streams.err);

    if (options.command == CliCommand::Info)
        return RunDumpInfo(options.fromDump, streams.out, streams.err);

    if (options.command == CliCommand::Journal)
        return RunJournalCommand(options, streams.out, streams.err);

    // The export's or the report's file is opened before the unit is
    // touched, so a path that cannot be written costs no connection. It
    // takes FILE's place only after a complete export or report.
    const bool exporting = options.command == CliCommand::Export;
    const bool toFile = (exporting || options.command == CliCommand::Report) && !options.outputPath.empty();
    OutputFile outputFile;
    StdioBuffer stdoutBuffer(streams.out);
    std::ostream exportStdout(&stdoutBuffer);
    if (toFile) {
        std::string error;
        if (!outputFile.Open(options.outputPath, error)) {
            std::fprintf(streams.err, "lumvik-cli: cannot write %s: %s\n", options.outputPath.c_str(), error.c_str());
            return 1;
        }
    }
    std::ostream& exportOut = toFile ? outputFile.stream() : exportStdout;
    std::unique_ptr<QGuiApplication> painting;
    if (options.command == CliCommand::Report)
        painting = MakePaintingApplication();

    std::optional<MadeLink> opened = OpenLink(options, streams.err);
    if (!opened)
        return 1;
    MadeLink& made = *opened;
    // It stays with the device below, for as long as it lives.
    const TracingLink* trace = made.trace;

    InterruptWatch watch(streams.err);
    // Standard output carries the export itself when it goes there.
    TerminalUi::Streams uiStreams = streams;
    if (exporting && options.outputPath.empty())
        uiStreams.out = streams.err;
    const Catalogue catalogue = Catalogue::FromEnvironment();
    RunUi ui(uiStreams, options.assumeYes, progressBar, catalogue.Text(Msg::PortInUse));
    ui.SetInterruptWatch(&watch);
    LumvikDevice device(std::move(made.link));
    BackupStore store(BackupStore::DefaultFolder());
    OperationContext ctx{device, ui, catalogue, LocaleFromEnvironment(), SystemClock()};
    ctx.stop = watch.token();
    ctx.backups = options.noBackup || !options.fromDump.empty() ? nullptr : &store;

    // Every read is kept in the journal archive, and the erase keeps the log first.
    CliOptions keeping = options;
    const std::filesystem::path archive =
        options.archivePath.empty() ? DefaultArchivePath() : std::filesystem::path(options.archivePath);
    keeping.repair.keepRead = MakeArchiveKeeper(archive, options.repair, ctx.clock);
    keeping.erase.keepJournal = MakeArchiveKeeper(archive, RepairOptions{}, ctx.clock);
    Outcome result = RunOperation(ctx, keeping, streams.err, watch, exportOut, outputFile);
    ui.EndProgress();
    device.Disconnect();
    if (exporting && toFile && result.completed() && !watch.signalNumber()) {
        std::string error;
        if (!outputFile.Commit(error))
            result = Outcome::Because(Reason::OutputNotWritten, error);
    }
    // The system's reason for a file the export could not write (the
    // report's own line names it).
    if (exporting && toFile && result.reason == Reason::OutputNotWritten) {
        const std::string& why = result.detail.empty() ? outputFile.error() : result.detail;
        std::fprintf(streams.err, "lumvik-cli: cannot write %s: %s\n", options.outputPath.c_str(),
                     why.empty() ? "the output could not be written" : why.c_str());
    }
    if (trace && trace->TraceWriteError() != 0)
        std::fprintf(streams.err, "lumvik-cli: cannot write the trace file %s: %s\n", options.tracePath.c_str(),
                     std::strerror(trace->TraceWriteError()));
    if (const int signal = watch.signalNumber()) {
        // An export or a report writes only its file: say what became of it.
        const char* file = options.outputPath.c_str();
        if (toFile && outputFile.committed())
            std::fprintf(streams.err, "lumvik-cli: stopped by SIG%s after %s had been written; the unit is unchanged\n",
                         sigabbrev_np(signal), file);
        else if (toFile && outputFile.TargetTouched())
            std::fprintf(streams.err,
                         "lumvik-cli: stopped by SIG%s while %s was being written; the unit is unchanged\n",
                         sigabbrev_np(signal), file);
        else if (toFile)
            std::fprintf(streams.err, "lumvik-cli: stopped by SIG%s; %s was not written and the unit is unchanged\n",
                         sigabbrev_np(signal), file);
        else
            std::fprintf(streams.err, "lumvik-cli: stopped by SIG%s %s\n", sigabbrev_np(signal),
                         watch.wroteToUnit() ? "after the write to the unit had been finished"
                                             : "before anything was written; the unit is unchanged");
        return watch.ExitStatus(1);
    }
    WriteOutcomeLine(streams.err, result, options);
    return ExitStatusFor(result);
}

}  // namespace lumvik
