#include "app/window/window_files.h"

#include <QFileDialog>
#include <QFileInfo>

#include "app/window/window_export_range.h"

namespace lumvik {

namespace {

QString SuffixOf(const QString& filter)
{
    return filter == kGpxFilter ? QStringLiteral("gpx") : QStringLiteral("csv");
}

// Where each dialog was last left, for as long as the program runs: the
// next one opens there.
struct LastChoice {
    QString folder;
    QString filter;
};
LastChoice& LastExport()
{
    static LastChoice last;
    return last;
}
LastChoice& LastDump()
{
    static LastChoice last;
    return last;
}

}  // namespace

ExportTarget ExportTargetFor(const QString& path, const QString& filter)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    if (const std::optional<ExportFormat> format = ExportFormatForFileName(info.fileName().toStdString()))
        return {path, *format, {}};
    const bool gpx = filter == kGpxFilter;
    ExportTarget target{path, gpx ? ExportFormat::Gpx : ExportFormat::Csv, {}};
    if (suffix.isEmpty() && !info.fileName().isEmpty())
        target.path += QLatin1Char('.') + SuffixOf(filter);
    return target;
}

std::optional<ExportTarget> AskExportTarget(QWidget* parent, const Catalogue& catalogue)
{
    QFileDialog dialog(parent, catalogue.Text(Msg::ExportJournalTitle));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({kCsvFilter, kGpxFilter});
    LastChoice& last = LastExport();
    if (!last.folder.isEmpty())
        dialog.setDirectory(last.folder);
    const QString filter = last.filter.isEmpty() ? kCsvFilter : last.filter;
    dialog.selectNameFilter(filter);
    // The date range's fields go into the dialog itself.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const ExportRangeFields range(dialog, catalogue);
    // The dialog adds the chosen format's extension itself, so it can ask
    // before replacing the file that will really be written.
    dialog.setDefaultSuffix(SuffixOf(filter));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) { dialog.setDefaultSuffix(SuffixOf(filter)); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    ExportTarget target = ExportTargetFor(dialog.selectedFiles().constFirst(), dialog.selectedNameFilter());
    target.range = range.Range();
    last = {QFileInfo(target.path).absolutePath(), dialog.selectedNameFilter()};
    return target;
}

QString AskServiceDumpFile(QWidget* parent, const Catalogue& catalogue)
{
    LastChoice& last = LastDump();
    const QString path = QFileDialog::getOpenFileName(parent, catalogue.Text(Msg::OpenServiceDumpTitle), last.folder,
                                                      catalogue.Text(Msg::ServiceDumpFileFilter));
    if (!path.isEmpty())
        last.folder = QFileInfo(path).absolutePath();
    return path;
}

}  // namespace lumvik
