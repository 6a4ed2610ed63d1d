/*
 * Lays out chosen trips as an A4 landscape table with month subtotals and a grand total, and
 * paints it page by page. ReportTrips picks and orders the trips, MakeReportRows turns them into
 * lines, and a Sheet measures its columns from all the texts before the first page is drawn.
 * PageCount foretells the number of pages without building those lines, so its counting and
 * MakeReportRows must change together. RunReport does the whole job from reading a unit to writing
 * the PDF.
 */
#include "journal/view/journal_report.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/output_device.h"
#include "journal/journal_summary.h"
#include "journal/no_trips_text.h"
#include "journal/trip_fields.h"
#include "triplog/unit_read.h"

namespace lumvik {

namespace {

constexpr double kMarginMm = 12;
constexpr double kPageWidthMm = 297 - 2 * kMarginMm;
// 186 mm. PageCount relies on this figure without seeing a device, so it has to agree with the
// page layout that PaintJournalReport sets.
constexpr double kPageHeightMm = 210 - 2 * kMarginMm;
constexpr double kRowMm = 6.5;      // room to write by hand
constexpr double kHeaderMm = 24;    // title and the three header lines
constexpr double kFooterMm = 8;
constexpr double kPadMm = 1.2;      // on either side of a cell's text
// The columns the driver fills in by hand share what the others leave, in
// this proportion, but never less than kHandMinMm each.
constexpr double kPurposeShare = 68.0 / (68 + 52);
constexpr double kHandMinMm = 30;

// Rows of a page below its head.
constexpr int RowsPerPage()
{
    // The extra kRowMm is the row of column titles. That leaves 186 - 8 - 24 - 6.5 = 147.5 mm, or
    // 22.7 rows, and the cast drops the part row: 22.
    return static_cast<int>((kPageHeightMm - kFooterMm - kHeaderMm - kRowMm) / kRowMm);
}

// One printed row: a trip, a month's subtotal or the grand total.
struct Line {
    enum Kind { Trip, Month, Total } kind;
    std::size_t trip = 0;
    // Holds the figures of a subtotal or the grand total; left empty for a trip.
    MonthTotal month;
    std::size_t order = 0;  // a trip's place among the trips printed (its mark)
};

QString Degrees(const std::optional<float>& latitude, const std::optional<float>& longitude)
{
    // Half a position is of no use, so one missing coordinate blanks the cell.
    if (!latitude || !longitude)
        return {};
    // Positions read the same in every language: a dot and a comma between.
    return QStringLiteral("%1, %2").arg(double{*latitude}, 0, 'f', 5).arg(double{*longitude}, 0, 'f', 5);
}

QDateTime LocalOf(const JournalTime& t)
{
    // The offset is added first and the sum is then read as UTC, so the clock shown is the trip's
    // own, whatever zone this computer is in. 23:30 UTC with an offset of 3600 reads 00:30 the
    // next day.
    return QDateTime::fromSecsSinceEpoch(t.utcSeconds + t.offsetSeconds, Qt::UTC);
}

QString Day(const QLocale& locale, LocalDay day)
{
    return LocalDayText(locale, day);
}

QString MonthName(const QLocale& locale, const MonthTotal& m)
{
    // Year 0 is what MonthOf gives for a trip without a valid start.
    if (m.year == 0)
        return QStringLiteral("–");
    return locale.standaloneMonthName(m.month, QLocale::LongFormat) + QLatin1Char(' ') + QString::number(m.year);
}

QString Mark(TripVerdict verdict)
{
    switch (verdict) {
    case TripVerdict::TripDropped: return QStringLiteral("×");
    case TripVerdict::PointsDropped: return QStringLiteral("–");
    case TripVerdict::Kept: break;
    }
    return {};
}

}  // namespace

// Gives the trips in print order: those with a start by time, then those without in log order.
// MakeReportRows needs this order, since it makes a subtotal at each change of month.
std::vector<std::size_t> ReportTrips(const Journal& journal, const DateRange& range)
{
    std::vector<std::pair<int64_t, std::size_t>> dated;
    std::vector<std::size_t> undated;
    for (std::size_t k = 0; k < journal.TripCount(); ++k) {
        // The start comes straight from the trip's first record, which spares working out the
        // whole trip just to filter it.
        const std::optional<JournalTime> start = PointTime(journal.records[journal.tripStarts[k]]);
        if (!range.Contains(start))
            continue;
        if (start)
            dated.emplace_back(start->utcSeconds, k);
        else
            undated.push_back(k);
    }
    // Only the seconds are compared; the stable sort keeps trips with the same start in log order.
    std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::size_t> trips;
    trips.reserve(dated.size() + undated.size());
    for (const auto& d : dated)
        trips.push_back(d.second);
    trips.insert(trips.end(), undated.begin(), undated.end());
    return trips;
}

namespace {

// The month a trip's start falls in; (0, 0) without a valid start.
MonthTotal MonthOf(const std::optional<JournalTime>& start)
{
    MonthTotal month;
    if (start)
        YearMonthOf(LocalDayOf(*start), month.year, month.month);
    return month;
}

bool SameMonth(const MonthTotal& a, const MonthTotal& b)
{
    // Two trips without a start are both (0, 0) and so share a month, which gathers them under one
    // subtotal.
    return a.year == b.year && a.month == b.month;
}

// The printed rows: trips, with a subtotal whenever the month of their start
// changes, and the grand total; and the first and last day of a trip.
struct ReportRows {
    std::vector<Line> lines;
    // Both stay none when no trip has a valid start.
    std::optional<LocalDay> first, last;
};

// Goes through the trips once, with months.back() as the running subtotal. Two trips in January
// and one in February give trip, trip, January, trip, February, total: six lines.
ReportRows MakeReportRows(const Journal& journal, const std::vector<std::size_t>& trips)
{
    ReportRows rows;
    std::vector<MonthTotal> months;
    double totalKm = 0;
    for (std::size_t i = 0; i < trips.size(); ++i) {
        const std::size_t k = trips[i];
        const JournalTrip trip = journal.Trip(k);
        const MonthTotal month = MonthOf(trip.startTime);
        if (trip.startTime) {
            const LocalDay day = LocalDayOf(*trip.startTime);
            rows.first = rows.first ? std::min(*rows.first, day) : day;
            rows.last = rows.last ? std::max(*rows.last, day) : day;
        }
        // A month is closed only when a trip of another month turns up. A month that came back
        // later in the list would get a second subtotal.
        if (months.empty() || !SameMonth(months.back(), month)) {
            if (!months.empty())
                rows.lines.push_back({Line::Month, 0, months.back()});
            months.push_back(month);
        }
        // A trip without a distance still counts as a trip, with 0 km.
        const double km = trip.distanceKm.value_or(0.0);
        ++months.back().trips;
        months.back().km += km;
        totalKm += km;
        // Both numbers are kept: k finds the trip in the journal, i finds its mark, as marks
        // follow the print order.
        rows.lines.push_back({Line::Trip, k, {}, i});
    }
    // No later trip closes the last month, so it is closed here.
    if (!months.empty())
        rows.lines.push_back({Line::Month, 0, months.back()});
    // Added even without trips, so there is always at least one line to print.
    rows.lines.push_back({Line::Total, 0, MonthTotal{0, 0, trips.size(), totalKm}});
    return rows;
}

// What a trip row prints in each column.
struct TripTexts {
    // These are references, so the journal, the locale and the marks must outlive this object.
    const Journal& journal;
    const QLocale& locale;
    const std::vector<TripVerdict>& marks;

    QString Of(TripField field, const JournalTrip& trip, std::size_t order) const
    {
        switch (field) {
        // A list of marks shorter than the trips leaves the remaining cells blank.
        case TripField::Mark: return order < marks.size() ? Mark(marks[order]) : QString();
        case TripField::Date:
            return trip.startTime ? locale.toString(LocalOf(*trip.startTime).date(), QLocale::ShortFormat) : QString();
        case TripField::Start:
            return trip.startTime ? LocalOf(*trip.startTime).time().toString(QStringLiteral("HH:mm")) : QString();
        case TripField::End:
            return trip.endTime ? LocalOf(*trip.endTime).time().toString(QStringLiteral("HH:mm")) : QString();
        case TripField::From: return Degrees(trip.startLatitude, trip.startLongitude);
        case TripField::To: return Degrees(trip.endLatitude, trip.endLongitude);
        case TripField::Distance: return trip.distanceKm ? locale.toString(*trip.distanceKm, 'f', 2) : QString();
        // Purpose and note end up here: they print empty, to be filled in by hand.
        default: return {};
        }
    }
};

bool FilledByHand(TripField field)
{
    return field == TripField::Purpose || field == TripField::Note;
}

// The widest of many texts in a font. Digits are all as wide in the fonts
// used, so texts of the same shape (every digit a '0') are measured once.
class WidestText {
public:
    // The metrics are taken for the device printed on, so widths come out in its dots and not the
    // screen's.
    WidestText(const QFont& font, QPaintDevice* device) : metrics_(font, device) {}
    void Add(const QString& text)
    {
        if (text.isEmpty())
            return;
        // "12.50" and "98.71" both become "00.00", so only the first is measured. A column of many
        // thousand values has few shapes, which keeps measuring quick.
        QString shape = text;
        for (QChar& c : shape)
            if (c.isDigit())
                c = QLatin1Char('0');
        if (seen_.contains(shape))
            return;
        seen_.insert(shape);
        widest_ = std::max(widest_, metrics_.horizontalAdvance(text));
    }
    double Widest() const { return widest_; }

private:
    QFontMetricsF metrics_;
    QSet<QString> seen_;
    double widest_ = 0;
};

// A page's geometry, fonts, pens and columns, measured once from the device
// and the rows to print, and the drawing of one cell of a row.
struct Sheet {
    // The device must have its page layout by now, as its width and height are read here. The
    // columns get their order here, but their edges only in MeasureColumns.
    Sheet(QPagedPaintDevice& device, QPainter& p, bool marked) : painter(p)
    {
        // There are 25.4 mm to an inch: 1200 dpi gives about 47.2 dots per mm.
        dotsPerMm = device.logicalDpiY() / 25.4;
        width = device.width();
        rowHeight = kRowMm * dotsPerMm;
        titleTop = kHeaderMm * dotsPerMm;
        bodyTop = titleTop + rowHeight;  // below the column titles
        bodyBottom = device.height() - kFooterMm * dotsPerMm;
        rowsPerPage = RowsPerPage();
        body.setPointSizeF(8);
        // Copied after the size is set, so bold keeps the 8 points; title is copied from bold in
        // turn and then enlarged.
        bold = body;
        bold.setBold(true);
        title = bold;
        title.setPointSizeF(14);
        pad = kPadMm * dotsPerMm;
        thin = QPen(Qt::gray, 0.15 * dotsPerMm);
        strong = QPen(Qt::black, 0.3 * dotsPerMm);
        for (const TripFieldInfo& info : TripFieldsIn(TripFieldUse::Report))
            if (info.field != TripField::Mark || marked)
                columns.push_back({info.field, info.printedHeader, 0});
        // Looked up rather than taken from the field table, because leaving out the mark column
        // moves it from 6 to 5.
        distance = ColumnOf(TripField::Distance);
    }

    struct Column {
        TripField field;
        Msg title;
        double x = 0;  // its left edge
    };

    int ColumnOf(TripField field) const
    {
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (columns[c].field == field)
                return static_cast<int>(c);
        return -1;
    }

    // Widths from the widest title and value each column prints; the
    // subtotals' labels span the columns before the distance and their
    // figures stand in it. What is left goes to the hand-filled columns.
    void MeasureColumns(QPagedPaintDevice& device, const Catalogue& catalogue, const std::vector<QString>& labels,
                        const std::vector<std::vector<QString>>& values, const std::vector<QString>& totals)
    {
        // `values` must hold one list per column, in the order of `columns`.
        std::vector<double> widths(columns.size(), 0);
        const QFontMetricsF titles(bold, &device);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            WidestText widest(body, &device);
            for (const QString& value : values[c])
                widest.Add(value);
            // The two pads added here are the ones Cell takes off again.
            widths[c] = std::max(widest.Widest(), titles.horizontalAdvance(catalogue.Text(columns[c].title))) + 2 * pad;
        }
        if (distance >= 0) {
            // Totals print in bold, so they are measured apart from the column's ordinary values.
            WidestText widest(bold, &device);
            for (const QString& total : totals)
                widest.Add(total);
            widths[static_cast<std::size_t>(distance)] =
                std::max(widths[static_cast<std::size_t>(distance)], widest.Widest() + 2 * pad);
            // A label wider than the columns it spans widens the last of them.
            double label = 0;
            for (const QString& text : labels)
                label = std::max(label, titles.horizontalAdvance(text) + 2 * pad);
            // The hand-filled columns all come after the distance, so the widths added up here are
            // already final.
            double spanned = 0;
            for (int c = 0; c < distance; ++c)
                spanned += widths[static_cast<std::size_t>(c)];
            // Only the shortfall is added: a label of 300 over columns of 260 widens the last by
            // 40.
            if (distance > 0 && label > spanned)
                widths[static_cast<std::size_t>(distance - 1)] += label - spanned;
        }
        // The widths measured for the hand-filled columns are left out, since they are replaced
        // below.
        double fixed = 0;
        std::vector<std::size_t> hand;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (FilledByHand(columns[c].field))
                hand.push_back(c);
            else
                fixed += widths[c];
        }
        // However wide the measured columns are, the hand-filled ones share at least 60 mm.
        const double left = std::max(width - fixed, 2 * kHandMinMm * dotsPerMm);
        if (hand.size() == 2) {
            // With 100 mm left the purpose gets about 56.7 and the note 43.3. With 60 mm the
            // purpose gets 34, and the note's 26 is raised to 30.
            const double purpose = std::max(kHandMinMm * dotsPerMm, left * kPurposeShare);
            widths[hand[0]] = purpose;
            widths[hand[1]] = std::max(kHandMinMm * dotsPerMm, left - purpose);
        } else {
            // Any other number of columns shares evenly; with none the loop does not run, so
            // nothing is divided by zero.
            for (const std::size_t c : hand)
                widths[c] = left / static_cast<double>(hand.size());
        }
        // Only left edges are stored. A column ends where the next begins, and `right` closes the
        // last one.
        double x = 0;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            columns[c].x = x;
            x += widths[c];
        }
        right = x;
    }

    double Left(int column) const { return columns[static_cast<std::size_t>(column)].x; }
    double Right(int column) const
    {
        return column + 1 < static_cast<int>(columns.size()) ? columns[static_cast<std::size_t>(column) + 1].x : right;
    }

    // Writes one text across the columns `from` to `to`, both included, which lets a subtotal's
    // label run over several. MeasureColumns must have set the edges first.
    void Cell(double top, int from, int to, const QString& value, Qt::Alignment align)
    {
        const QRectF box(Left(from) + pad, top, Right(to) - Left(from) - 2 * pad, rowHeight);
        painter.drawText(box, static_cast<int>(align | Qt::AlignVCenter), value);
    }

    QPainter& painter;
    // All lengths are in device dots. The constructor sets them, except `right`, which waits for
    // MeasureColumns.
    double dotsPerMm = 1, width = 0, rowHeight = 0, titleTop = 0, bodyTop = 0, bodyBottom = 0, pad = 0, right = 0;
    int rowsPerPage = 1;
    QFont body{QStringLiteral("DejaVu Sans")}, bold, title;
    std::vector<Column> columns;
    int distance = -1;  // the distance column, where totals stand
    QPen thin, strong;
};

Qt::Alignment AlignOf(TripField field)
{
    // Right alignment with a fixed two decimals puts the decimal signs of trips and totals under
    // each other.
    return field == TripField::Distance ? Qt::AlignRight : Qt::AlignLeft;
}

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
    // In dots, despite the name. Three lines from 10 mm down end at 23.5 mm, just inside
    // kHeaderMm; a fourth would run into the column titles.
    const double lineMm = 4.5 * mm;
    for (int i = 0; i < headLines.size(); ++i)
        painter.drawText(QRectF(0, 10 * mm + i * lineMm, sheet.width, lineMm), Qt::AlignLeft | Qt::AlignVCenter,
                         headLines[i]);
    painter.setFont(sheet.bold);
    for (std::size_t c = 0; c < sheet.columns.size(); ++c)
        sheet.Cell(sheet.titleTop, static_cast<int>(c), static_cast<int>(c), catalogue.Text(sheet.columns[c].title),
                   AlignOf(sheet.columns[c].field));
    painter.setPen(sheet.strong);
    painter.drawLine(QPointF(0, sheet.bodyTop), QPointF(sheet.width, sheet.bodyTop));
}

QString TotalLabel(const Line& line, const Catalogue& catalogue, const QLocale& locale)
{
    // Used both for measuring and for painting, so the width reserved is that of the very text
    // drawn.
    return line.kind == Line::Month ? catalogue.Text(Msg::ReportMonthTotal).arg(MonthName(locale, line.month))
                                    : catalogue.Text(Msg::ReportGrandTotal);
}

// One row at `top`, with the rule under it.
void PaintRow(Sheet& sheet, const Line& line, double top, const TripTexts& texts, const Catalogue& catalogue,
              const QLocale& locale)
{
    QPainter& painter = sheet.painter;
    painter.setPen(Qt::black);
    if (line.kind == Line::Trip) {
        painter.setFont(sheet.body);
        // Worked out anew for each row, so the trips need not all be held in memory while
        // printing.
        const JournalTrip trip = texts.journal.Trip(line.trip);
        for (std::size_t c = 0; c < sheet.columns.size(); ++c) {
            const TripField field = sheet.columns[c].field;
            if (const QString value = texts.Of(field, trip, line.order); !value.isEmpty())
                sheet.Cell(top, static_cast<int>(c), static_cast<int>(c), value, AlignOf(field));
        }
        // The pen also colours text, so it changes to the rule's only once the cells are written.
        painter.setPen(sheet.thin);
    } else {
        // The fill comes before the texts, which it would otherwise cover.
        painter.fillRect(QRectF(0, top, sheet.width, sheet.rowHeight), QColor(0xee, 0xee, 0xee));
        painter.setFont(sheet.bold);
        sheet.Cell(top, 0, sheet.distance - 1, TotalLabel(line, catalogue, locale), Qt::AlignLeft);
        sheet.Cell(top, sheet.distance, sheet.distance, locale.toString(line.month.km, 'f', 2), Qt::AlignRight);
        painter.setPen(line.kind == Line::Total ? sheet.strong : sheet.thin);
    }
    painter.drawLine(QPointF(0, top + sheet.rowHeight), QPointF(sheet.width, top + sheet.rowHeight));
}

}  // namespace

namespace {

// As MakeReportRows counts its lines: the trips, a subtotal per run of one
// month, the grand total.
template <typename StartOf>
int PageCount(std::size_t trips, StartOf startOf)
{
    // One line per trip and one for the grand total; the loop adds a subtotal for each run of a
    // month. Starts in January, January and February give 3 + 1 + 2 = 6.
    std::size_t lines = trips + 1;
    std::optional<MonthTotal> last;
    for (std::size_t i = 0; i < trips; ++i) {
        const MonthTotal month = MonthOf(startOf(i));
        if (!last || !SameMonth(*last, month))
            ++lines;
        last = month;
    }
    const std::size_t perPage = static_cast<std::size_t>(RowsPerPage());
    // Rounds up: 22 lines fill one page, 23 need two.
    return std::max(1, static_cast<int>((lines + perPage - 1) / perPage));
}

}  // namespace

int ReportPageCount(const Journal& journal, const std::vector<std::size_t>& trips)
{
    // Takes the start from the first record, as ReportTrips does, so no trip has to be worked out
    // for the count.
    return PageCount(trips.size(),
                     [&](std::size_t i) { return PointTime(journal.records[journal.tripStarts[trips[i]]]); });
}

int ReportPageCount(const std::vector<TripRow>& rows, const std::vector<uint32_t>& which)
{
    // `which` holds indexes into `rows` and must be in print order, because the number of
    // subtotals depends on how the months follow each other.
    return PageCount(which.size(), [&](std::size_t i) { return rows[which[i]].start; });
}

int PaintJournalReport(QPagedPaintDevice& device, const Journal& journal, const std::vector<std::size_t>& trips,
                       const ReportHeader& header, const Catalogue& catalogue, const QLocale& locale,
                       std::stop_token stop, const ReportExtras& extras)
{
    // Has to come before the painter begins, so that the first page gets this layout and Sheet
    // reads the right size.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter));
    const auto text = [&](Msg msg) { return catalogue.Text(msg); };
    const ReportRows rows = MakeReportRows(journal, trips);
    // Without marks both the mark column and its legend at the foot are left out.
    const bool marked = !extras.marks.empty();
    const TripTexts texts{journal, locale, extras.marks};

    QPainter painter(&device);
    Sheet sheet(device, painter, marked);
    {
        // Every value that will be printed, so each column fits its widest.
        std::vector<std::vector<QString>> values(sheet.columns.size());
        std::vector<QString> labels, totals;
        for (const Line& line : rows.lines) {
            if (line.kind == Line::Trip) {
                const JournalTrip trip = journal.Trip(line.trip);
                for (std::size_t c = 0; c < sheet.columns.size(); ++c)
                    values[c].push_back(texts.Of(sheet.columns[c].field, trip, line.order));
            } else {
                labels.push_back(TotalLabel(line, catalogue, locale));
                totals.push_back(locale.toString(line.month.km, 'f', 2));
            }
            // Measuring goes through every trip and can take long, so a stop is heeded here too. 0
            // means stopped: a finished report has at least one page.
            if (stop.stop_requested()) {
                painter.end();
                return 0;
            }
        }
        sheet.MeasureColumns(device, catalogue, labels, values, totals);
    }
    const std::size_t perPage = static_cast<std::size_t>(sheet.rowsPerPage);
    // The same rounding as in PageCount, so a count shown beforehand agrees with the pages
    // printed.
    const int pages = std::max(1, static_cast<int>((rows.lines.size() + perPage - 1) / perPage));
    if (extras.progress) {
        extras.progress->SetProgressPhase(ProgressPhase::Printing);
        extras.progress->SetProgressMaximum(pages);
        extras.progress->SetProgressPosition(0);
    }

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
        // The position is the number of pages finished, so it reaches the maximum only after the
        // loop.
        if (extras.progress)
            extras.progress->SetProgressPosition(page);
        // The painter already begins on a first page; a new page here as well would leave that one
        // blank.
        if (page > 0)
            device.newPage();
        PaintPageHead(sheet, catalogue, headLines);
        const std::size_t begin = static_cast<std::size_t>(page) * perPage;
        const std::size_t end = std::min(rows.lines.size(), begin + perPage);
        // Starts again under the column titles on each page and moves in step with the line index.
        double top = sheet.bodyTop;
        for (std::size_t i = begin; i < end; ++i, top += sheet.rowHeight)
            PaintRow(sheet, rows.lines[i], top, texts, catalogue, locale);
        // Column rules, so the hand-filled columns have their boxes; a
        // total's label spans the columns before the distance, uncrossed.
        painter.setPen(sheet.thin);
        for (std::size_t c = 1; c < sheet.columns.size(); ++c)
            painter.drawLine(QPointF(sheet.columns[c].x, sheet.titleTop), QPointF(sheet.columns[c].x, sheet.bodyTop));
        // A second pass over the same lines, since the grey fill of a later row must not cover the
        // rules.
        double rowTop = sheet.bodyTop;
        for (std::size_t i = begin; i < end; ++i, rowTop += sheet.rowHeight) {
            // A total's first rule stands at the left edge of the distance. Column 0 never gets
            // one, as the table has no outer edge.
            const int firstRule = rows.lines[i].kind == Line::Trip ? 1 : std::max(1, sheet.distance);
            for (std::size_t c = static_cast<std::size_t>(firstRule); c < sheet.columns.size(); ++c)
                painter.drawLine(QPointF(sheet.columns[c].x, rowTop),
                                 QPointF(sheet.columns[c].x, rowTop + sheet.rowHeight));
        }

        PaintPageFoot(painter, QRectF(0, sheet.bodyBottom, sheet.width, kFooterMm * sheet.dotsPerMm), sheet.body,
                      text(Msg::ReportPage).arg(page + 1).arg(pages), marked ? text(Msg::ReportMarkLegend) : QString());
    }
    if (extras.progress)
        extras.progress->SetProgressPosition(pages);
    // Ends the painting before the device goes back to the caller.
    painter.end();
    return pages;
}

ReportWrite WriteJournalReportPdf(OutputFile& file, const Journal& journal, const std::vector<std::size_t>& trips,
                                  const ReportHeader& header, const Catalogue& catalogue, const QLocale& locale,
                                  std::stop_token stop, QString& error, const ReportExtras& extras)
{
    // The lambda holds the arguments by reference, so it may only be run while this call lasts.
    return WriteReportPdf(
        file, catalogue.Text(Msg::ReportTitle),
        [&](QPdfWriter& writer) {
            return PaintJournalReport(writer, journal, trips, header, catalogue, locale, stop, extras);
        },
        stop, error);
}

ReportWrite WriteJournalReportPdf(const QString& path, const Journal& journal, const std::vector<std::size_t>& trips,
                                  const ReportHeader& header, const Catalogue& catalogue, const QLocale& locale,
                                  std::stop_token stop, QString& error, const ReportExtras& extras)
{
    return WriteReportPdf(
        path, catalogue.Text(Msg::ReportTitle),
        [&](QPdfWriter& writer) {
            return PaintJournalReport(writer, journal, trips, header, catalogue, locale, stop, extras);
        },
        stop, error);
}

// Reads the log from the unit, builds the journal, picks the trips and writes the PDF. Each step
// needs the one before, and a failed or stopped one ends the run with its own outcome.
Outcome RunReport(const OperationContext& ctx, const ReportRun& run)
{
    UnitRead read;
    // An unfinished read is passed on as it is, before anything is written to the output.
    if (Outcome outcome = ReadUnit(ctx, {ExtentFor(run.limits.wholeMemory), UnitIdQuery::Ask, AfterRead::Disconnect, &run.limits.keepRead}, read); !outcome.completed())
        return outcome;
    ReportHeader header;
    // An id that was not read leaves the header's empty, which prints as a dash.
    if (read.unitId)
        header.unitId = QString::fromStdString(UnitIdText(*read.unitId));

    // The records are moved into the journal, so `read` must not be used for them afterwards.
    const Journal journal = BuildJournal(std::move(read.records), WithLimitsNow(run.limits), ctx.clock);
    header.period = run.range;
    header.made = QDateTime::currentDateTime();
    const std::vector<std::size_t> trips = ReportTrips(journal, run.range);
    // An empty selection is no error: the line is shown, and a report with a zero total is still
    // written.
    if (trips.empty())
        ctx.ui.AddLine(NoTripsText(ctx.catalogue, ctx.locale, run.range));
    QString error;
    // The output goes through run.file; run.path serves only to name it in the message.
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
