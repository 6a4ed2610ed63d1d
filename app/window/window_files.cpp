#include "app/window/window_files.h"

#include <QFileDialog>
#include <QFileInfo>

namespace lumvik {

namespace {

QString SuffixOf(const QString& filter)
{
    return filter == kGpxFilter ? QStringLiteral("gpx") : QStringLiteral("csv");
}

}  // namespace

ExportTarget ExportTargetFor(const QString& path, const QString& filter)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("gpx"))
        return {path, ExportFormat::Gpx};
    if (suffix == QLatin1String("csv"))
        return {path, ExportFormat::Csv};
    const bool gpx = filter == kGpxFilter;
    ExportTarget target{path, gpx ? ExportFormat::Gpx : ExportFormat::Csv};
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
    // The dialog adds the chosen format's extension itself, so it can ask
    // before replacing the file that will really be written.
    dialog.setDefaultSuffix(SuffixOf(kCsvFilter));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) { dialog.setDefaultSuffix(SuffixOf(filter)); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return ExportTargetFor(dialog.selectedFiles().constFirst(), dialog.selectedNameFilter());
}

QString AskServiceDumpFile(QWidget* parent, const Catalogue& catalogue)
{
    return QFileDialog::getOpenFileName(parent, catalogue.Text(Msg::OpenServiceDumpTitle),
                                        QString(), catalogue.Text(Msg::ServiceDumpFileFilter));
}

}  // namespace lumvik
