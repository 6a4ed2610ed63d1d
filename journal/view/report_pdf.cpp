/*
 * Writes a painted report as a PDF into an output file and commits that file only when the painter
 * gave pages and no stop was asked for. The overload taking a path opens the file and hands it to
 * the other, which does the work. A separate helper draws the foot of one page.
 */
#include "journal/view/report_pdf.h"

#include <QFile>

#include "core/output_device.h"

namespace lumvik {

ReportWrite WriteReportPdf(OutputFile& file, const QString& title, const ReportPainter& paint,
                           std::stop_token stop, QString& error)
{
    int pages = 0;
    {
        // The block ends the writer, then the device, before the commit below, so nothing can
        // still write through them once the file is put in place.
        OutputDevice device(file);
        QPdfWriter writer(&device);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("lumvik-repair"));
        writer.setTitle(title);
        pages = paint(writer);
    }
    // Asked again here because a stop may come when the painter has already counted its pages.
    if (pages == 0 || stop.stop_requested())
        return ReportWrite::Stopped;
    std::string why;
    if (!file.Commit(why)) {
        error = QString::fromStdString(why);
        return ReportWrite::Failed;
    }
    return ReportWrite::Written;
}

ReportWrite WriteReportPdf(const QString& path, const QString& title, const ReportPainter& paint,
                           std::stop_token stop, QString& error)
{
    OutputFile file;
    std::string why;
    if (!file.Open(QFile::encodeName(path).toStdString(), why)) {
        error = QString::fromStdString(why);
        return ReportWrite::Failed;
    }
    return WriteReportPdf(file, title, paint, stop, error);
}

void PaintPageFoot(QPainter& painter, const QRectF& foot, const QFont& font, const QString& pageText,
                   const QString& legend)
{
    painter.setPen(Qt::black);
    painter.setFont(font);
    if (!legend.isEmpty())
        painter.drawText(foot, Qt::AlignLeft | Qt::AlignBottom, legend);
    painter.drawText(foot, Qt::AlignRight | Qt::AlignBottom, pageText);
}

}  // namespace lumvik
