#pragma once
// The files the window's File menu asks for: where a journal export goes and
// in which format, and which service dump to open.

#include <QLocale>
#include <QString>
#include <optional>

#include "core/catalogue.h"
#include "journal/export.h"

class QWidget;

namespace lumvik {

// The save dialog's filter of a format, and the format of a filter text
// (CSV for a text that is none of them).
QString ExportFilterText(const Catalogue& catalogue, ExportFormat format);
ExportFormat ExportFormatOfFilter(const Catalogue& catalogue, const QString& filter);

struct ExportTarget {
    QString path;
    ExportFormat format = ExportFormat::Csv;
    DateRange range;  // the trips to write: those that start within it
};

// The target for a file name chosen under a filter's format: a name with a
// format's extension (any case) gives that format; any other name takes the
// filter's, and a name without an extension gets the filter's added.
ExportTarget ExportTargetFor(const QString& path, ExportFormat filterFormat);

// The save dialog for the export, offering every format; nothing when it is cancelled. It opens in
// the folder and with the filter chosen last while the program runs; its
// date fields start at `journalDays` (empty: the whole journal) and take
// dates as `locale` writes them.
std::optional<ExportTarget> AskExportTarget(QWidget* parent, const Catalogue& catalogue,
                                            const QLocale& locale = QLocale(), const DateRange& journalDays = {});

// The open dialog for a service dump, in the folder of the dump opened last;
// an empty path when it is cancelled.
QString AskServiceDumpFile(QWidget* parent, const Catalogue& catalogue);

}  // namespace lumvik
