/*
 * Paints a logbook of trips as a paged A4 landscape report in three parts: the trip table with
 * month totals, a closing page with figures per unit and a signature line, and an appendix of
 * changes after sealing and of sealed months. PaintLogbookReport sets the page layout, measures it
 * into a Sheet, and has MakeContents work out all rows, texts and page counts before anything is
 * painted, because each foot prints the total. The parts are then painted in order with one shared
 * QPainter, whose pen and font each step sets for itself. A stop is looked at before each page and
 * makes the result 0. The two PDF functions hand this painting to WriteReportPdf as a callback.
 */
#include "journal/view/logbook_report.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <map>

#include "core/output_device.h"
#include "journal/logbook/logbook_rows.h"
#include "journal/logbook/logbook_texts.h"
#include "journal/logbook/year_figures.h"

namespace lumvik {

namespace {

// The position in kColumns is the column's number everywhere: in Sheet::columnX, in the cells of
// PaintTableRow and in the title row. A column moved or added here must be moved or added in those
// cells too.
struct Column {
    Msg title;  // Msg::End: no title (the marks)
    double mm;
    Qt::Alignment align;
};
// Across the printable width of A4 landscape (273 mm).
constexpr Column kColumns[] = {
    {Msg::End, 4, Qt::AlignLeft},
    {Msg::JournalColumnDate, 17, Qt::AlignLeft},
    {Msg::JournalColumnStart, 9, Qt::AlignLeft},
    {Msg::JournalColumnEnd, 9, Qt::AlignLeft},
    {Msg::LogbookColumnOdometerStart, 15, Qt::AlignRight},
    {Msg::LogbookColumnOdometerEnd, 15, Qt::AlignRight},
    {Msg::LogbookColumnFrom, 36, Qt::AlignLeft},
    {Msg::LogbookColumnTo, 36, Qt::AlignLeft},
    {Msg::ReportColumnKm, 11, Qt::AlignRight},
    {Msg::LogbookColumnClass, 13, Qt::AlignLeft},
    {Msg::ReportColumnPurpose, 35, Qt::AlignLeft},
    {Msg::LogbookColumnContact, 27, Qt::AlignLeft},
    {Msg::LogbookColumnDriver, 20, Qt::AlignLeft},
    {Msg::ReportColumnNote, 26, Qt::AlignLeft},
};
constexpr int kColumnCount = sizeof kColumns / sizeof kColumns[0];
constexpr int kKmColumn = 8;
constexpr double kMarginMm = 12;
// With 12 mm margins the printable height is 210 - 24 = 186 mm. Less the 34 mm header, the 7 mm
// title row and the 8 mm foot, 137 mm remain, which gives 19 whole rows a page.
constexpr double kRowMm = 7;        // two short lines of a place and its address
constexpr double kHeaderMm = 34;    // title and four header lines
constexpr double kFooterMm = 8;
constexpr double kTextLineMm = 6;   // the closing page and the appendix

// The offset is added to the seconds and the result is labelled UTC, so Qt applies no time zone of
// its own and the date and clock time read as they were where the trip took place. With utcSeconds
// 0 and offsetSeconds 3600 it reads 1970-01-01 01:00 on any machine.
QDateTime LocalOf(const JournalTime& t)
{
    return QDateTime::fromSecsSinceEpoch(t.utcSeconds + t.offsetSeconds, Qt::UTC);
}

// A LocalDay counts days from 1970-01-01, which is day 0; day 31 prints as 1970-02-01.
QString DayText(LocalDay day)
{
    return QDate(1970, 1, 1).addDays(day).toString(Qt::ISODate);
}

// One printed row of the trip table.
struct Line {
    // A Trip line uses only `row`; a Month line uses only the year, the month and the two sums.
    enum Kind { Trip, Month } kind = Trip;
    std::size_t row = 0;  // Trip: index into the rows
    int year = 0, month = 0;
    double businessKm = 0, privateKm = 0;
};

// Puts a total after each run of trips that start in the same month, so rows of one month must
// stand next to each other or the month gets several totals. Trips on 30 January, 31 January and 2
// February give five lines: trip, trip, month, trip, month.
std::vector<Line> TableLines(const std::vector<LogbookRow>& rows)
{
    std::vector<Line> lines;
    Line month{Line::Month};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QDate date = LocalOf(rows[i].trip->start).date();
        // The first row must not close a month, since `month` still holds year 0 and would print
        // an empty total.
        if (i > 0 && (date.year() != month.year || date.month() != month.month)) {
            lines.push_back(month);
            month = Line{Line::Month};
        }
        month.year = date.year();
        month.month = date.month();
        // A trip of any other class is printed but counts in neither sum, so the two sums can be
        // less than the month's whole distance.
        if (rows[i].trip->tripClass == TripClass::Business)
            month.businessKm += rows[i].km;
        else if (rows[i].trip->tripClass == TripClass::Private)
            month.privateKm += rows[i].km;
        lines.push_back({Line::Trip, i});
    }
    // The loop closes a month only when a later one begins, so the last month is closed here;
    // without rows there is no total at all.
    if (!rows.empty())
        lines.push_back(month);
    return lines;
}

// The measures of a page in device units, with the fonts and pens. It reads the size of the device
// when constructed, so the page layout must be set before.
struct Sheet {
    Sheet(QPagedPaintDevice& device, QPainter& p) : painter(p)
    {
        // Device units per millimetre; every measure given in mm is multiplied by it.
        mm = device.logicalDpiY() / 25.4;
        width = device.width();
        rowHeight = kRowMm * mm;
        titleTop = kHeaderMm * mm;
        bodyTop = titleTop + rowHeight;
        bodyBottom = device.height() - kFooterMm * mm;
        // Rounded down so that the last row ends above the foot, and at least 1 because the page
        // counts divide by it.
        rowsPerPage = std::max(1, static_cast<int>((bodyBottom - bodyTop) / rowHeight));
        textLine = kTextLineMm * mm;
        // One text line is taken off for the heading that PaintTextPage puts above the lines.
        textLinesPerPage = std::max(1, static_cast<int>((bodyBottom - titleTop - textLine) / textLine));
        body.setPointSizeF(6.5);
        // Any letter spacing turns ligatures off: "ffi" stays three letters
        // for whoever searches or copies the PDF's text.
        body.setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
        // The other fonts are copies of `body`, so its family and letter spacing must be set
        // before this point to reach them.
        bold = body;
        bold.setBold(true);
        text = body;
        text.setPointSizeF(8.5);
        heading = bold;
        heading.setPointSizeF(11);
        title = bold;
        title.setPointSizeF(14);
        double totalMm = 0;
        for (const Column& c : kColumns)
            totalMm += c.mm;
        // Each column gets its share of the real width, so the last edge falls on the right margin
        // even if the widths in kColumns no longer add up to 273 mm.
        for (int c = 0; c < kColumnCount; ++c)
            columnX[c + 1] = columnX[c] + kColumns[c].mm / totalMm * width;
        pad = 0.8 * mm;
        thin = QPen(Qt::gray, 0.15 * mm);
        strong = QPen(Qt::black, 0.3 * mm);
    }

    // A value that does not fit the cell's width wraps to a second line; one
    // longer than two lines is cut short with an ellipsis, so no row runs
    // into the next.
    void Cell(double top, int from, int to, const QString& value, Qt::Alignment align)
    {
        // Measured with the painter's current font, so the caller must set the font first. `from`
        // and `to` are both included, which lets a month's total span several columns.
        if (value.isEmpty())
            return;
        const QRectF box(columnX[from] + pad, top, columnX[to + 1] - columnX[from] - 2 * pad, rowHeight);
        const QFontMetricsF metrics(painter.font());
        const double width = metrics.horizontalAdvance(value);
        if (width <= box.width()) {
            painter.drawText(box, static_cast<int>(align | Qt::AlignVCenter), value);
            return;
        }
        // The limit is 1.7 widths and not 2 because wrapping between words can leave the first
        // line partly unfilled. In a box 30 mm wide, a text of up to 51 mm is wrapped whole and a
        // longer one is first shortened to 51 mm.
        const QString shown = width <= 1.7 * box.width() ? value
                                                          : metrics.elidedText(value, Qt::ElideRight, 1.7 * box.width());
        painter.drawText(box, static_cast<int>(align | Qt::AlignVCenter | Qt::TextWordWrap), shown);
    }

    QPainter& painter;
    double mm = 1, width = 0, rowHeight = 0, titleTop = 0, bodyTop = 0, bodyBottom = 0, pad = 0, textLine = 0;
    int rowsPerPage = 1, textLinesPerPage = 1;
    QFont body{QStringLiteral("DejaVu Sans")}, bold, text, heading, title;
    // One more entry than there are columns: entry c is the left edge of column c, and the last
    // entry is the right edge of the table.
    double columnX[kColumnCount + 1] = {};
    QPen thin, strong;
};

// What the report shows, worked out before the first page.
struct Contents {
    std::vector<LogbookRow> rows;
    // Trip lines refer to `rows` by index, so `rows` must not be reordered or filtered once the
    // table is made.
    std::vector<Line> table;
    QStringList head;     // the lines under the title on every page
    QStringList closing;  // the closing page's lines; "" a gap
    QStringList appendix;
    int tablePages = 1, closingPages = 1, appendixPages = 1;
};

QString Joined(const std::vector<QString>& values)
{
    return values.empty() ? QStringLiteral("–") : QStringList(values.begin(), values.end()).join(QStringLiteral(", "));
}

// Keeps the order in which values first appear and leaves out empty ones, so a trip without a
// driver adds nothing to the list.
void AddOnce(std::vector<QString>& values, const QString& value)
{
    if (!value.isEmpty() && std::find(values.begin(), values.end(), value) == values.end())
        values.push_back(value);
}

// Needs the finished Sheet because the page counts depend on how many rows and text lines fit. The
// steps build on each other: rows give the period and the units, units give the figures, and
// figures give the registrations for the head.
Contents MakeContents(const Logbook& book, const LogbookReportRequest& request, const Catalogue& catalogue,
                      const QLocale& locale, const Sheet& sheet)
{
    const auto text = [&](Msg msg) { return catalogue.Text(msg); };
    Contents c;
    c.rows = MakeLogbookRows(book, request.unit, request.period);
    c.table = TableLines(c.rows);

    // An open end takes the start day of the first or last row. The argument of value_or is
    // evaluated even when a date was asked for, so the test for no rows is needed in every case
    // before front() and back().
    LocalDay from = request.period.from.value_or(c.rows.empty() ? 0 : StartDay(*c.rows.front().trip));
    LocalDay to = request.period.to.value_or(c.rows.empty() ? 0 : StartDay(*c.rows.back().trip));
    std::vector<QString> units, drivers, registrations;
    // A unit asked for comes first and is listed even if it has no trips, so it still gets its
    // figures and its seals. Otherwise the units are those found on the trips.
    if (!request.unit.isEmpty())
        units.push_back(request.unit);
    for (const LogbookRow& row : c.rows) {
        AddOnce(units, row.trip->unit);
        AddOnce(drivers, row.trip->driver);
    }
    std::vector<YearFigures> figures;
    for (const QString& unit : units) {
        // The figures cover the same days as the period printed in the head, open ends already
        // filled in.
        figures.push_back(FiguresFor(book, unit, from, to));
        for (const QString& r : figures.back().registrations)
            AddOnce(registrations, r);
    }

    c.head << text(Msg::LogbookReportRegistration).arg(Joined(registrations))
           << text(Msg::ReportUnit).arg(Joined(units))
           << text(Msg::ReportPeriod).arg(DayText(from), DayText(to))
           << text(Msg::LogbookReportDrivers).arg(Joined(drivers));

    for (const YearFigures& f : figures)
        c.closing << YearSummaryLines(f, catalogue, locale) << QString();
    // The two mark lines belong to the signs PaintTableRow puts in the first column. Empty strings
    // take up a full text line each, so two of them leave 12 mm above the signature line.
    c.closing << text(Msg::LogbookMarkDropped) << text(Msg::LogbookMarkChanged) << QString() << QString()
              << text(Msg::LogbookSignature);

    c.appendix << text(Msg::LogbookAppendixTitle);
    // Remembered after the title is added, so that an unchanged size below means that no trip had
    // a change.
    const qsizetype before = c.appendix.size();
    for (const LogbookRow& row : c.rows)
        for (const SealedChange& change : row.trip->changedAfterSeal) {
            const QDateTime start = LocalOf(row.trip->start);
            // Only the field "class" is translated; a class value other than the two known ones is
            // shown as it is stored.
            const auto value = [&](const QString& v) {
                // Classes as the archive stores them, in words.
                if (change.field != QLatin1String("class"))
                    return v;
                if (v == QLatin1String("business"))
                    return TripClassText(catalogue, TripClass::Business);
                if (v == QLatin1String("private"))
                    return TripClassText(catalogue, TripClass::Private);
                return v;
            };
            // All six values go into one arg() call, which fills the places in a single pass; in a
            // chain of calls, a "%1" inside a value the user typed could be taken for a place. The
            // trip's start is in its own local time, the time of the change in the time zone of
            // the machine.
            c.appendix << text(Msg::LogbookAppendixChange)
                              .arg(QString::number(row.trip->id),
                                   start.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                   TripFieldText(catalogue, change.field), value(change.original),
                                   value(change.current),
                                   QDateTime::fromSecsSinceEpoch(change.changedUtc).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        }
    if (c.appendix.size() == before)
        c.appendix << text(Msg::LogbookAppendixNoChanges);
    c.appendix << QString() << text(Msg::LogbookSealedMonthsTitle);
    bool sealed = false;
    for (const SealedMonth& s : book.seals) {
        // Empty when the year and month make no valid date; such a seal is skipped before `first`
        // is used below.
        const auto first = MakeLocalDay(s.year, s.month, 1);
        // A seal without a unit sealed the month of every unit.
        if (!first || (!s.unit.isEmpty() && std::find(units.begin(), units.end(), s.unit) == units.end()))
            continue;
        // A month that overlaps the period.
        const LocalDay last = QDate(s.year, s.month, 1).addMonths(1).addDays(-1).toJulianDay() -
                              QDate(1970, 1, 1).toJulianDay();
        // One shared day is enough: for a period from 15 January to 10 March, the seals of
        // January, February and March are all listed.
        if (last < from || *first > to)
            continue;
        sealed = true;
        // The month is padded to two digits and the unit, if there is one, goes in front, as in
        // "2024-03" with the unit's name and a space before it.
        c.appendix << text(Msg::LogbookSealedMonth)
                          .arg(QStringLiteral("%1-%2").arg(s.year).arg(s.month, 2, 10, QLatin1Char('0')).prepend(
                                   s.unit.isEmpty() ? QString() : s.unit + QLatin1Char(' ')),
                               s.hash);
    }
    if (!sealed)
        c.appendix << text(Msg::LogbookNoSealedMonths);

    // Rounds up, and gives at least one page. With 19 a page, 40 lines give (40 + 18) / 19 = 3
    // pages, and an empty table still gets its page with head and column titles.
    const auto pagesOf = [](std::size_t n, int perPage) {
        return std::max(1, static_cast<int>((n + perPage - 1) / perPage));
    };
    c.tablePages = pagesOf(c.table.size(), sheet.rowsPerPage);
    c.closingPages = pagesOf(c.closing.size(), sheet.textLinesPerPage);
    c.appendixPages = pagesOf(c.appendix.size(), sheet.textLinesPerPage);
    (void)locale;
    return c;
}

// Leaves its own pen and font set on the painter, so whatever is painted after it must choose its
// own.
void PaintHead(Sheet& sheet, const Catalogue& catalogue, const QStringList& head)
{
    QPainter& painter = sheet.painter;
    painter.setPen(Qt::black);
    painter.setFont(sheet.title);
    painter.drawText(QRectF(0, 0, sheet.width, 9 * sheet.mm), Qt::AlignLeft | Qt::AlignVCenter,
                     catalogue.Text(Msg::LogbookReportTitle));
    painter.setFont(sheet.text);
    // The lines start at 10 mm and take 5 mm each, so four end at 30 mm, inside the 34 mm kept for
    // the head. A fifth would end at 35 mm and run into the column titles.
    const double line = 5 * sheet.mm;
    for (int i = 0; i < head.size(); ++i)
        painter.drawText(QRectF(0, 10 * sheet.mm + i * line, sheet.width, line), Qt::AlignLeft | Qt::AlignVCenter,
                         head[i]);
}

// Fills the strip between bodyBottom and the lower margin, which rowsPerPage and textLinesPerPage
// keep free.
void PaintFoot(Sheet& sheet, const Catalogue& catalogue, int page, int pages)
{
    PaintPageFoot(sheet.painter, QRectF(0, sheet.bodyBottom, sheet.width, kFooterMm * sheet.mm), sheet.body,
                  catalogue.Text(Msg::ReportPage).arg(page).arg(pages));
}

// Paints one line of the table within a single row height, so the caller can step down by
// rowHeight whatever the kind of line.
void PaintTableRow(Sheet& sheet, const Contents& c, const Line& line, double top, const Catalogue& catalogue,
                   const QLocale& locale)
{
    QPainter& painter = sheet.painter;
    painter.setPen(Qt::black);
    const auto km = [&](double v) { return locale.toString(v, 'f', 1); };
    if (line.kind == Line::Trip) {
        const LogbookRow& row = c.rows[line.row];
        const LogbookTrip& t = *row.trip;
        painter.setFont(sheet.body);
        // A trip can carry both signs, one after the other; a trip with neither leaves the cell
        // empty.
        QString marks;
        if (t.repairWouldDrop)
            marks += QChar(0x2020);
        if (!t.changedAfterSeal.empty())
            marks += QChar(0x2021);
        const QDateTime start = LocalOf(t.start), end = LocalOf(t.end);
        // A reading that is missing gives an empty cell and not a 0, which would look like a real
        // reading. Others are rounded to whole numbers, so 12345.5 becomes 12346.
        const auto odometer = [&](const std::optional<double>& v) {
            return v ? locale.toString(std::round(*v), 'f', 0) : QString();
        };
        // Must follow the order of kColumns, as the loop below takes width and alignment by the
        // same index. The compiler rejects a value too many, but one too few just leaves the last
        // cell empty.
        const QString cells[kColumnCount] = {
            marks, start.date().toString(Qt::ISODate), start.time().toString(QStringLiteral("HH:mm")),
            end.time().toString(QStringLiteral("HH:mm")), odometer(row.odometer.start), odometer(row.odometer.end),
            row.from, row.to, km(row.km), TripClassText(catalogue, t.tripClass), t.purpose, t.contact, t.driver, t.note,
        };
        for (int col = 0; col < kColumnCount; ++col)
            sheet.Cell(top, col, col, cells[col], kColumns[col].align);
        painter.setPen(sheet.thin);
        // Column rules on trip rows only: a month's line reads across them.
        for (int col = 1; col < kColumnCount; ++col)
            painter.drawLine(QPointF(sheet.columnX[col], top), QPointF(sheet.columnX[col], top + sheet.rowHeight));
    } else {
        // The grey is laid down before the text, which it would otherwise cover.
        painter.fillRect(QRectF(0, top, sheet.width, sheet.rowHeight), QColor(0xee, 0xee, 0xee));
        painter.setFont(sheet.bold);
        const QString month = locale.standaloneMonthName(line.month, QLocale::LongFormat) + QLatin1Char(' ') +
                              QString::number(line.year);
        // Starts at column 1, so the narrow column of marks stays empty, and runs to the right
        // edge to give the sentence room.
        sheet.Cell(top, 1, kColumnCount - 1,
                   catalogue.Text(Msg::LogbookMonthTotal).arg(month, km(line.businessKm), km(line.privateKm)),
                   Qt::AlignLeft);
        painter.setPen(sheet.thin);
    }
    // Both branches have set the thin pen by now, so trips and month totals get the same rule
    // below them.
    painter.drawLine(QPointF(0, top + sheet.rowHeight), QPointF(sheet.width, top + sheet.rowHeight));
}

// Lines of text under a heading, `perPage` a page.
void PaintTextPage(Sheet& sheet, const QString& heading, const QStringList& lines, int first)
{
    QPainter& painter = sheet.painter;
    painter.setPen(Qt::black);
    painter.setFont(sheet.heading);
    painter.drawText(QRectF(0, sheet.titleTop, sheet.width, sheet.textLine), Qt::AlignLeft | Qt::AlignVCenter, heading);
    painter.setFont(sheet.text);
    // The heading uses the first text line, so the text starts one line further down. `first` is
    // an index into all the lines, and the loop ends at the page's capacity or at the last line,
    // whichever comes first.
    double top = sheet.titleTop + sheet.textLine;
    for (int i = first; i < lines.size() && i < first + sheet.textLinesPerPage; ++i, top += sheet.textLine)
        painter.drawText(QRectF(0, top, sheet.width, sheet.textLine), Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
}

}  // namespace

// Both ends belong to the period, so the year ends on 31 December and not on 1 January of the
// next.
DateRange YearRange(int year)
{
    return {MakeLocalDay(year, 1, 1), MakeLocalDay(year, 12, 31)};
}

// Returns the number of pages, or 0 when stopped; pages painted before the stop remain on the
// device, and it is for the caller to discard them.
int PaintLogbookReport(QPagedPaintDevice& device, const Logbook& book, const LogbookReportRequest& request,
                       const Catalogue& catalogue, const QLocale& anyLocale, std::stop_token stop,
                       const LogbookReportProgress& progress)
{
    // Set before the painter begins and before Sheet reads the size, since all measures come from
    // this layout.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter));
    const QLocale locale = PlainNumbers(anyLocale);
    QPainter painter(&device);
    Sheet sheet(device, painter);
    const Contents c = MakeContents(book, request, catalogue, locale, sheet);
    // Each part fills at least one page, so a finished report has three or more and its count
    // can't be confused with the 0 of a stopped one.
    const int pages = c.tablePages + c.closingPages + c.appendixPages;

    int page = 0;
    // Before each page: a stop ends the report there.
    const auto nextPage = [&]() {
        // Tells the number of pages finished so far, starting with 0. It comes before the look at
        // `stop`, so a stop requested from within the callback takes effect before another page is
        // begun.
        if (progress)
            progress(page, pages);
        if (stop.stop_requested())
            return false;
        // The painter starts out on the first page; asking for a new one there would leave a blank
        // page in front.
        if (page > 0)
            device.newPage();
        // Counted up before the page is painted, so the foot shows numbers from 1.
        ++page;
        PaintHead(sheet, catalogue, c.head);
        return true;
    };

    const std::size_t perPage = static_cast<std::size_t>(sheet.rowsPerPage);
    for (int p = 0; p < c.tablePages; ++p) {
        if (!nextPage()) {
            painter.end();
            return 0;
        }
        painter.setFont(sheet.bold);
        // The marks column has Msg::End for its title and is passed over.
        for (int col = 0; col < kColumnCount; ++col)
            if (kColumns[col].title != Msg::End)
                sheet.Cell(sheet.titleTop, col, col, catalogue.Text(kColumns[col].title), kColumns[col].align);
        painter.setPen(sheet.strong);
        painter.drawLine(QPointF(0, sheet.bodyTop), QPointF(sheet.width, sheet.bodyTop));
        double top = sheet.bodyTop;
        const std::size_t begin = static_cast<std::size_t>(p) * perPage;
        for (std::size_t i = begin; i < std::min(c.table.size(), begin + perPage); ++i, top += sheet.rowHeight)
            PaintTableRow(sheet, c, c.table[i], top, catalogue, locale);
        // PaintTableRow draws column rules only beside its own trip row, so the title row gets its
        // rules here. The pen is set again because with an empty table it would still be the
        // strong one.
        painter.setPen(sheet.thin);
        for (int col = 1; col < kColumnCount; ++col)
            painter.drawLine(QPointF(sheet.columnX[col], sheet.titleTop), QPointF(sheet.columnX[col], sheet.bodyTop));
        PaintFoot(sheet, catalogue, page, pages);
    }
    for (int p = 0; p < c.closingPages; ++p) {
        if (!nextPage()) {
            painter.end();
            return 0;
        }
        // The same capacity that MakeContents divided by picks the first line of each page, so no
        // line is skipped or printed twice.
        PaintTextPage(sheet, catalogue.Text(Msg::LogbookClosingTitle), c.closing, p * sheet.textLinesPerPage);
        PaintFoot(sheet, catalogue, page, pages);
    }
    // The appendix's first line is its heading.
    const QStringList appendix = c.appendix.mid(1);
    for (int p = 0; p < c.appendixPages; ++p) {
        if (!nextPage()) {
            painter.end();
            return 0;
        }
        PaintTextPage(sheet, c.appendix.front(), appendix, p * sheet.textLinesPerPage);
        PaintFoot(sheet, catalogue, page, pages);
    }
    painter.end();
    // The calls before each page stop one short of the total; for three pages they tell 0, 1 and
    // 2, and this one tells 3 of 3.
    if (progress)
        progress(pages, pages);
    return pages;
}

// `stop` is passed twice: the painting looks at it between pages, and WriteReportPdf gets it for
// its own part of the work. The callback holds references to the arguments, so it must not be kept
// beyond this call.
ReportWrite WriteLogbookReportPdf(OutputFile& file, const Logbook& book, const LogbookReportRequest& request,
                                  const Catalogue& catalogue, const QLocale& locale, std::stop_token stop,
                                  QString& error, const LogbookReportProgress& progress)
{
    return WriteReportPdf(
        file, catalogue.Text(Msg::LogbookReportTitle),
        [&](QPdfWriter& writer) { return PaintLogbookReport(writer, book, request, catalogue, locale, stop, progress); }, stop,
        error);
}

// Differs from the one above only in naming the target by its path; a change to the callback
// belongs in both.
ReportWrite WriteLogbookReportPdf(const QString& path, const Logbook& book, const LogbookReportRequest& request,
                                  const Catalogue& catalogue, const QLocale& locale, std::stop_token stop,
                                  QString& error, const LogbookReportProgress& progress)
{
    return WriteReportPdf(
        path, catalogue.Text(Msg::LogbookReportTitle),
        [&](QPdfWriter& writer) { return PaintLogbookReport(writer, book, request, catalogue, locale, stop, progress); }, stop,
        error);
}

}  // namespace lumvik
