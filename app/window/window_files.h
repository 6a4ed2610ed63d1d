#pragma once
// The files the window's File menu asks for: where a journal export goes and
// in which format, and which service dump to open.

#include <QString>
#include <optional>

#include "core/catalogue.h"
#include "triplog/export.h"

class QWidget;

namespace lumvik {

// The save dialog's two filters.
inline const QString kCsvFilter = QStringLiteral("CSV (*.csv)");
inline const QString kGpxFilter = QStringLiteral("GPX 1.1 (*.gpx)");

struct ExportTarget {
    QString path;
    ExportFormat format = ExportFormat::Csv;
    DateRange range;  // the trips to write: those that start within it
};

// The target for a file name chosen under a filter: a name ending in .csv,
// .gpx, .geojson, .json or .kml (any case) gives its format; any other name takes the filter's, and
// a name without an extension gets the filter's added.
ExportTarget ExportTargetFor(const QString& path, const QString& filter);

// The save dialog for the export; nothing when it is cancelled. It opens in
// the folder and with the filter chosen last while the program runs.
std::optional<ExportTarget> AskExportTarget(QWidget* parent, const Catalogue& catalogue);

// The open dialog for a service dump, in the folder of the dump opened last;
// an empty path when it is cancelled.
QString AskServiceDumpFile(QWidget* parent, const Catalogue& catalogue);

}  // namespace lumvik
