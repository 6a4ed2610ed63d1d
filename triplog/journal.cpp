#include "triplog/journal.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

#include "core/catalogue.h"
#include "triplog/record_time.h"

namespace lumvik {

namespace {

std::optional<float> Coordinate(bool valid, float value)
{
    return valid ? std::optional<float>(value) : std::nullopt;
}

// Fills the figures of a trip whose range and end point are set.
void Summarise(const std::vector<TripRecord>& records, JournalTrip& trip)
{
    const TripRecord& start = records[trip.first];
    const bool startPlaced = IsValidPosition(start.latitude(), start.longitude());
    trip.startTime = PointTime(start);
    trip.startLatitude = Coordinate(startPlaced, start.latitude());
    trip.startLongitude = Coordinate(startPlaced, start.longitude());
    if (!trip.end)
        return;

    const TripRecord& end = records[*trip.end];
    const bool endPlaced = IsValidPosition(end.latitude(), end.longitude());
    trip.endTime = PointTime(end);
    trip.endLatitude = Coordinate(endPlaced, end.latitude());
    trip.endLongitude = Coordinate(endPlaced, end.longitude());
    if (std::isfinite(end.tripMeter()))
        trip.distanceKm = double{end.tripMeter()} / 1000.0;
    if (startPlaced && endPlaced)
        trip.straightKm =
            double{GreatCircleDistance(start.latitude(), start.longitude(), end.latitude(), end.longitude())} / 1000.0;
    if (trip.startTime && trip.endTime)
        trip.durationSeconds = trip.endTime->utcSeconds - trip.startTime->utcSeconds;
    if (trip.distanceKm && trip.durationSeconds && *trip.durationSeconds > 0)
        trip.averageKmh = *trip.distanceKm / (static_cast<double>(*trip.durationSeconds) / 3600.0);
}

}  // namespace

std::optional<int64_t> PointUtcSeconds(const TripRecord& record)
{
    const std::array<uint8_t, 6> t = record.timeBytes();
    if (!IsValidRecordTime(t.data()))
        return std::nullopt;
    return std::llround((RecordTimeToUtc(t.data()) - kUnixEpochDayCount) * kSecondsPerDay);
}

std::optional<JournalTime> PointTime(const TripRecord& record)
{
    const std::optional<int64_t> utc = PointUtcSeconds(record);
    if (!utc)
        return std::nullopt;
    JournalTime time;
    time.utcSeconds = *utc;
    // Qt's local time follows the process's TZ.
    time.offsetSeconds = QDateTime::fromSecsSinceEpoch(time.utcSeconds, Qt::LocalTime).offsetFromUtc();
    return time;
}

Journal BuildJournal(std::vector<TripRecord> records, const RepairOptions& limits, const Clock& clock)
{
    Journal journal;
    if (limits.wholeMemory) {
        // The repair's order; records without a valid time sort last and
        // belong to no point in time.
        SortRecordsByTime(records.data(), records.size());
        const auto undated = std::find_if(records.begin(), records.end(), [](const TripRecord& r) {
            return !IsValidRecordTime(r.timeBytes().data());
        });
        records.erase(undated, records.end());
    }

    // The repair's checks, for their findings: the lines are not wanted.
    static const Catalogue kCatalogue(Language::English);
    DateAdjustment adjustment;
    const RepairCheckEnvironment env{kCatalogue, QLocale::c(), clock, adjustment};
    std::vector<CheckFindingAt> drops;
    CheckTripLog(records.data(), records.size(), limits, env, nullptr, {}, [&drops](const CheckFindingAt& f) {
        if (FindingDropsRecords(f.finding))
            drops.push_back(f);
    });

    // Trips as the checks walk them: a start point and every point up to the
    // next start point.
    const std::size_t n = records.size();
    for (std::size_t i = 0; i < n;) {
        if (records[i].kind() != PointKind::Start) {
            ++i;
            continue;
        }
        JournalTrip trip;
        trip.number = journal.trips.size() + 1;
        trip.first = i;
        std::size_t k = i + 1;
        for (; k < n && records[k].kind() != PointKind::Start; ++k)
            if (records[k].kind() == PointKind::End)
                trip.end = k;
        trip.count = k - i;
        Summarise(records, trip);
        journal.trips.push_back(trip);
        i = k;
    }

    for (const CheckFindingAt& f : drops) {
        auto after = std::upper_bound(journal.trips.begin(), journal.trips.end(), f.record,
                                      [](std::size_t record, const JournalTrip& t) { return record < t.first; });
        if (after == journal.trips.begin())
            continue;  // before the first start point
        JournalTrip& trip = *(after - 1);
        if (f.record < trip.first + trip.count && !trip.failure)
            trip.failure = f.finding;
    }

    journal.records = std::move(records);
    return journal;
}

}  // namespace lumvik
