#pragma once
// The printed driving journal: A4 landscape pages with a header (unit ID,
// period, when it was made), one row per trip (the trip fields the report
// shows: date, start and end time, start and end position, distance) with
// two empty columns for the driver to fill in by hand (purpose, note), a
// subtotal after each month, a grand total and "page n of N" at the foot of
// each page. The printed columns are as wide as their widest printed value,
// so no figure is ever cut. With marks, a first column marks the trips a
// repair would drop or shorten, and the foot of each page explains it.
// Painted with QPainter onto any paged device: a PDF file here, a printer in
// the window. Needs a QGuiApplication (fonts).

#include <QDateTime>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QString>
#include <cstddef>
#include <stop_token>
#include <vector>

#include "core/catalogue.h"
#include "core/operation_context.h"
#include "core/output_file.h"
#include "device/progress_sink.h"
#include "journal/date_range.h"
#include "journal/journal.h"
#include "journal/journal_texts.h"
#include "journal/trip_row.h"
#include "journal/view/report_pdf.h"
#include "triplog/operations.h"

namespace lumvik {

struct ReportHeader {
    QString unitId;   // as the unit names itself; empty when it could not be read
    DateRange period;  // the dates asked for; an open end shows the first or last trip's date
    QDateTime made;   // local time
};

// The trips of the journal that start in the range, by their start time
// (trips without a valid start time, only in the whole range, last).
std::vector<std::size_t> ReportTrips(const Journal& journal, const DateRange& range);

// What a report may add to its trips.
struct ReportExtras {
    // What a repair would do to each trip, in the order of the trips printed;
    // empty: no mark column and no legend.
    std::vector<TripVerdict> marks;
    // Told the page count, then each page begun (the phase: printing).
    ProgressSink* progress = nullptr;
};

// The number of pages the report of `trips` fills.
int ReportPageCount(const Journal& journal, const std::vector<std::size_t>& trips);
// The same for the rows `which` of a trip table, from their start times
// taken once (quick enough for the GUI thread on any journal).
int ReportPageCount(const std::vector<TripRow>& rows, const std::vector<uint32_t>& which);

// Paints the report of `trips` (indexes into the journal's trips, in the
// order given) onto `device`, which is set to A4 landscape first. Returns
// the number of pages, or 0 when `stop` asked to stop (it is looked at
// before each page: a whole memory makes tens of thousands).
int PaintJournalReport(QPagedPaintDevice& device, const Journal& journal, const std::vector<std::size_t>& trips,
                       const ReportHeader& header, const Catalogue& catalogue, const QLocale& locale,
                       std::stop_token stop = {}, const ReportExtras& extras = {});

// The report as a PDF into `file` (opened), put in FILE's place when whole
// (output_file.h). Stopped, FILE is left as it was. On failure `error`
// says why.
ReportWrite WriteJournalReportPdf(OutputFile& file, const Journal& journal, const std::vector<std::size_t>& trips,
                                  const ReportHeader& header, const Catalogue& catalogue, const QLocale& locale,
                                  std::stop_token stop, QString& error, const ReportExtras& extras = {});
// The same into the file at `path`.
ReportWrite WriteJournalReportPdf(const QString& path, const Journal& journal, const std::vector<std::size_t>& trips,
                                  const ReportHeader& header, const Catalogue& catalogue, const QLocale& locale,
                                  std::stop_token stop, QString& error, const ReportExtras& extras = {});

struct ReportRun {
    RepairOptions limits;  // how the log is read (whole memory) and checked
    DateRange range;
    QString path;               // the PDF file, as the user named it
    OutputFile* file = nullptr;  // it, opened before the unit was asked
};

// `lumvik-cli report`: reads the log as the export does (only read commands
// reach the unit), the unit's ID, and writes the report; ends with "Klart!".
// The stop token ends it between pages, with FILE as it was.
Outcome RunReport(const OperationContext& ctx, const ReportRun& run);

}  // namespace lumvik
