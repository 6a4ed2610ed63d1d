#include "app/window/window_operations.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <ostream>
#include <streambuf>
#include <vector>

#include "upload/memory_dump.h"
#include "upload/service_settings.h"
#include "upload/upload_failure.h"

namespace lumvik {

namespace {

// An output stream buffer onto a Qt device; a write the device refuses
// fails the stream.
class DeviceBuffer : public std::streambuf {
public:
    explicit DeviceBuffer(QIODevice& device) : device_(device), buffer_(64 * 1024)
    {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }

protected:
    int_type overflow(int_type c) override
    {
        if (!Drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain() ? 0 : -1; }

private:
    bool Drain()
    {
        const qint64 n = pptr() - pbase();
        if (n > 0 && device_.write(pbase(), n) != n)
            return false;
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return true;
    }

    QIODevice& device_;
    std::vector<char> buffer_;
};

}  // namespace

Outcome RunExportToFile(const OperationContext& ctx, const ExportOptions& options, const QString& path)
{
    const QString shownPath = QDir::toNativeSeparators(path);
    // The file is set up before the unit is asked anything: a place that
    // cannot be written costs no connection.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        ctx.ui.ClearLog();
        ctx.ui.ShowError(ctx.Text(Msg::FileCannotBeWritten).arg(shownPath, file.errorString()));
        return Outcome::Because(Reason::OutputNotWritten, file.errorString().toStdString());
    }
    DeviceBuffer buffer(file);
    std::ostream out(&buffer);
    if (Outcome exported = RunExport(ctx, options, out); !exported.completed())
        return exported;  // the temporary file goes with `file`
    if (!file.commit()) {
        ctx.Log(Msg::JournalNotWrittenOut);
        ctx.ui.ShowError(ctx.Text(Msg::FileCannotBeWritten).arg(shownPath, file.errorString()));
        return Outcome::Because(Reason::OutputNotWritten, file.errorString().toStdString());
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
