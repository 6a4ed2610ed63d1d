#include "app/window/window_operations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/output_file.h"
#include "upload/memory_dump.h"
#include "upload/service_settings.h"
#include "upload/upload_failure.h"

namespace lumvik {

Outcome RunExportToFile(const OperationContext& ctx, const ExportOptions& options, const QString& path)
{
    const QString shownPath = QDir::toNativeSeparators(path);
    const auto refuse = [&](const std::string& why) {
        const QString reason = QString::fromStdString(why);
        ctx.ui.ShowError(ctx.Text(Msg::FileCannotBeWritten).arg(shownPath, reason));
        return Outcome::Because(Reason::OutputNotWritten, why);
    };
    // The file is set up before the unit is asked anything: a place that
    // cannot be written costs no connection.
    OutputFile file;
    std::string error;
    if (!file.Open(QFile::encodeName(path).toStdString(), error)) {
        ctx.ui.ClearLog();
        return refuse(error);
    }
    if (Outcome exported = RunExport(ctx, options, file.stream()); !exported.completed()) {
        // A write that failed names the system's reason; otherwise the
        // previous file stays, untouched, and so does the unit.
        if (exported.reason == Reason::OutputNotWritten && !file.error().empty())
            return refuse(file.error());
        return exported;
    }
    if (!file.Commit(error)) {
        ctx.Log(Msg::JournalNotWrittenOut);
        return refuse(error);
    }
    ctx.ui.AddLine(ctx.Text(Msg::JournalSavedTo).arg(shownPath));
    return Outcome::Done();
}

Outcome RunWindowMemoryDump(const OperationContext& ctx)
{
    // As every operation does, the report starts afresh, also when the dump
    // ends before its prologue.
    ctx.ui.ClearLog();
    const QString settings = DefaultServiceSettingsPath();
    if (!QFileInfo::exists(settings)) {
        ctx.ui.ShowError(MissingServiceSettingsText(ctx.catalogue, QDir::toNativeSeparators(settings)));
        return Outcome::Because(Reason::SettingsUnusable);
    }
    DumpEnvironment env;
    env.explainFailures = true;
    return RunMemoryDumpFromSettings(ctx, settings, env);
}

}  // namespace lumvik
