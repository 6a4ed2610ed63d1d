#include "journal/journal.h"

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

std::optional<JournalTime> PointTimeIn(const TripRecord& record, LocalZone& zone)
{
    const std::optional<int64_t> utc = PointUtcSeconds(record);
    if (!utc)
        return std::nullopt;
    return JournalTime{*utc, zone.OffsetAt(*utc)};
}

// Fills the figures of a trip whose range, end point and start time are set.
void Summarise(const std::vector<TripRecord>& records, LocalZone& zone, JournalTrip& trip)
{
    const TripRecord& start = records[trip.first];
    const bool startPlaced = IsValidPosition(start.latitude(), start.longitude());
    trip.startLatitude = Coordinate(startPlaced, start.latitude());
    trip.startLongitude = Coordinate(startPlaced, start.longitude());
    if (!trip.end)
        return;

    const TripRecord& end = records[*trip.end];
    const bool endPlaced = IsValidPosition(end.latitude(), end.longitude());
    trip.endTime = PointTimeIn(end, zone);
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

// The whole-memory search's order: the repair's heap sort by time, with the
// records that have no valid time (last after it) left out. When the dated
// records' times all differ, any sort gives the heap sort's order, and most
// often the log is in order already; only equal times need the heap sort's
// own steps.
void SortDatedRecords(std::vector<TripRecord>& records)
{
    // Each dated record's time (34 bits of seconds since 2000) above its
    // place among the dated records (kIndexBits), for one sort of integers.
    constexpr int kIndexBits = 24;
    const auto secondsSince2000 = [](const TripRecord& r) {
        const std::array<uint8_t, 6> t = r.timeBytes();
        return static_cast<uint64_t>(RecordTimeToUnixSeconds(t.data()) - 946684800);
    };
    bool ordered = true;
    bool any = false;
    uint64_t last = 0;
    std::size_t dated = 0;
    for (const TripRecord& r : records) {
        if (!IsValidRecordTime(r.timeBytes().data()))
            continue;
        const uint64_t s = secondsSince2000(r);
        if (any && s <= last)
            ordered = false;
        any = true;
        last = s;
        ++dated;
    }
    const auto drop = [](const TripRecord& r) { return !IsValidRecordTime(r.timeBytes().data()); };
    if (ordered) {
        records.erase(std::remove_if(records.begin(), records.end(), drop), records.end());
        return;
    }
    if (dated >= (std::size_t{1} << kIndexBits)) {
        SortRecordsByTime(records.data(), records.size());
        records.erase(std::find_if(records.begin(), records.end(), drop), records.end());
        return;
    }
    // Where each dated record goes; a tie sends the records back to the heap
    // sort, untouched.
    std::vector<uint64_t> order;
    order.reserve(dated);
    for (const TripRecord& r : records)
        if (!drop(r))
            order.push_back(secondsSince2000(r) << kIndexBits | order.size());
    std::sort(order.begin(), order.end());
    for (std::size_t p = 1; p < order.size(); ++p) {
        if (order[p] >> kIndexBits == order[p - 1] >> kIndexBits) {
            order = {};
            SortRecordsByTime(records.data(), records.size());
            records.erase(std::find_if(records.begin(), records.end(), drop), records.end());
            return;
        }
    }
    records.erase(std::remove_if(records.begin(), records.end(), drop), records.end());
    // records[p] = old records[source(p)], cycle by cycle; a place done is
    // marked in the top bit.
    constexpr uint64_t kDone = uint64_t{1} << 63;
    constexpr uint64_t kIndexMask = (uint64_t{1} << kIndexBits) - 1;
    for (std::size_t p = 0; p < order.size(); ++p) {
        if (order[p] & kDone)
            continue;
        const TripRecord held = records[p];
        std::size_t j = p;
        for (;;) {
            const std::size_t source = order[j] & kIndexMask;
            order[j] |= kDone;
            if (source == p) {
                records[j] = held;
                break;
            }
            records[j] = records[source];
            j = source;
        }
    }
}

}  // namespace

std::optional<int64_t> PointUtcSeconds(const TripRecord& record)
{
    const std::array<uint8_t, 6> t = record.timeBytes();
    if (!IsValidRecordTime(t.data()))
        return std::nullopt;
    return RecordTimeToUnixSeconds(t.data());
}

std::optional<JournalTime> PointTime(const TripRecord& record)
{
    const std::optional<int64_t> utc = PointUtcSeconds(record);
    if (!utc)
        return std::nullopt;
    return JournalTime{*utc, LocalOffsetAt(*utc)};
}

JournalTrip Journal::TripOutline(std::size_t k) const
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
    trip.startTime = PointTimeIn(records[trip.first], zone);
    return trip;
}

JournalTrip Journal::Trip(std::size_t k) const
{
    JournalTrip trip = TripOutline(k);
    Summarise(records, zone, trip);
    return trip;
}

Journal BuildJournal(std::vector<TripRecord> records, const RepairOptions& limits, const Clock& clock)
{
    Journal journal;  // reads the time zone
    journal.wholeMemory = limits.wholeMemory;
    if (limits.wholeMemory)
        SortDatedRecords(records);

    // The repair's checks, for their findings: the lines are not wanted.
    // Per record the first finding that drops it (kind + 1; 0: none), which
    // is enough to know each trip's first: a trip's findings are reported in
    // the order of its records, but for "no end point", reported last (on
    // the start point, which then has no other).
    static const Catalogue kCatalogue(Language::English);
    DateAdjustment adjustment;
    const RepairCheckEnvironment env{kCatalogue, QLocale::c(), clock, adjustment};
    std::vector<uint8_t> dropped(records.size(), 0);
    CheckTripLog(records.data(), records.size(), limits, env, nullptr, {}, [&](const CheckFindingAt& f) {
        if (FindingDropsRecords(f.finding) && f.record < records.size() && dropped[f.record] == 0)
            dropped[f.record] = static_cast<uint8_t>(static_cast<int>(f.finding) + 1);
    });

    // Trips as the checks walk them: a start point and every point up to the
    // next start point.
    const std::size_t tripCount = static_cast<std::size_t>(std::count_if(
        records.begin(), records.end(), [](const TripRecord& r) { return r.kind() == PointKind::Start; }));
    journal.tripStarts.reserve(tripCount);
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].kind() == PointKind::Start)
            journal.tripStarts.push_back(static_cast<uint32_t>(i));
    journal.tripFailures.resize(tripCount);
    const auto findingOf = [&](std::size_t i) { return static_cast<CheckFinding>(dropped[i] - 1); };
    for (std::size_t k = 0; k < tripCount; ++k) {
        const std::size_t start = journal.tripStarts[k];
        const std::size_t next = k + 1 < tripCount ? journal.tripStarts[k + 1] : records.size();
        std::optional<CheckFinding>& verdict = journal.tripFailures[k];
        if (dropped[start] != 0 && findingOf(start) != CheckFinding::NoFollowingPoint) {
            verdict = findingOf(start);
            continue;
        }
        for (std::size_t i = start + 1; i < next && !verdict; ++i)
            if (dropped[i] != 0)
                verdict = findingOf(i);
        if (!verdict && dropped[start] != 0)
            verdict = findingOf(start);
    }

    journal.records = std::move(records);
    return journal;
}

}  // namespace lumvik
