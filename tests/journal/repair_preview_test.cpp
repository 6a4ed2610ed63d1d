// The repair preview counts as the repair does: the same records kept and
// the same number of findings ("Antal fel funna") as the repair's in-memory
// phase on the records as read, also where the checks change records (a
// corrected date, a special point made a start point) and where a
// whole-memory read holds slots without a date.

#include <gtest/gtest.h>

#include "journal/repair_preview.h"
#include "tests/ops/ops_support.h"
#include "triplog/repair.h"

namespace lumvik::ops_test::preview_test {
namespace {

constexpr float kLat = 59.0f;
constexpr float kLon = 18.0f;
const Time kMorning{2024, 3, 5, 8, 0, 0};
Time Later(int minutes) { return kMorning.Plus(minutes * 60); }
Time AheadByRollover(Time t) { return t.Plus(kRolloverDays * 86400); }

// A log with every kind of line: a trip dated a week-counter rollover ahead
// (two notices), a special point after an end point (a notice), a trip too
// short, and a point before any start.
std::vector<TripRecord> LogWithNotices()
{
    return {
        Point(kEnd, kLat, kLon, 100, Later(0)),
        Point(kStart, kLat, kLon, 0, AheadByRollover(Later(10))),
        Point(kEnd, kLat + 0.02f, kLon, 3000, AheadByRollover(Later(20))),
        Point(kStart, kLat, kLon, 0, Later(30)),
        Point(kEnd, kLat + 0.03f, kLon, 4000, Later(40)),
        Point(kSpecial, kLat + 0.04f, kLon, 5000, Later(45)),
        Point(kEnd, kLat + 0.08f, kLon, 9000, Later(55)),
        Point(kStart, kLat, kLon, 0, Later(60)),
        Point(kEnd, kLat, kLon, 20, Later(61)),
    };
}

struct RepairCount {
    RepairCheckResult result;
    std::vector<TripRecord> kept;
};

RepairCount Repair(std::vector<TripRecord> records, const RepairOptions& options, const Catalogue& catalogue)
{
    std::vector<TripRecord> output(records.size());
    DateAdjustment adjustment;
    const RepairCheckResult result = RepairInMemory(
        records.data(), records.size(), options, {catalogue, QLocale::c(), FixedClock(kRigNow), adjustment},
        output.data(), [](const QString&) {});
    output.resize(result.kept);
    return {result, output};
}

TEST(RepairPreviewCount, IsTheRepairsOnTheRecordsAsRead)
{
    EnvGuard zone("TZ", "UTC");
    const Catalogue catalogue(Language::Swedish);
    // The whole-memory search reads slots that were never written too: no
    // date, so the journal leaves them out, but the repair reports them.
    std::vector<TripRecord> wholeArea = LogWithNotices();
    std::swap(wholeArea[3], wholeArea[7]);
    wholeArea.insert(wholeArea.begin() + 4, Erased());
    for (int i = 0; i < 5; ++i)
        wholeArea.push_back(Erased());

    struct Case {
        const char* name;
        std::vector<TripRecord> read;
        bool wholeMemory;
        RepairLimits limits;
    };
    const Case cases[] = {
        {"stored log", LogWithNotices(), false, {}},
        {"stored log, other limits", LogWithNotices(), false, {0, 10, 200}},
        {"whole memory", wholeArea, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RepairOptions options;
        options.limits = c.limits;
        options.wholeMemory = c.wholeMemory;
        const RepairCount repair = Repair(c.read, options, catalogue);
        ASSERT_GT(repair.result.errorCount, 0u);

        const Journal journal = BuildJournal(c.read, options, FixedClock(kRigNow));
        // Another whole-memory choice in the options is not the journal's.
        RepairOptions asked = options;
        asked.wholeMemory = !c.wholeMemory;
        const RepairPreview preview = PreviewRepair(journal, c.read, asked, catalogue, QLocale::c(), FixedClock(kRigNow));
        EXPECT_EQ(preview.errorCount, repair.result.errorCount);
        EXPECT_EQ(preview.kept, repair.result.kept);
        EXPECT_EQ(preview.records, c.read.size());
        EXPECT_EQ(preview.DroppedCount(), c.read.size() - repair.result.kept);

        // The records marked kept in the journal are those the repair writes.
        std::vector<TripRecord> marked;
        for (std::size_t i = 0; i < journal.records.size(); ++i)
            if (preview.Kept(i))
                marked.push_back(journal.records[i]);
        EXPECT_TRUE(RecordsEqual(repair.kept, marked));
    }
}

}  // namespace
}  // namespace lumvik::ops_test::preview_test
