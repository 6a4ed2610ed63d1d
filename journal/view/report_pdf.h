#pragma once
// What the printed reports share: writing the pages as a PDF into a file
// that is kept only when whole, and the foot of each page.

#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QRectF>
#include <QString>
#include <functional>
#include <stop_token>

#include "core/output_file.h"

namespace lumvik {

enum class ReportWrite { Written, Stopped, Failed };

// Paints the pages into a writer; gives their number, 0 when stopped.
using ReportPainter = std::function<int(QPdfWriter& writer)>;

// The pages `paint` makes as a PDF titled `title` into `file` (opened), put
// in FILE's place when whole. A stop, even one that comes while the last
// page is painted, leaves FILE as it was; on failure `error` says why.
ReportWrite WriteReportPdf(OutputFile& file, const QString& title, const ReportPainter& paint,
                           std::stop_token stop, QString& error);
// The same into the file at `path`.
ReportWrite WriteReportPdf(const QString& path, const QString& title, const ReportPainter& paint,
                           std::stop_token stop, QString& error);

// The page's number at the right of `foot` and, when given, a legend at
// its left, in black in `font`.
void PaintPageFoot(QPainter& painter, const QRectF& foot, const QFont& font, const QString& pageText,
                   const QString& legend = {});

}  // namespace lumvik
