// The logbook report as a PDF reader takes it out (pdftotext): every trip of
// the period with its odometer, places and class, the monthly business and
// private subtotals, the closing page's figures and signature line, the marks
// and the appendix with original values and the sealed months' hashes, in
// both languages; a stop leaves no file.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <stop_token>

#include "journal/view/logbook_report.h"

namespace lumvik {
namespace {

// Writes a made-up 2024 logbook to a PDF, has pdftotext turn it back into text and looks for the
// expected words and figures there. Book supplies the data and Print does the round trip, so those
// tests need pdftotext on the path; HasLineWith then ties values to one printed row. The stop and
// progress tests call the writer directly and look only at its result, the file and the progress
// calls. This unit id joins trips, fittings, readings and the requested report, and must be the
// same in all of them.
const QString kUnit = QStringLiteral("00A1B2C3D4E5F607");

// Takes wall clock time in 2024. The offset is picked by month number alone: April to October get
// two hours, the other months one.
JournalTime Local(int month, int day, int hour, int minute = 0)
{
    // Central European winter and summer time, as the archive gives them.
    const int offset = month >= 4 && month <= 10 ? 7200 : 3600;
    // Day number times 86400 plus the clock time is local time counted in seconds; taking the
    // offset away gives UTC. 07:30 on 8 January becomes 06:30 UTC with offset 3600, and the report
    // must print 07:30 again.
    return {*MakeLocalDay(2024, month, day) * 86400 + hour * 3600 + minute * 60 - offset, offset};
}

LogbookTrip Trip(int64_t id, JournalTime start, int minutes, double km, GeoPoint from, GeoPoint to, TripClass c,
                 const char* purpose = "", const char* contact = "", const char* driver = "Eva")
{
    LogbookTrip t;
    t.id = id;
    t.unit = kUnit;
    t.start = start;
    // The length is added in UTC seconds and the start's offset is kept, so 07:30 plus 25 minutes
    // prints as 07:55.
    t.end = {start.utcSeconds + minutes * 60, start.offsetSeconds};
    t.from = from;
    t.to = to;
    t.gpsKm = km;
    t.tripClass = c;
    t.purpose = QString::fromUtf8(purpose);
    t.contact = QString::fromUtf8(contact);
    t.driver = QString::fromUtf8(driver);
    return t;
}

// The first three are centres of places in Book. kNowhere lies outside every circle there, so an
// end at it has to be printed as coordinates.
const GeoPoint kHome{59.40, 18.10}, kOffice{59.33, 18.06}, kCustomer{59.20, 17.90}, kNowhere{59.61234, 18.45678};

Logbook Book()
{
    Logbook book;
    // Only Kontoret has an address, which lets the tests look for that address as a sign that it
    // is printed.
    book.places = {{QStringLiteral("Hemma"), kHome, 150, {}, TripClass::Unset, {}},
                   {QStringLiteral("Kontoret"), kOffice, 150, QStringLiteral("Storgatan 1"), TripClass::Unset, {}},
                   {QStringLiteral("Verkstaden AB"), kCustomer, 300, {}, TripClass::Unset, {}}};
    book.fittings = {{kUnit, QStringLiteral("ABC123"), VehicleKind::CompanyPetrol, *MakeLocalDay(2024, 1, 1)}};
    // The three trips between these readings add up to 20 + 30 + 50 = 100 km, the same as the
    // readings' difference, so odometer figures in the tests are plain sums. Changing a distance
    // or a reading shifts the expected rows.
    book.readings = {{kUnit, Local(1, 1, 12), 42000}, {kUnit, Local(3, 31, 12), 42100}};
    book.trips = {
        Trip(11, Local(1, 8, 7, 30), 25, 20, kHome, kOffice, TripClass::Business, "Säljmöte", "Kund AB"),
        Trip(12, Local(2, 14, 9), 40, 30, kOffice, kCustomer, TripClass::Business, "Service", "Verkstaden AB"),
        Trip(13, Local(2, 17, 18), 60, 50, kCustomer, kNowhere, TripClass::Private),
        Trip(14, Local(4, 2, 8), 20, 10, kNowhere, kHome, TripClass::Unset, "", "", "Olle"),
    };
    // Positions, not ids: trips[2] is trip 13 and trips[1] below is trip 12. Inserting a trip
    // earlier in the list would move the marks to other rows.
    book.trips[2].repairWouldDrop = true;
    book.trips[1].changedAfterSeal = {{QStringLiteral("purpose"), QStringLiteral("Leverans"), QStringLiteral("Service"),
                                       Local(3, 5, 10).utcSeconds}};
    // February sealed for this unit, March for every unit (a seal without a unit).
    book.seals = {{kUnit, 2024, 2, QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08")},
                  {QString(), 2024, 3, QStringLiteral("60303ae22b998861bce3b28f33eec1be758a213c86c93c076dbe9f558c11c752")}};
    // A trip of the year before and another unit's trip are not in the report.
    book.trips.push_back(Trip(1, {*MakeLocalDay(2023, 12, 30) * 86400 + 36000, 3600}, 30, 77, kHome, kOffice,
                              TripClass::Business, "Förra året"));
    // Same year and same places as the wanted trips, so nothing but the unit can keep it out of
    // the report.
    LogbookTrip other = Trip(99, Local(5, 5, 10), 30, 5, kHome, kOffice, TripClass::Business, "Annan enhet");
    other.unit = QStringLiteral("FFFF000011112222");
    book.trips.push_back(other);
    return book;
}

// Each test gets a fresh fixture and with it an empty folder of its own, while the application
// object is shared by the whole process.
class LogbookReport : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so
        // these must be static; locals would dangle once the setup returns. The offscreen platform
        // lets the test run without a display.
        static int argc = 3;
        static char name[] = "logbook_report_test", option[] = "-platform", platform[] = "offscreen";
        static char* argv[] = {name, option, platform, nullptr};
        // Qt allows one application object per process, so an existing one is used as it is.
        if (!QCoreApplication::instance())
            new QGuiApplication(argc, argv);
    }

    // Returns the report's text. The checks in here don't end the test: if writing or converting
    // fails, the text is likely empty and the caller's searches fail as well. The print time is
    // fixed at 5 January 2025, 09:00.
    QString Print(const Logbook& book, Language language, const QLocale& locale)
    {
        const QString path = dir_.filePath(QStringLiteral("logbook.pdf"));
        QString error;
        EXPECT_EQ(WriteLogbookReportPdf(path, book, {kUnit, YearRange(2024), QDateTime(QDate(2025, 1, 5), QTime(9, 0))},
                                        Catalogue(language), locale, {}, error),
                  ReportWrite::Written)
            << error.toStdString();
        QProcess text;
        // With -layout pdftotext keeps the columns of a table row on one text line, which
        // HasLineWith depends on; the last dash sends the text to standard output instead of a
        // file.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        // False when the program can't be started as well as when it takes over 20 seconds.
        EXPECT_TRUE(text.waitForFinished(20000));
        return QString::fromUtf8(text.readAllStandardOutput());
    }

    // All pieces must stand on the same line, in any order. They are matched as substrings, so a
    // short piece can also match inside a longer number.
    static bool HasLineWith(const QString& all, std::initializer_list<const char*> pieces)
    {
        for (const QString& line : all.split(QLatin1Char('\n'))) {
            bool every = true;
            for (const char* piece : pieces)
                every = every && line.contains(QString::fromUtf8(piece));
            if (every)
                return true;
        }
        return false;
    }

    QTemporaryDir dir_;
};

TEST_F(LogbookReport, EveryTripWithOdometerPlacesAndClassThenTheFiguresAndTheAppendix)
{
    const QString sv = Print(Book(), Language::Swedish, QLocale(QLocale::Swedish, QLocale::Sweden));
    const std::string dump = sv.toStdString();
    for (const char* piece : {"Registreringsnummer: ABC123", "Enhet: 00A1B2C3D4E5F607", "Period: 2024-01-01 – 2024-12-31",
                              "Förare: Eva, Olle", "Mätare", "Företag/kontakt"})
        EXPECT_TRUE(sv.contains(QString::fromUtf8(piece))) << piece << "\n" << dump;
    // 100 GPS km from 42000 to 42100: the odometer runs with the GPS.
    EXPECT_TRUE(HasLineWith(sv, {"2024-01-08", "07:30", "07:55", "42000", "42020", "Hemma", "Kontoret", "20,0", "Tjänst",
                                 "Säljmöte", "Kund AB", "Eva"}))
        << dump;
    EXPECT_TRUE(HasLineWith(sv, {"2024-02-14", "09:00", "09:40", "42020", "42050", "Verkstaden AB", "30,0", "Service"}))
        << dump;
    // The end outside every place shows up as its latitude, and the odometer goes on from 42050 by
    // the trip's 50 km.
    EXPECT_TRUE(HasLineWith(sv, {"2024-02-17", "42050", "42100", "59.61234", "50,0", "Privat"})) << dump;
    // After the last reading there is nothing to scale to, so the trip's 10 GPS km are added as
    // they are: 42100 to 42110.
    EXPECT_TRUE(HasLineWith(sv, {"2024-04-02", "08:00", "08:20", "42100", "42110", "Hemma", "10,0", "Olle"})) << dump;
    EXPECT_TRUE(sv.contains(QStringLiteral("Storgatan 1"))) << dump;
    EXPECT_FALSE(sv.contains(QStringLiteral("Förra året")));
    EXPECT_FALSE(sv.contains(QStringLiteral("Annan enhet")));
    // Marks on the dropped trip and on the one changed after the seal.
    EXPECT_TRUE(HasLineWith(sv, {"†", "2024-02-17"})) << dump;
    EXPECT_TRUE(HasLineWith(sv, {"‡", "2024-02-14"})) << dump;

    EXPECT_TRUE(HasLineWith(sv, {"Summa januari 2024", "tjänst 20,0 km", "privat 0,0 km"})) << dump;
    EXPECT_TRUE(HasLineWith(sv, {"Summa februari 2024", "tjänst 30,0 km", "privat 50,0 km"})) << dump;
    // April's only trip has no class, so its 10 km count in neither subtotal, yet the month still
    // gets its line.
    EXPECT_TRUE(HasLineWith(sv, {"Summa april 2024", "tjänst 0,0 km", "privat 0,0 km"})) << dump;

    // The closing page: the figures, what they mean, the marks, the signature.
    for (const char* piece : {"Periodens siffror", "Mätarställning vid periodens början: 42000 km",
                              "Mätarställning vid periodens slut: 42110 km", "Tjänstekörning: 50,0 km på 2 resor",
                              "Privat körning: 50,0 km på 1 resor, 1 tillfällen", "1 av 10 tillfällen, 50,0 av 1000 km",
                              "ingen bilförmån", "förmånsbil, bensin: 50,0 km × 12,00 kr/mil = 60,00 kr",
                              "Resor utan klass (tjänst eller privat): 1", "† en reparation", "‡ ändrad efter",
                              "Underskrift:", "Datum:"})
        EXPECT_TRUE(sv.contains(QString::fromUtf8(piece))) << piece << "\n" << dump;
    // The appendix: the change with its original value, the sealed month's hash.
    EXPECT_TRUE(HasLineWith(sv, {"Resa 12", "2024-02-14 09:00", "Ärende", "\"Leverans\"", "\"Service\""})) << dump;
    EXPECT_TRUE(HasLineWith(sv, {"2024-02", "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"})) << dump;
    // March's seal names no unit and must still be listed in this unit's report.
    EXPECT_TRUE(HasLineWith(sv, {"2024-03", "60303ae22b998861bce3b28f33eec1be758a213c86c93c076dbe9f558c11c752"})) << dump;
    EXPECT_FALSE(sv.contains(QStringLiteral("Ingen månad förseglad"))) << dump;
}

TEST_F(LogbookReport, EnglishWordsWithTheSameFigures)
{
    const QString en = Print(Book(), Language::English, QLocale(QLocale::English, QLocale::UnitedKingdom));
    const std::string dump = en.toStdString();
    EXPECT_TRUE(HasLineWith(en, {"2024-02-14", "42020", "42050", "Verkstaden AB", "30.0", "Business"})) << dump;
    EXPECT_TRUE(HasLineWith(en, {"2024-02-17", "42050", "42100", "50.0", "Private"})) << dump;
    // The allowance is paid per mil of 10 km: 50 km are 5 mil, and 5 × 12 kr give 60 kr. The
    // changed values keep their Swedish text, since they are the user's own words and only the
    // labels are translated.
    for (const char* piece : {"Registration: ABC123", "Odometer", "Total February 2024: business 30.0 km, private 50.0 km",
                              "The period's figures", "Odometer at the end of the period: 42110 km",
                              "company car, petrol: 50.0 km × 12.00 kr per mil = 60.00 kr", "Signature:",
                              "Appendix: changes after sealing", "originally \"Leverans\", now \"Service\"", "Sealed months"})
        EXPECT_TRUE(en.contains(QString::fromUtf8(piece))) << piece << "\n" << dump;
}

// A stop before the first page, or between pages (asked for while the
// progress reports the first page done), leaves no file; the progress
// counts the pages up from 0 until the stop.
TEST_F(LogbookReport, AStopLeavesNoFile)
{
    // 0 stops before the writer is called; 1 stops from inside the progress call that reports one
    // page done.
    for (const int stopAt : {0, 1}) {
        const QString path = dir_.filePath(QStringLiteral("stopped-%1.pdf").arg(stopAt));
        std::stop_source stop;
        if (stopAt == 0)
            stop.request_stop();
        std::vector<std::pair<int, int>> seen;
        QString error;
        EXPECT_EQ(WriteLogbookReportPdf(path, Book(), {kUnit, YearRange(2024), QDateTime::currentDateTime()},
                                        Catalogue(Language::Swedish), QLocale(QLocale::Swedish), stop.get_token(), error,
                                        [&](int done, int pages) {
                                            // Recorded before the stop is asked for, so the call
                                            // that triggers it is counted. In the 0 round the stop
                                            // is already requested and the second request changes
                                            // nothing.
                                            seen.emplace_back(done, pages);
                                            if (done == stopAt)
                                                stop.request_stop();
                                        }),
                  ReportWrite::Stopped)
            << stopAt;
        EXPECT_FALSE(QFile::exists(path)) << stopAt;
        // Progress is reported from 0 up to stopAt and not after it: one call for 0, two for 1.
        // Even a stop requested beforehand gets the first call.
        ASSERT_EQ(seen.size(), static_cast<std::size_t>(stopAt + 1)) << stopAt;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].first, static_cast<int>(i));
            EXPECT_GT(seen[i].second, stopAt);  // the report has more pages than were painted
        }
    }
}

// Whole, the progress ends with every page done.
TEST_F(LogbookReport, ProgressEndsWithEveryPage)
{
    std::vector<std::pair<int, int>> seen;
    QString error;
    // The empty stop token can never be triggered, so this run has to reach the end.
    ASSERT_EQ(WriteLogbookReportPdf(dir_.filePath(QStringLiteral("whole.pdf")), Book(),
                                    {kUnit, YearRange(2024), QDateTime::currentDateTime()}, Catalogue(Language::Swedish),
                                    QLocale(QLocale::Swedish), {}, error,
                                    [&](int done, int pages) { seen.emplace_back(done, pages); }),
              ReportWrite::Written)
        << error.toStdString();
    ASSERT_GE(seen.size(), 3u);  // at least two pages and the end
    const int pages = seen.back().second;
    EXPECT_EQ(seen.back().first, pages);
    // One call before the first page and one after each page: a report of two pages gives 0, 1 and
    // 2, three calls.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(pages + 1));
}

}  // namespace
}  // namespace lumvik
