// The printed journal: the text a PDF reader takes out of it (pdftotext)
// holds every trip of the period with its times, positions and km, the
// monthly subtotals and the grand total; a long journal runs over pages
// numbered "n of N"; no figure or label is cut or runs into its neighbour,
// however large the totals; marks and their legend where asked for.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <stop_token>

#include "tests/ops/ops_support.h"
#include "journal/view/journal_report.h"

namespace lumvik::ops_test {
namespace {

constexpr float kPrintLat = 59.0f;
constexpr float kPrintLon = 18.0f;

// Fonts need a GUI application; no display is used.
class Report : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 3;
        static char name[] = "report_test", option[] = "-platform", platform[] = "offscreen";
        static char* argv[] = {name, option, platform, nullptr};
        if (!QCoreApplication::instance())
            new QGuiApplication(argc, argv);
    }

    // pdftotext's text of the report, its lines laid out as on the page.
    QStringList Print(const Journal& journal, const DateRange& range, Language language, const QLocale& locale,
                      const ReportExtras& extras = {})
    {
        const QString path = dir_.filePath(QStringLiteral("journal.pdf"));
        ReportHeader header{QStringLiteral("00A1B2C3D4E5F607"), range,
                            QDateTime(QDate(2024, 6, 1), QTime(12, 0))};
        QString error;
        EXPECT_EQ(WriteJournalReportPdf(path, journal, ReportTrips(journal, range), header, Catalogue(language),
                                        locale, {}, error, extras),
                  ReportWrite::Written)
            << error.toStdString();
        QProcess boxes;
        boxes.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
        EXPECT_TRUE(boxes.waitForFinished(20000));
        words_ = QString::fromUtf8(boxes.readAllStandardOutput());
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        EXPECT_TRUE(text.waitForFinished(20000));
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {path});
        EXPECT_TRUE(info.waitForFinished(20000));
        const QString pagesLine = QString::fromUtf8(info.readAllStandardOutput())
                                      .split(QLatin1Char('\n'))
                                      .filter(QStringLiteral("Pages:"))
                                      .value(0);
        pages_ = pagesLine.section(QLatin1Char(':'), 1).trimmed().toInt();
        return QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\n'));
    }

    // The one line that holds every piece, or an empty text.
    static QString LineWith(const QStringList& lines, std::initializer_list<const char*> pieces)
    {
        for (const QString& line : lines) {
            bool all = true;
            for (const char* piece : pieces)
                all = all && line.contains(QString::fromUtf8(piece));
            if (all)
                return line;
        }
        return {};
    }

    // Words of the last report that overlap another word of their line on
    // the page (pdftotext -bbox): a figure or label run into its neighbour.
    QStringList OverlappingWords() const
    {
        struct Word {
            double xMin, yMin, xMax, yMax;
            QString text;
        };
        std::vector<Word> words;
        const QRegularExpression box(
            QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
        for (auto it = box.globalMatch(words_); it.hasNext();) {
            const auto m = it.next();
            words.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                             m.captured(4).toDouble(), m.captured(5)});
        }
        QStringList overlapping;
        for (std::size_t i = 0; i < words.size(); ++i)
            for (std::size_t j = i + 1; j < words.size(); ++j) {
                const Word& a = words[i];
                const Word& b = words[j];
                const bool sameLine = a.yMin < b.yMax && b.yMin < a.yMax;
                if (sameLine && a.xMin < b.xMax && b.xMin < a.xMax)
                    overlapping << a.text + QStringLiteral(" / ") + b.text;
            }
        return overlapping;
    }

    QTemporaryDir dir_;
    int pages_ = 0;
    QString words_;  // pdftotext -bbox of the last report
};

Time Day(int month, int day, int hour) { return {2024, month, day, hour, 0, 0}; }

std::vector<TripRecord> Trip(Time start, float metres, float eastDegrees, int seconds)
{
    return {Point(kStart, kPrintLat, kPrintLon, 0, start), Point(kEnd, kPrintLat, kPrintLon + eastDegrees, metres, start.Plus(seconds))};
}

TEST_F(Report, HoldsEveryTripOfThePeriodWithItsKmAndTheTotals)
{
    EnvGuard zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    std::vector<TripRecord> log;
    for (const auto& trip : {Trip(Day(1, 31, 7), 1000, 0.01f, 300), Trip(Day(2, 20, 8), 12340, 0.2f, 900),
                             Trip(Day(2, 21, 16), 4500, 0.07f, 600), Trip(Day(3, 4, 6), 33000, 0.5f, 1800),
                             Trip(Day(4, 2, 6), 2000, 0.03f, 300)})
        log.insert(log.end(), trip.begin(), trip.end());
    const Journal journal = BuildJournal(log, {}, FixedClock(kRigNow));
    const DateRange februaryToMarch{MakeLocalDay(2024, 2, 1), MakeLocalDay(2024, 3, 31)};

    const QStringList lines = Print(journal, februaryToMarch, Language::Swedish, QLocale(QLocale::Swedish, QLocale::Sweden));
    const QString all = lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("Körjournal"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Enhet: 00A1B2C3D4E5F607")));
    EXPECT_TRUE(all.contains(QStringLiteral("Period: 2024-02-01 – 2024-03-31")));
    EXPECT_TRUE(all.contains(QStringLiteral("Ärende")));
    EXPECT_TRUE(all.contains(QStringLiteral("Anteckning")));
    // Each trip of the period on one line: date, times (local), positions, km.
    EXPECT_FALSE(LineWith(lines, {"2024-02-20", "09:00", "09:15", "59.00000, 18.00000", "59.00000, 18.20000", "12,34"})
                     .isEmpty()) << all.toStdString();
    EXPECT_FALSE(LineWith(lines, {"2024-02-21", "17:00", "17:10", "59.00000, 18.07000", "4,50"}).isEmpty());
    EXPECT_FALSE(LineWith(lines, {"2024-03-04", "07:00", "07:30", "59.00000, 18.50000", "33,00"}).isEmpty());
    // Trips outside the period are not there.
    EXPECT_FALSE(all.contains(QStringLiteral("2024-01-31")));
    EXPECT_FALSE(all.contains(QStringLiteral("2024-04-02")));
    EXPECT_FALSE(LineWith(lines, {"Summa februari 2024", "16,84"}).isEmpty());
    EXPECT_FALSE(LineWith(lines, {"Summa mars 2024", "33,00"}).isEmpty());
    EXPECT_FALSE(LineWith(lines, {"Totalt", "49,84"}).isEmpty());
    EXPECT_TRUE(all.contains(QStringLiteral("Sida 1 av 1")));
    EXPECT_EQ(pages_, 1);
}

// Counts the pages as the report tells them.
struct PageProgress : ProgressSink {
    void SetProgressMaximum(int64_t maximum) override { this->maximum = maximum; }
    void SetProgressPosition(int64_t position) override { positions.push_back(position); }
    void SetProgressPhase(ProgressPhase phase) override { this->phase = phase; }
    int64_t maximum = -1;
    std::vector<int64_t> positions;
    ProgressPhase phase = ProgressPhase::Reading;
};

TEST_F(Report, ALongJournalRunsOverNumberedPages)
{
    EnvGuard zone("TZ", "UTC");
    std::vector<TripRecord> log;
    for (int k = 0; k < 60; ++k) {
        const auto trip = Trip(Day(5, 1 + k / 2, 6 + 8 * (k % 2)), 1000.0f + static_cast<float>(k), 0.01f, 300);
        log.insert(log.end(), trip.begin(), trip.end());
    }
    const Journal journal = BuildJournal(log, {}, FixedClock(kRigNow));
    PageProgress progress;
    const QStringList lines = Print(journal, {}, Language::English, QLocale(QLocale::English, QLocale::UnitedKingdom),
                                    {{}, &progress});
    const QString all = lines.join(QLatin1Char('\n'));
    EXPECT_EQ(pages_, 3) << all.toStdString();
    // Counted before painting, as the window asks with it; then page by page.
    EXPECT_EQ(ReportPageCount(journal, ReportTrips(journal, {})), 3);
    EXPECT_EQ(progress.phase, ProgressPhase::Printing);
    EXPECT_EQ(progress.maximum, 3);
    ASSERT_FALSE(progress.positions.empty());
    EXPECT_TRUE(std::is_sorted(progress.positions.begin(), progress.positions.end()));
    EXPECT_EQ(progress.positions.back(), 3);
    for (const char* page : {"Page 1 of 3", "Page 2 of 3", "Page 3 of 3"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(page))) << page;
    EXPECT_TRUE(all.contains(QStringLiteral("Purpose")));
    EXPECT_EQ(all.count(QStringLiteral("Driving journal")), 3);
    // 60 trips of 1.000 … 1.059 km: 61.77 km.
    EXPECT_FALSE(LineWith(lines, {"Total May 2024", "61.77"}).isEmpty()) << all.toStdString();
    EXPECT_FALSE(LineWith(lines, {"Grand total", "61.77"}).isEmpty());
    EXPECT_FALSE(LineWith(lines, {"30/05/2024", "14:00", "1.06"}).isEmpty());
}

// Trips of up to 3,460,913.15 km: every figure comes out whole, totals over
// a million included, and no label or figure runs into the next column; in
// both languages, with the marks of a repair preview and without.
TEST_F(Report, FiguresOfSevenDigitsPrintWholeAndNothingOverlaps)
{
    EnvGuard zone("TZ", "UTC");
    // Trip meters a float holds exactly (metres).
    const float metres[] = {13801440.0f, 3460913152.0f, 250000.0f, 999999936.0f};
    std::vector<TripRecord> log;
    for (int k = 0; k < 4; ++k) {
        const auto trip = Trip(Day(3 + k / 2, 5 + k, 8), metres[k], 0.5f, 36000);
        log.insert(log.end(), trip.begin(), trip.end());
    }
    const Journal journal = BuildJournal(log, {}, FixedClock(kRigNow));
    struct Case {
        Language language;
        QLocale locale;
        bool marked;
        std::vector<const char*> figures;  // the trips', the months' and the grand total
        std::vector<const char*> labels;
    };
    const Case cases[] = {
        {Language::Swedish, QLocale(QLocale::Swedish, QLocale::Sweden), true,
         {"13 801,44", "3 460 913,15", "3 474 714,59", "250,00", "999 999,94", "1 000 249,94", "4 474 964,53"},
         {"Summa mars 2024", "Summa april 2024", "Totalt"}},
        {Language::English, QLocale(QLocale::English, QLocale::UnitedKingdom), false,
         {"13,801.44", "3,460,913.15", "3,474,714.59", "250.00", "999,999.94", "1,000,249.94", "4,474,964.53"},
         {"Total March 2024", "Total April 2024", "Grand total"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        ReportExtras extras;
        if (c.marked)
            extras.marks = {TripVerdict::Kept, TripVerdict::TripDropped, TripVerdict::PointsDropped, TripVerdict::Kept};
        QString all = Print(journal, {}, c.language, c.locale, extras).join(QLatin1Char('\n'));
        all.replace(QChar(0x00A0), QLatin1Char(' ')).replace(QChar(0x202F), QLatin1Char(' '));
        for (const char* figure : c.figures)
            EXPECT_TRUE(all.contains(QString::fromUtf8(figure))) << figure << "\n" << all.toStdString();
        for (const char* label : c.labels)
            EXPECT_TRUE(all.contains(QString::fromUtf8(label))) << label;
        EXPECT_EQ(OverlappingWords(), QStringList{});
        // The mark column and its legend only with marks: × the dropped trip,
        // – the shortened one.
        EXPECT_EQ(all.contains(QStringLiteral("Rep.:")), c.marked);
        if (c.marked) {
            const QStringList lines = all.split(QLatin1Char('\n'));
            EXPECT_FALSE(LineWith(lines, {"×", "3 460 913,15"}).isEmpty()) << all.toStdString();
            EXPECT_FALSE(LineWith(lines, {"–", "250,00"}).isEmpty());
            EXPECT_FALSE(LineWith(lines, {"13 801,44"}).contains(QStringLiteral("×")));
        }
    }
}

// A PDF writer that asks the report to stop when its second page begins.
class StoppingWriter : public QPdfWriter {
public:
    StoppingWriter(QIODevice* device, std::stop_source& stop) : QPdfWriter(device), stop_(stop) {}
    bool newPage() override
    {
        if (++pagesBegun == 2)
            stop_.request_stop();
        return QPdfWriter::newPage();
    }
    int pagesBegun = 1;

private:
    std::stop_source& stop_;
};

// The window prints through the same code: a stop ends the painting at the
// next page, and the earlier file stays as it was with nothing beside it.
TEST_F(Report, AStopEndsThePaintingAtTheNextPageAndKeepsTheEarlierFile)
{
    EnvGuard zone("TZ", "UTC");
    std::vector<TripRecord> log;
    for (int k = 0; k < 200; ++k) {
        const auto trip = Trip(Day(5, 1 + k / 8, 6 + k % 8), 1000.0f, 0.01f, 300);
        log.insert(log.end(), trip.begin(), trip.end());
    }
    const Journal journal = BuildJournal(log, {}, FixedClock(kRigNow));
    const ReportHeader header{QStringLiteral("00A1B2C3D4E5F607"), {}, QDateTime(QDate(2024, 6, 1), QTime(12, 0))};
    const Catalogue catalogue(Language::English);
    const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        std::stop_source stop;
        StoppingWriter writer(&buffer, stop);
        EXPECT_EQ(PaintJournalReport(writer, journal, ReportTrips(journal, {}), header, catalogue, locale,
                                     stop.get_token()),
                  0);
        EXPECT_EQ(writer.pagesBegun, 2);  // of ten
    }
    const QString path = dir_.filePath(QStringLiteral("journal.pdf"));
    {
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("the earlier report");
    }
    std::stop_source stopped;
    stopped.request_stop();
    QString error;
    EXPECT_EQ(WriteJournalReportPdf(path, journal, ReportTrips(journal, {}), header, catalogue, locale,
                                    stopped.get_token(), error),
              ReportWrite::Stopped);
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), QByteArray("the earlier report"));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("journal.pdf")});
}

}  // namespace
}  // namespace lumvik::ops_test
