#pragma once
// The logbook the tax office gets: A4 landscape pages with a header
// (registration, unit, period, drivers), one row per trip (date, start and
// end time, odometer at start and end, from and to, km, class, purpose,
// contact, driver, note) with a subtotal of business and private km after
// each month; a closing page with the period's figures, what the marks mean
// and a line to sign and date; and an appendix listing each value changed
// after its month was sealed, with its original, and each sealed month's
// hash. Marks: † a repair would drop the trip, ‡ changed after the seal.
// Needs a QGuiApplication (fonts).

#include <QDateTime>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QString>
#include <functional>
#include <stop_token>

#include "core/catalogue.h"
#include "core/output_file.h"
#include "journal/logbook/logbook.h"
#include "journal/view/journal_report.h"

namespace lumvik {

struct LogbookReportRequest {
    QString unit;        // empty: every unit of the logbook
    DateRange period;    // an open end takes the first or last trip's day
    QDateTime made;      // local time
};

// Called before each page is painted with the pages done and the pages in
// all (a stop asked for in it ends the report before that page), and once
// more when all are done; on the painting thread.
using LogbookReportProgress = std::function<void(int done, int pages)>;

// The whole period of a year.
DateRange YearRange(int year);

// Paints the report onto `device` (set to A4 landscape first). Returns the
// number of pages, or 0 when `stop` asked to stop (looked at before each page).
int PaintLogbookReport(QPagedPaintDevice& device, const Logbook& book, const LogbookReportRequest& request,
                       const Catalogue& catalogue, const QLocale& locale, std::stop_token stop = {},
                       const LogbookReportProgress& progress = {});

// The report as a PDF into `file` (opened), put in place when whole; as
// WriteJournalReportPdf.
ReportWrite WriteLogbookReportPdf(OutputFile& file, const Logbook& book, const LogbookReportRequest& request,
                                  const Catalogue& catalogue, const QLocale& locale, std::stop_token stop,
                                  QString& error, const LogbookReportProgress& progress = {});
ReportWrite WriteLogbookReportPdf(const QString& path, const Logbook& book, const LogbookReportRequest& request,
                                  const Catalogue& catalogue, const QLocale& locale, std::stop_token stop,
                                  QString& error, const LogbookReportProgress& progress = {});

}  // namespace lumvik
