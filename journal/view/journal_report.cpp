#include "journal/view/journal_report.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/output_device.h"
#include "journal/journal_summary.h"
#include "journal/no_trips_text.h"
#include "triplog/unit_read.h"

namespace lumvik {

namespace {

// Column widths in millimetres across the printable width (273 mm).
struct Column {
    Msg title;
    double mm;
    Qt::Alignment align;
};
constexpr Column kColumns[] = {
    {Msg::ReportColumnDate, 24, Qt::AlignLeft},    {Msg::ReportColumnStart, 15, Qt::AlignLeft},
    {Msg::ReportColumnEnd, 15, Qt::AlignLeft},     {Msg::ReportColumnFrom, 41, Qt::AlignLeft},
    {Msg::ReportColumnTo, 41, Qt::AlignLeft},      {Msg::ReportColumnKm, 17, Qt::AlignRight},
    {Msg::ReportColumnPurpose, 68, Qt::AlignLeft}, {Msg::ReportColumnNote, 52, Qt::AlignLeft},
};
constexpr int kColumnCount = sizeof kColumns / sizeof kColumns[0];
constexpr int kKmColumn = 5;
constexpr double kMarginMm = 12;
constexpr double kRowMm = 6.5;      // room to write by hand
constexpr double kHeaderMm = 24;    // title and the three header lines
constexpr double kFooterMm = 8;

// One printed row: a trip, a month's subtotal or the grand total.
struct Line {
    enum Kind { Trip, Month, Total } kind;
    std::size_t trip = 0;
    MonthTotal month;
};

QString Degrees(const std::optional<float>& latitude, const std::optional<float>& longitude)
{
    if (!latitude || !longitude)
        return {};
    // Positions read the same in every language: a dot and a comma between.
    return QStringLiteral("%1, %2").arg(double{*latitude}, 0, 'f', 5).arg(double{*longitude}, 0, 'f', 5);
}

QDateTime LocalOf(const JournalTime& t)
{
    return QDateTime::fromSecsSinceEpoch(t.utcSeconds + t.offsetSeconds, Qt::UTC);
}

QString Day(const QLocale& locale, LocalDay day)
{
    return LocalDayText(locale, day);
}

QString MonthName(const QLocale& locale, const MonthTotal& m)
{
    if (m.year == 0)
        return QStringLiteral("–");
    return locale.standaloneMonthName(m.month, QLocale::LongFormat) + QLatin1Char(' ') + QString::number(m.year);
}

}  // namespace

std::vector<std::size_t> ReportTrips(const Journal& journal, const DateRange& range)
{
    std::vector<std::pair<int64_t, std::size_t>> dated;
    std::vector<std::size_t> undated;
    for (std::size_t k = 0; k < journal.TripCount(); ++k) {
        const std::optional<JournalTime> start = PointTime(journal.records[journal.tripStarts[k]]);
        if (!range.Contains(start))
            continue;
        if (start)
            dated.emplace_back(start->utcSeconds, k);
        else
            undated.push_back(k);
    }
    std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::size_t> trips;
    trips.reserve(dated.size() + undated.size());
    for (const auto& d : dated)
        trips.push_back(d.second);
    trips.insert(trips.end(), undated.begin(), undated.end());
    return trips;
}

namespace {

// The printed rows: trips, with a subtotal whenever the month of their start
// changes, and the grand total; and the first and last day of a trip.
struct ReportRows {
    std::vector<Line> lines;
    std::optional<LocalDay> first, last;
};

ReportRows MakeReportRows(const Journal& journal, const std::vector<std::size_t>& trips)
{
    ReportRows rows;
    std::vector<MonthTotal> months;
    double totalKm = 0;
    for (const std::size_t k : trips) {
        const JournalTrip trip = journal.Trip(k);
        MonthTotal month;
        if (trip.startTime) {
            const LocalDay day = LocalDayOf(*trip.startTime);
            rows.first = rows.first ? std::min(*rows.first, day) : day;
            rows.last = rows.last ? std::max(*rows.last, day) : day;
            YearMonthOf(day, month.year, month.month);
        }
        if (months.empty() || months.back().year != month.year || months.back().month != month.month) {
            if (!months.empty())
                rows.lines.push_back({Line::Month, 0, months.back()});
            months.push_back(month);
        }
        const double km = trip.distanceKm.value_or(0.0);
        ++months.back().trips;
        months.back().km += km;
        totalKm += km;
        rows.lines.push_back({Line::Trip, k, {}});
    }
    if (!months.empty())
        rows.lines.push_back({Line::Month, 0, months.back()});
    rows.lines.push_back({Line::Total, 0, MonthTotal{0, 0, trips.size(), totalKm}});
    return rows;
}

// A page's geometry, fonts and pens, measured once from the device, and the
// drawing of one cell of a row.
struct Sheet {
    Sheet(QPagedPaintDevice& device, QPainter& p) : painter(p)
    {
        dotsPerMm = device.logicalDpiY() / 25.4;
        width = device.width();
        rowHeight = kRowMm * dotsPerMm;
        titleTop = kHeaderMm * dotsPerMm;
        bodyTop = titleTop + rowHeight;  // below the column titles
        bodyBottom = device.height() - kFooterMm * dotsPerMm;
        rowsPerPage = std::max(1, static_cast<int>((bodyBottom - bodyTop) / rowHeight));
        body.setPointSizeF(8);
        bold = body;
        bold.setBold(true);
        title = bold;
        title.setPointSizeF(14);
        double totalMm = 0;
        for (const Column& c : kColumns)
            totalMm += c.mm;
        columnX[0] = 0;
        for (int c = 0; c < kColumnCount; ++c)
            columnX[c + 1] = columnX[c] + kColumns[c].mm / totalMm * width;
        pad = 1.2 * dotsPerMm;
        thin = QPen(Qt::gray, 0.15 * dotsPerMm);
        strong = QPen(Qt::black, 0.3 * dotsPerMm);
    }

    void Cell(double top, int from, int to, const QString& value, Qt::Alignment align)
    {
        const QRectF box(columnX[from] + pad, top, columnX[to + 1] - columnX[from] - 2 * pad, rowHeight);
        painter.drawText(box, static_cast<int>(align | Qt::AlignVCenter), value);
    }

    QPainter& painter;
    double dotsPerMm = 1, width = 0, rowHeight = 0, titleTop = 0, bodyTop = 0, bodyBottom = 0, pad = 0;
    int rowsPerPage = 1;
    QFont body{QStringLiteral("DejaVu Sans")}, bold, title;
    double columnX[kColumnCount + 1] = {};
    QPen thin, strong;
};

// The page's head: the title, the unit, the period and when it was made,
// then the column titles over a strong rule.
void PaintPageHead(Sheet& sheet, const Catalogue& catalogue, const QStringList& headLines)
{
    QPainter& painter = sheet.painter;
    const double mm = sheet.dotsPerMm;
    painter.setPen(Qt::black);
    painter.setFont(sheet.title);
    painter.drawText(QRectF(0, 0, sheet.width, 9 * mm), Qt::AlignLeft | Qt::AlignVCenter,
                     catalogue.Text(Msg::ReportTitle));
    painter.setFont(sheet.body);
    const double lineMm = 4.5 * mm;
    for (int i = 0; i < headLines.size(); ++i)
        painter.drawText(QRectF(0, 10 * mm + i * lineMm, sheet.width, lineMm), Qt::AlignLeft | Qt::AlignVCenter,
                         headLines[i]);
    painter.setFont(sheet.bold);
    for (int c = 0; c < kColumnCount; ++c)
        sheet.Cell(sheet.titleTop, c, c, catalogue.Text(kColumns[c].title), kColumns[c].align);
    painter.setPen(sheet.strong);
    painter.drawLine(QPointF(0, sheet.bodyTop), QPointF(sheet.width, sheet.bodyTop));
}

// One row at `top`, with the rule under it.
void PaintRow(Sheet& sheet, const Line& line, double top, const Journal& journal, const Catalogue& catalogue,
              const QLocale& locale)
{
    QPainter& painter = sheet.painter;
    painter.setPen(Qt::black);
    if (line.kind == Line::Trip) {
        painter.setFont(sheet.body);
        const JournalTrip trip = journal.Trip(line.trip);
        if (trip.startTime) {
            const QDateTime start = LocalOf(*trip.startTime);
            sheet.Cell(top, 0, 0, locale.toString(start.date(), QLocale::ShortFormat), Qt::AlignLeft);
            sheet.Cell(top, 1, 1, start.time().toString(QStringLiteral("HH:mm")), Qt::AlignLeft);
        }
        if (trip.endTime)
            sheet.Cell(top, 2, 2, LocalOf(*trip.endTime).time().toString(QStringLiteral("HH:mm")), Qt::AlignLeft);
        sheet.Cell(top, 3, 3, Degrees(trip.startLatitude, trip.startLongitude), Qt::AlignLeft);
        sheet.Cell(top, 4, 4, Degrees(trip.endLatitude, trip.endLongitude), Qt::AlignLeft);
        if (trip.distanceKm)
            sheet.Cell(top, kKmColumn, kKmColumn, locale.toString(*trip.distanceKm, 'f', 2), Qt::AlignRight);
        painter.setPen(sheet.thin);
    } else {
        painter.fillRect(QRectF(0, top, sheet.width, sheet.rowHeight), QColor(0xee, 0xee, 0xee));
        painter.setFont(sheet.bold);
        const QString label = line.kind == Line::Month
                                  ? catalogue.Text(Msg::ReportMonthTotal).arg(MonthName(locale, line.month))
                                  : catalogue.Text(Msg::ReportGrandTotal);
        sheet.Cell(top, 0, kKmColumn - 1, label, Qt::AlignLeft);
        sheet.Cell(top, kKmColumn, kKmColumn, locale.toString(line.month.km, 'f', 2), Qt::AlignRight);
        painter.setPen(line.kind == Line::Total ? sheet.strong : sheet.thin);
    }
    painter.drawLine(QPointF(0, top + sheet.rowHeight), QPointF(sheet.width, top + sheet.rowHeight));
}

}  // namespace

int PaintJournalReport(QPagedPaintDevice& device, const Journal& journal, const std::vector<std::size_t>& trips,
                       const ReportHeader& header, const Catalogue& catalogue, const QLocale& locale,
                       std::stop_token stop)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter));
    const auto text = [&](Msg msg) { return catalogue.Text(msg); };
    const ReportRows rows = MakeReportRows(journal, trips);

    QPainter painter(&device);
    Sheet sheet(device, painter);
    const std::size_t perPage = static_cast<std::size_t>(sheet.rowsPerPage);
    const int pages = std::max(1, static_cast<int>((rows.lines.size() + perPage - 1) / perPage));

    // Without trips an open end has no date to show: the line says so instead.
    const QString period = trips.empty()
                               ? NoTripsText(catalogue, locale, header.period)
                               : text(Msg::ReportPeriod)
                                     .arg(header.period.from ? Day(locale, *header.period.from)
                                                             : rows.first ? Day(locale, *rows.first) : QStringLiteral("–"))
                                     .arg(header.period.to ? Day(locale, *header.period.to)
                                                           : rows.last ? Day(locale, *rows.last) : QStringLiteral("–"));
    const QString made = text(Msg::ReportMade).arg(locale.toString(header.made.date(), QLocale::ShortFormat) +
                                                 QLatin1Char(' ') + header.made.time().toString(QStringLiteral("HH:mm")));
    const QStringList headLines{
        text(Msg::ReportUnit).arg(header.unitId.isEmpty() ? QStringLiteral("–") : header.unitId), period, made};

    for (int page = 0; page < pages; ++page) {
        if (stop.stop_requested()) {
            painter.end();
            return 0;
        }
        if (page > 0)
            device.newPage();
        PaintPageHead(sheet, catalogue, headLines);
        const std::size_t begin = static_cast<std::size_t>(page) * perPage;
        const std::size_t end = std::min(rows.lines.size(), begin + perPage);
        double top = sheet.bodyTop;
        for (std::size_t i = begin; i < end; ++i, top += sheet.rowHeight)
            PaintRow(sheet, rows.lines[i], top, journal, catalogue, locale);
        // Column rules, so the hand-filled columns have their boxes.
        painter.setPen(sheet.thin);
        for (int c = 1; c < kColumnCount; ++c)
            painter.drawLine(QPointF(sheet.columnX[c], sheet.titleTop), QPointF(sheet.columnX[c], top));

        painter.setPen(Qt::black);
        painter.setFont(sheet.body);
        painter.drawText(QRectF(0, sheet.bodyBottom, sheet.width, kFooterMm * sheet.dotsPerMm),
                         Qt::AlignRight | Qt::AlignBottom, text(Msg::ReportPage).arg(page + 1).arg(pages));
    }
    painter.end();
    return pages;
}

ReportWrite WriteJournalReportPdf(OutputFile& file, const Journal& journal, const std::vector<std::size_t>& trips,
                                  const ReportHeader& header, const Catalogue& catalogue, const QLocale& locale,
                                  std::stop_token stop, QString& error)
{
    int pages = 0;
    {
        OutputDevice device(file);
        QPdfWriter writer(&device);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("lumvik-repair"));
        writer.setTitle(catalogue.Text(Msg::ReportTitle));
        pages = PaintJournalReport(writer, journal, trips, header, catalogue, locale, stop);
    }
    // A stop that comes while the last page is painted still keeps FILE.
    if (pages == 0 || stop.stop_requested())
        return ReportWrite::Stopped;
    std::string why;
    if (!file.Commit(why)) {
        error = QString::fromStdString(why);
        return ReportWrite::Failed;
    }
    return ReportWrite::Written;
}

ReportWrite WriteJournalReportPdf(const QString& path, const Journal& journal, const std::vector<std::size_t>& trips,
                                  const ReportHeader& header, const Catalogue& catalogue, const QLocale& locale,
                                  std::stop_token stop, QString& error)
{
    OutputFile file;
    std::string why;
    if (!file.Open(QFile::encodeName(path).toStdString(), why)) {
        error = QString::fromStdString(why);
        return ReportWrite::Failed;
    }
    return WriteJournalReportPdf(file, journal, trips, header, catalogue, locale, stop, error);
}

Outcome RunReport(const OperationContext& ctx, const ReportRun& run)
{
    UnitRead read;
    if (Outcome outcome = ReadUnit(ctx, {ExtentFor(run.limits.wholeMemory), UnitIdQuery::Ask, AfterRead::Disconnect, &run.limits.keepRead}, read); !outcome.completed())
        return outcome;
    ReportHeader header;
    if (read.unitId)
        header.unitId = QString::fromStdString(UnitIdText(*read.unitId));

    const Journal journal = BuildJournal(std::move(read.records), WithLimitsNow(run.limits), ctx.clock);
    header.period = run.range;
    header.made = QDateTime::currentDateTime();
    const std::vector<std::size_t> trips = ReportTrips(journal, run.range);
    if (trips.empty())
        ctx.ui.AddLine(NoTripsText(ctx.catalogue, ctx.locale, run.range));
    QString error;
    switch (WriteJournalReportPdf(*run.file, journal, trips, header, ctx.catalogue, ctx.locale, ctx.stop, error)) {
    case ReportWrite::Written: break;
    case ReportWrite::Stopped:
        return ctx.StopWith(Reason::Interrupted, ctx.Text(Msg::ReportStopped).arg(run.path));
    case ReportWrite::Failed:
        return ctx.StopWith(Reason::OutputNotWritten, ctx.Text(Msg::ReportWriteFailed).arg(error));
    }
    ctx.Log(Msg::Done);
    return Outcome::Done();
}

}  // namespace lumvik
