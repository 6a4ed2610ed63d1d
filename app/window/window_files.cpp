#include "app/window/window_files.h"

#include <QFileDialog>
#include <QFileInfo>
#include <functional>

#include "app/window/window_export_range.h"

namespace lumvik {

namespace {

// The extension a name without one is given.
QString SuffixOf(ExportFormat format)
{
    return QString::fromLatin1(ExportFormatInfoOf(format).extensions.front());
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

// The save dialog that is not accepted while its date range is refused:
// the range's line already says why.
class ExportDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    std::function<bool()> rangeAccepted;

    void accept() override
    {
        if (rangeAccepted && !rangeAccepted())
            return;
        QFileDialog::accept();
    }
};

}  // namespace

QString ExportFilterText(const Catalogue& catalogue, ExportFormat format)
{
    return catalogue.Text(ExportFormatInfoOf(format).dialogFilter);
}

ExportFormat ExportFormatOfFilter(const Catalogue& catalogue, const QString& filter)
{
    for (const ExportFormatInfo& info : ExportFormats())
        if (catalogue.Text(info.dialogFilter) == filter)
            return info.format;
    return ExportFormats().front().format;
}

ExportTarget ExportTargetFor(const QString& path, ExportFormat filterFormat)
{
    const QFileInfo info(path);
    if (const std::optional<ExportFormat> format = ExportFormatForFileName(info.fileName().toStdString()))
        return {path, *format, {}};
    ExportTarget target{path, filterFormat, {}};
    if (info.suffix().isEmpty() && !info.fileName().isEmpty())
        target.path += QLatin1Char('.') + SuffixOf(filterFormat);
    return target;
}

std::optional<ExportTarget> AskExportTarget(QWidget* parent, const Catalogue& catalogue, const QLocale& locale,
                                            const DateRange& journalDays)
{
    ExportDialog dialog(parent, catalogue.Text(Msg::ExportJournalTitle));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const ExportFormatInfo& info : ExportFormats())
        filters << catalogue.Text(info.dialogFilter);
    dialog.setNameFilters(filters);
    LastChoice& last = LastExport();
    if (!last.folder.isEmpty())
        dialog.setDirectory(last.folder);
    const QString filter = last.filter.isEmpty() ? filters.constFirst() : last.filter;
    dialog.selectNameFilter(filter);
    // The date range's fields go into the dialog itself.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const ExportRangeFields range(dialog, catalogue, locale, journalDays);
    dialog.rangeAccepted = [&range] { return range.Input().Accepted(); };
    // The dialog adds the chosen format's extension itself, so it can ask
    // before replacing the file that will really be written.
    dialog.setDefaultSuffix(SuffixOf(ExportFormatOfFilter(catalogue, filter)));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &catalogue](const QString& chosen) {
        dialog.setDefaultSuffix(SuffixOf(ExportFormatOfFilter(catalogue, chosen)));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    ExportTarget target = ExportTargetFor(dialog.selectedFiles().constFirst(),
                                          ExportFormatOfFilter(catalogue, dialog.selectedNameFilter()));
    target.range = range.Input().range;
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
