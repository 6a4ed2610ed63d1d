#include "triplog/journal.h"

#include <algorithm>
#include <cmath>
#include <ctime>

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
    // localtime_r, unlike localtime, does not look at the zone file again on
    // every call: a journal converts two times per trip.
    const std::time_t t = static_cast<std::time_t>(time.utcSeconds);
    std::tm parts{};
    if (localtime_r(&t, &parts))
        time.offsetSeconds = static_cast<int>(parts.tm_gmtoff);
    return time;
}

JournalTrip Journal::Trip(std::size_t k) const
{
    JournalTrip trip;
    trip.number = k + 1;
    trip.first = tripStarts[k];
    const std::size_t next = k + 1 < tripStarts.size() ? tripStarts[k + 1] : records.size();
    trip.count = next - trip.first;
    for (std::size_t i = trip.first + 1; i < next; ++i)
        if (records[i].kind() == PointKind::End)
            trip.end = i;
    trip.failure = tripFailures[k];
    Summarise(records, trip);
    return trip;
}

Journal BuildJournal(std::vector<TripRecord> records, const RepairOptions& limits, const Clock& clock)
{
    tzset();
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
    // Per record, the first finding that drops it and when it was reported:
    // a full area has close to a million records, so no list of findings.
    constexpr uint32_t kNotDropped = UINT32_MAX;
    std::vector<uint32_t> dropOrder(records.size(), kNotDropped);
    std::vector<CheckFinding> dropFinding(records.size());
    uint32_t reported = 0;
    CheckTripLog(records.data(), records.size(), limits, env, nullptr, {}, [&](const CheckFindingAt& f) {
        if (FindingDropsRecords(f.finding) && f.record < records.size() && dropOrder[f.record] == kNotDropped) {
            dropOrder[f.record] = reported;
            dropFinding[f.record] = f.finding;
        }
        ++reported;
    });

    // Trips as the checks walk them: a start point and every point up to the
    // next start point. A trip's verdict is the first finding reported that
    // drops one of its records.
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].kind() == PointKind::Start)
            journal.tripStarts.push_back(static_cast<uint32_t>(i));
    journal.tripFailures.resize(journal.tripStarts.size());
    for (std::size_t k = 0; k < journal.tripStarts.size(); ++k) {
        const std::size_t next = k + 1 < journal.tripStarts.size() ? journal.tripStarts[k + 1] : records.size();
        uint32_t first = kNotDropped;
        for (std::size_t i = journal.tripStarts[k]; i < next; ++i) {
            if (dropOrder[i] < first) {
                first = dropOrder[i];
                journal.tripFailures[k] = dropFinding[i];
            }
        }
    }

    journal.records = std::move(records);
    return journal;
}

}  // namespace lumvik
