// The trip table: its rows are the journal's trips with the journal's
// figures, its verdicts are what the repair's own checks keep and drop, and
// its filter and sort pick and order trips by their values.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>

#include "tests/ops/ops_support.h"
#include "triplog/repair.h"
#include "journal/repair_preview.h"
#include "journal/view/trip_table_model.h"

namespace lumvik::ops_test {
namespace {

// Sets the decimal comma in the expected cells, such as "5,00".
const QLocale kSwedish(QLocale::Swedish, QLocale::Sweden);
constexpr float kLat = 59.0f;
constexpr float kLon = 18.0f;
const Time kDay{2024, 3, 5, 0, 0, 0};
// Hours may pass 23: At(24 + 7) is 07:00 on 6 March, which is how trip 4 gets its later date.
Time At(int hour, int minute = 0, int second = 0) { return kDay.Plus(hour * 3600 + minute * 60 + second); }

// Trip 1 passes (a special point on the way); trip 2 is too short, so its
// start goes with it; trip 3's special point is too short, which leaves its
// end point without its start; trip 4, a day later, passes.
std::vector<TripRecord> KnownLog()
{
    // The order matters, as the tests name records by index: trip 1 is 0 to 2, trip 2 is 3 and 4,
    // trip 3 is 5 to 7 and trip 4 is 8 and 9. Distances are metres since the trip's start, not
    // since the previous point, so trip 1 comes to 5,00 km and not 7,00.
    return {
        Point(kStart, kLat, kLon, 0, At(8)),
        Point(kSpecial, kLat + 0.01f, kLon, 2000, At(8, 5)),
        Point(kEnd, kLat + 0.02f, kLon, 5000, At(8, 10)),
        Point(kStart, kLat, kLon, 0, At(9)),
        Point(kEnd, kLat + 0.0003f, kLon, 50, At(9, 0, 20)),
        Point(kStart, kLat, kLon, 0, At(10)),
        Point(kSpecial, kLat + 0.0001f, kLon, 20, At(10, 0, 10)),
        Point(kEnd, kLat + 0.03f, kLon, 6000, At(10, 10)),
        Point(kStart, kLat, kLon, 0, At(24 + 7)),
        Point(kEnd, kLat, kLon + 0.05f, 9000, At(24 + 7, 15)),
    };
}

// The two belong together: the preview's record indexes count in this journal's records.
struct Known {
    Journal journal;
    RepairPreview preview;
};

// Both halves must come from the same log, limits and clock, or the verdicts would speak of other
// records than the rows show. The journal is built first because the preview takes it as input.
Known Read(const Catalogue& catalogue)
{
    const RepairOptions limits;
    Journal journal = BuildJournal(KnownLog(), limits, FixedClock(kRigNow));
    RepairPreview preview = PreviewRepair(journal, KnownLog(), limits, catalogue, kSwedish, FixedClock(kRigNow));
    return {std::move(journal), std::move(preview)};
}

// Runs the repair and the preview on equal copies of the log and compares them first, so that the
// verdicts expected of the table further down rest on what the repair really keeps.
TEST(TripTable, RowsCarryTheJournalsFiguresAndTheRepairsVerdicts)
{
    // In early March this zone is one hour ahead of UTC, so a start at At(8) is expected in the
    // table as 09:00:00.
    EnvGuard zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    const Catalogue catalogue(Language::Swedish);
    const Known known = Read(catalogue);

    // What the repair itself keeps and says, on the same records.
    std::vector<TripRecord> records = KnownLog();
    // Sized for a repair that keeps everything, since the number kept is known only afterwards;
    // the unused tail is cut off before the comparison.
    std::vector<TripRecord> output(records.size());
    DateAdjustment adjustment;
    QStringList lines;
    const RepairCheckResult repair =
        RepairInMemory(records.data(), records.size(), {}, {catalogue, kSwedish, FixedClock(kRigNow), adjustment},
                       output.data(), [&](const QString& line) { lines.push_back(line); });
    ASSERT_EQ(repair.kept, 6u);  // trip 1 whole, trip 3's end point, trip 4 whole
    EXPECT_EQ(known.preview.kept, repair.kept);
    EXPECT_EQ(known.preview.errorCount, repair.errorCount);
    std::vector<TripRecord> keptByPreview;
    // Collects the kept records in journal order, so the comparison shows which records are kept
    // and not just how many.
    for (std::size_t i = 0; i < known.journal.records.size(); ++i)
        if (known.preview.Kept(i))
            keptByPreview.push_back(known.journal.records[i]);
    output.resize(repair.kept);
    EXPECT_TRUE(RecordsEqual(output, keptByPreview));
    // Each dropped record carries the repair's own line about it.
    ASSERT_TRUE(known.preview.LineFor(4));
    // Record 4 is trip 2's end point, at 50 m. Record 2 is kept and so has no line.
    EXPECT_TRUE(lines.contains(*known.preview.LineFor(4)));
    EXPECT_EQ(*known.preview.LineFor(4), QStringLiteral("Allt för kort körsträcka, index 4"));
    EXPECT_FALSE(known.preview.LineFor(2));

    TripTableModel model(catalogue, kSwedish);
    // The model gets copies of its own, so the rows can still be checked against known below.
    model.SetJournal(std::make_shared<Journal>(known.journal), std::make_shared<RepairPreview>(known.preview));
    ASSERT_EQ(model.rowCount(), 4);
    const auto cell = [&](int row, int column) { return model.index(row, column).data().toString(); };
    struct Expected {
        const char* date;
        const char* start;
        const char* end;
        const char* duration;
        const char* km;
        const char* average;
        const char* points;
        const char* check;
        TripVerdict verdict;
    };
    // The averages follow from distance and time: 5 km in 10 minutes is 30,0 km/h, and 50 m in 20
    // seconds is 9,0. Trip 3 still shows all 3 points and 6,00 km although only its end point
    // survives, because the figures are the journal's and only the verdict is the repair's.
    const Expected expected[] = {
        {"2024-03-05", "09:00:00", "09:10:00", "0:10:00", "5,00", "30,0", "3", "Behålls", TripVerdict::Kept},
        {"2024-03-05", "10:00:00", "10:00:20", "0:00:20", "0,05", "9,0", "2", "Resan tas bort: för kort körsträcka", TripVerdict::TripDropped},
        {"2024-03-05", "11:00:00", "11:10:00", "0:10:00", "6,00", "36,0", "3", "Resan tas bort: för kort körsträcka", TripVerdict::TripDropped},
        {"2024-03-06", "08:00:00", "08:15:00", "0:15:00", "9,00", "36,0", "2", "Behålls", TripVerdict::Kept},
    };
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        const Expected& e = expected[row];
        const JournalTrip trip = known.journal.Trip(static_cast<std::size_t>(row));
        EXPECT_EQ(cell(row, TripTableModel::Number), QString::number(trip.number));
        EXPECT_EQ(cell(row, TripTableModel::Date), QString::fromUtf8(e.date));
        EXPECT_EQ(cell(row, TripTableModel::Start), QString::fromUtf8(e.start));
        EXPECT_EQ(cell(row, TripTableModel::End), QString::fromUtf8(e.end));
        EXPECT_EQ(cell(row, TripTableModel::Duration), QString::fromUtf8(e.duration));
        EXPECT_EQ(cell(row, TripTableModel::Distance), QString::fromUtf8(e.km));
        EXPECT_EQ(cell(row, TripTableModel::Average), QString::fromUtf8(e.average));
        EXPECT_EQ(cell(row, TripTableModel::Points), QString::fromUtf8(e.points));
        // The expected text is made from the journal's own value, so this checks the column and
        // its two decimals, not how the straight distance is worked out. Each of the four trips
        // must have a value here.
        EXPECT_EQ(cell(row, TripTableModel::Straight),
                  kSwedish.toString(*trip.straightKm, 'f', 2));
        EXPECT_EQ(model.RowAt(row).finding, trip.failure);
        EXPECT_EQ(model.RowAt(row).verdict, e.verdict);
        EXPECT_EQ(cell(row, TripTableModel::Check), QString::fromUtf8(e.check));
    }
    // Only the preview marks the rows a repair would change.
    EXPECT_FALSE(model.index(1, 0).data(Qt::BackgroundRole).isValid());
    // Switched on with the journal already in place: row 1, a dropped trip, gains a background
    // without a new SetJournal, while row 0, a kept one, stays plain.
    model.SetMarks(PreviewMarks::Shown);
    EXPECT_TRUE(model.index(1, 0).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(model.index(0, 0).data(Qt::BackgroundRole).isValid());
}

TEST(TripTable, AVerdictIsWhatTheRepairKeepsOfTheTrip)
{
    EnvGuard zone("TZ", "UTC");
    const Catalogue catalogue(Language::English);
    // A trip whose special point fails but whose end point passes keeps its
    // end point and loses its start: the trip is gone. One whose second end
    // point fails keeps the rest.
    const std::vector<TripRecord> log{
        Point(kStart, kLat, kLon, 0, At(8)), Point(kSpecial, kLat, kLon, 20, At(8, 0, 10)),
        Point(kEnd, kLat + 0.03f, kLon, 6000, At(8, 10)), Point(kStart, kLat, kLon, 0, At(9)),
        Point(kEnd, kLat + 0.03f, kLon, 6000, At(9, 10)), Point(kEnd, kLat + 0.03f, kLon, 6000, At(8, 59))};
    Journal journal = BuildJournal(log, {}, FixedClock(kRigNow));
    const RepairPreview checks = PreviewRepair(journal, log, {}, catalogue, kSwedish, FixedClock(kRigNow));
    // Record 2 from the first trip, records 3 and 4 from the second.
    EXPECT_EQ(checks.kept, 3u);
    // The first trip keeps one record and the second two, yet what parts them is the start:
    // without it the verdict is TripDropped, with it PointsDropped.
    EXPECT_EQ(VerdictOf(journal, 0, checks), TripVerdict::TripDropped);
    EXPECT_EQ(VerdictOf(journal, 1, checks), TripVerdict::PointsDropped);
    // The reason comes from the trip's finding: its last end point, at 08:59, lies before the
    // start at 09:00.
    EXPECT_EQ(VerdictText(catalogue, TripVerdict::PointsDropped, journal.tripFailures[1]),
              QStringLiteral("Points dropped: ends before start"));
}

TEST(TripTable, FilterPicksByStartDateAndFindingsAndSortKeepsTheFilter)
{
    EnvGuard zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    const Catalogue catalogue(Language::English);
    const Known known = Read(catalogue);
    TripTableModel model(catalogue, kSwedish);
    model.SetJournal(std::make_shared<Journal>(known.journal), std::make_shared<RepairPreview>(known.preview));

    // Reads the trip numbers in row order, so one comparison covers both which trips are shown and
    // how they are sorted.
    const auto trips = [&]() {
        std::vector<int> numbers;
        for (int row = 0; row < model.rowCount(); ++row)
            numbers.push_back(model.index(row, TripTableModel::Number).data().toInt());
        return numbers;
    };
    // Trip 4's local start date, 08:00 on 6 March in this zone. The cases around it show that both
    // ends of a range are inclusive and that a missing end leaves the range open.
    const LocalDay march6 = *MakeLocalDay(2024, 3, 6);
    struct Case {
        TripFilter filter;
        std::vector<int> trips;
    } const cases[] = {
        {{}, {1, 2, 3, 4}},
        {{DateRange{march6, std::nullopt}, FindingsFilter::AllTrips}, {4}},
        {{DateRange{std::nullopt, march6 - 1}, FindingsFilter::AllTrips}, {1, 2, 3}},
        {{DateRange{march6 + 1, std::nullopt}, FindingsFilter::AllTrips}, {}},
        {{DateRange{}, FindingsFilter::OnlyWithFindings}, {2, 3}},
    };
    for (const Case& c : cases) {
        // Each filter replaces the one before: the findings case still gives trips 2 and 3 right
        // after a case that left no rows.
        model.SetFilter(c.filter);
        EXPECT_EQ(trips(), c.trips);
    }

    // Clears the findings filter left by the last case, so that the sort has all four trips to
    // order.
    model.SetFilter({});
    model.sort(TripTableModel::Distance, Qt::DescendingOrder);
    // By 9,00, 6,00, 5,00 and 0,05 km.
    EXPECT_EQ(trips(), (std::vector<int>{4, 3, 1, 2}));
    // The sort is not asked for again: trip 3 with 6,00 km must still come before trip 2 with
    // 0,05.
    model.SetFilter({DateRange{}, FindingsFilter::OnlyWithFindings});
    EXPECT_EQ(trips(), (std::vector<int>{3, 2}));
    // The other way round, a new sort must not bring back trips 1 and 4, which the filter hides.
    model.sort(TripTableModel::Number, Qt::AscendingOrder);
    EXPECT_EQ(trips(), (std::vector<int>{2, 3}));
}

}  // namespace
}  // namespace lumvik::ops_test
