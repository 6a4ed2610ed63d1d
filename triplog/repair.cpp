#include "triplog/repair.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "core/locale_format.h"
#include "core/write_guard.h"
#include "triplog/triplog_area.h"
#include "triplog/triplog_read.h"
#include "triplog/triplog_write.h"

namespace lumvik {

namespace {

// Tolerance by which the straight line between two points may exceed the
// distance the trip meter counted (GPS jitter at the start and end).
constexpr float kStraightLineSlackMetres = 800.0f;

enum class TripState { Pending, AfterEnd, AfterSpecial };

// Writes the check lines, one function per line shape (a text and values in
// their order); each line counts as one reported finding.
class CheckReport {
public:
    CheckReport(const RepairCheckEnvironment& env, const LineSink& sink, const FindingSink& findings)
        : env_(env), sink_(sink), findings_(findings)
    {
    }

    QString Text(Msg msg) const { return env_.catalogue.Text(msg); }
    QString Index(std::size_t i) const { return FormatCount(env_.locale, static_cast<int64_t>(i)); }
    QString Km(float metres) const { return FormatKm(env_.locale, metres); }
    QString Speed(float kmh) const { return FormatSpeed(env_.locale, kmh); }
    QString Date(double dayCount) const { return FormatShortDate(env_.locale, dayCount); }

    // `line` makes the text; it is made only when there is someone to read
    // it (the journal wants the findings alone, for up to a million records).
    template <class MakeLine>
    void Line(CheckFinding finding, std::size_t record, MakeLine&& line)
    {
        ++count_;
        if (sink_)
            sink_(line());
        if (findings_)
            findings_({finding, record});
    }
    // "<text><index>"; `shown` is the index the line names when it is not
    // the record the finding is about.
    void Indexed(CheckFinding finding, Msg msg, std::size_t record, std::optional<std::size_t> shown = {})
    {
        Line(finding, record, [&] { return Text(msg) + Index(shown.value_or(record)); });
    }
    // "<text><date before> till <date after>"
    void Adjusted(CheckFinding finding, std::size_t record, Msg msg, const DateAdjustment& adj)
    {
        Line(finding, record, [&] {
            return Text(msg) + Date(adj.dateBeforeAdjustment) + Text(Msg::DateTo) + Date(adj.dateAfterAdjustment);
        });
    }
    // "Avståndet mellan start och slutpunkt (<km>km) är längre än körsträckan (<km>km), index <i>"
    void StraightLonger(std::size_t i, float straight, float travelled)
    {
        Line(CheckFinding::StraightLineTooLong, i, [&] {
            return Text(Msg::StraightDistanceBetweenStartAndEnd) + Km(straight) + Text(Msg::KmIsLongerThanDriven) +
                   Km(travelled) + Text(Msg::KmIndex) + Index(i);
        });
    }
    // "Otillåten medelhastighet (<speed>), index: <i>"
    void AverageSpeed(CheckFinding finding, std::size_t i, float speed)
    {
        Line(finding, i, [&] { return Text(Msg::InvalidAverageSpeed) + Speed(speed) + Text(Msg::CloseParenIndex) + Index(i); });
    }

    std::size_t count() const { return count_; }

private:
    const RepairCheckEnvironment& env_;
    const LineSink& sink_;
    const FindingSink& findings_;
    std::size_t count_ = 0;
};

// Commits a passing record: to the output array when there is one.
void Keep(TripRecord* output, std::size_t& kept, const TripRecord& record)
{
    if (output)
        output[kept] = record;
    ++kept;
}

}  // namespace

const char* CheckFindingName(CheckFinding finding)
{
    switch (finding) {
    case CheckFinding::OutsideTrip: return "outside a trip";
    case CheckFinding::StartTripMeterNotZero: return "start trip meter not zero";
    case CheckFinding::StartBeforePreviousEnd: return "starts before previous end";
    case CheckFinding::InvalidStartPosition: return "invalid start position";
    case CheckFinding::InvalidStartTripMeter: return "invalid start trip meter";
    case CheckFinding::InvalidStartTime: return "invalid start time";
    case CheckFinding::StartDateCorrected: return "start date corrected";
    case CheckFinding::InvalidPosition: return "invalid position";
    case CheckFinding::InvalidTripMeter: return "invalid trip meter";
    case CheckFinding::InvalidTime: return "invalid time";
    case CheckFinding::EndDateCorrected: return "end date corrected";
    case CheckFinding::EndBeforeStart: return "ends before start";
    case CheckFinding::StraightLineTooLong: return "straight line too long";
    case CheckFinding::TooShort: return "too short";
    case CheckFinding::SpeedTooLow: return "speed too low";
    case CheckFinding::SpeedTooHigh: return "speed too high";
    case CheckFinding::SecondEndPoint: return "second end point";
    case CheckFinding::SpecialMadeStart: return "special point made start";
    case CheckFinding::NoFollowingPoint: return "no end point";
    }
    return "unknown";
}

bool FindingDropsRecords(CheckFinding finding)
{
    switch (finding) {
    case CheckFinding::StartDateCorrected:
    case CheckFinding::EndDateCorrected:
    case CheckFinding::SecondEndPoint:
    case CheckFinding::SpecialMadeStart:
        return false;
    default:
        return true;
    }
}

RepairCheckResult CheckTripLog(TripRecord* records, std::size_t count, const RepairOptions& options,
                               const RepairCheckEnvironment& env, TripRecord* output,
                               const LineSink& addLine, const FindingSink& addFinding)
{
    CheckReport report(env, addLine, addFinding);
    DateAdjustment& adj = env.dateAdjustment;
    // The pass is one uninterrupted step: "now" is taken once for all records.
    const double now = env.clock ? env.clock() : SystemClock()();
    // So is the time zone: a full area has close to a million records.
    LocalZone zone;

    const float minSpeed = static_cast<float>(options.limits.minSpeedKmh);
    const float maxSpeed = static_cast<float>(options.limits.maxSpeedKmh);
    const float minDistance = static_cast<float>(options.limits.minDistanceMetres);

    std::size_t kept = 0;
    bool firstStart = true;
    double previousEndTime = 0.0;  // earlier than any record

    std::size_t j = 0;
    while (j < count) {
        // Points before the next start point belong to no trip.
        while (j < count && records[j].kind() != PointKind::Start) {
            report.Indexed(CheckFinding::OutsideTrip, Msg::SkippingUnexpectedEndPoint, j);
            ++j;
        }
        if (j >= count)
            break;

        TripRecord& start = records[j];
        const bool positionOk = IsValidPosition(start.latitude(), start.longitude());
        bool tripMeterOk = !std::isnan(start.tripMeter());
        double startTime = 0.0;
        bool dateOk = RecordTimeToLocal(adj, start, startTime, now, zone);
        if (tripMeterOk && start.tripMeter() != 0.0f) {
            tripMeterOk = false;
            report.Indexed(CheckFinding::StartTripMeterNotZero, Msg::StartTripMeterNotZero, j);
        }
        if (dateOk) {
            if (adj.dateAdjusted)
                report.Adjusted(CheckFinding::StartDateCorrected, j, Msg::AdjustedStartDateFrom, adj);
            if (firstStart) {
                firstStart = false;
            } else if (previousEndTime > startTime) {
                dateOk = false;
                report.Indexed(CheckFinding::StartBeforePreviousEnd, Msg::StartBeforePreviousEnd, j);
            }
        }
        if (!(positionOk && tripMeterOk && dateOk)) {
            if (!positionOk)
                report.Indexed(CheckFinding::InvalidStartPosition, Msg::InvalidStartPosition, j);
            if (!tripMeterOk)
                report.Indexed(CheckFinding::InvalidStartTripMeter, Msg::InvalidStartTripMeter, j);
            if (!dateOk)
                report.Indexed(CheckFinding::InvalidStartTime, Msg::InvalidStartTime, j);
            ++j;
            continue;
        }

        // The trip is open. Its start point is kept only together with the
        // first following point that passes.
        TripState state = TripState::Pending;
        const TripRecord pendingStart = start;
        float refLatitude = start.latitude();
        float refLongitude = start.longitude();
        float refTripMeter = start.tripMeter();

        std::size_t i = j + 1;
        for (; i < count && records[i].kind() != PointKind::Start; ++i) {
            TripRecord& point = records[i];
            const PointKind kind = point.kind();
            const bool pointPositionOk = IsValidPosition(point.latitude(), point.longitude());
            bool pointTripMeterOk = !std::isnan(point.tripMeter());
            double pointTime = 0.0;
            const bool pointDateOk = RecordTimeToLocal(adj, point, pointTime, now, zone);
            if (pointDateOk) {
                previousEndTime = pointTime;
                if (adj.dateAdjusted)
                    report.Adjusted(CheckFinding::EndDateCorrected, i, Msg::AdjustedEndDateFrom, adj);
            }
            if (pointTripMeterOk && point.tripMeter() < 0.0f)
                pointTripMeterOk = false;
            if (!(pointPositionOk && pointTripMeterOk && pointDateOk)) {
                if (!pointPositionOk)
                    report.Indexed(CheckFinding::InvalidPosition, Msg::InvalidEndPosition, i);
                if (!pointTripMeterOk)
                    report.Indexed(CheckFinding::InvalidTripMeter, Msg::InvalidEndTripMeter, i);
                if (!pointDateOk)
                    report.Indexed(CheckFinding::InvalidTime, Msg::InvalidEndTime, i);
                continue;
            }

            const float travelled = point.tripMeter() - refTripMeter;
            const float straight = GreatCircleDistance(refLatitude, refLongitude, point.latitude(), point.longitude());
            const float duration = static_cast<float>((pointTime - startTime) * kSecondsPerDay);
            float speed = 0.0f;
            if (travelled != 0.0f && duration != 0.0f)
                speed = static_cast<float>(static_cast<double>(travelled / duration) * 3.6);

            const bool timeOk = startTime <= pointTime;
            const bool straightOk = travelled + kStraightLineSlackMetres >= straight;
            const bool lengthOk = minDistance < travelled;
            const bool speedOk = minSpeed <= speed && speed <= maxSpeed;

            if (timeOk && straightOk && lengthOk && speedOk) {
                if (state == TripState::Pending)
                    Keep(output, kept, pendingStart);
                Keep(output, kept, point);
                if (state == TripState::AfterEnd && kind == PointKind::End)
                    report.Indexed(CheckFinding::SecondEndPoint, Msg::EndPointFollowedByEndPoint, i);
            } else {
                if (!timeOk)
                    report.Indexed(CheckFinding::EndBeforeStart, Msg::EndBeforeStart, i);
                if (!straightOk)
                    report.StraightLonger(i, straight, travelled);
                if (!lengthOk)
                    report.Indexed(CheckFinding::TooShort, Msg::TooShortDistance, i);
                if (!speedOk)
                    report.AverageSpeed(speed < minSpeed ? CheckFinding::SpeedTooLow : CheckFinding::SpeedTooHigh, i, speed);
            }

            if (kind == PointKind::Special) {
                refLatitude = point.latitude();
                refLongitude = point.longitude();
                refTripMeter = point.tripMeter();
                state = TripState::AfterSpecial;
            } else {
                state = TripState::AfterEnd;
                // A special point right after an end point begins a new trip.
                if (i + 1 < count && records[i + 1].kind() == PointKind::Special) {
                    records[i + 1].setPointType(kRepairedStartCode);
                    records[i + 1].setTripMeter(0.0f);
                    report.Indexed(CheckFinding::SpecialMadeStart, Msg::AdjustingSpecialPointToStart, i + 1, i);
                }
            }
        }
        if (state == TripState::Pending)
            report.Indexed(CheckFinding::NoFollowingPoint, Msg::NoEndPointAfterStart, j, i);
        j = i;
    }

    return {kept, report.count()};
}

RepairCheckResult RepairInMemory(TripRecord* records, std::size_t count, const RepairOptions& options,
                                 const RepairCheckEnvironment& env, TripRecord* output,
                                 const LineSink& addLine, const FindingSink& addFinding)
{
    if (options.wholeMemory)
        SortRecordsByTime(records, count);
    return CheckTripLog(records, count, options, env, output, addLine, addFinding);
}

Outcome RunRepair(const OperationContext& ctx, const RepairOptions& given)
{
    TripLogRead read;
    if (Outcome outcome = ReadTripLogFromUnit(ctx, given.wholeMemory, read); !outcome.completed())
        return outcome;
    TripLogRead* log = &read;
    // The check phase begins: the limits as they stand now.
    const RepairOptions options = WithLimitsNow(given);
    LumvikDevice& dev = ctx.device;
    const FlashArea area = log->area;
    std::vector<TripRecord> working = std::move(log->records);
    const std::size_t n = working.size();

    // What a write-back may overwrite, as read, for the backup: the checks
    // below sort and correct the records in place.
    std::vector<TripRecord> original;
    if (ctx.backups && !options.dryRun)
        original.assign(working.begin(), working.begin() + static_cast<std::ptrdiff_t>(n - 1));

    // A dry run only counts what would be kept.
    std::vector<TripRecord> output(options.dryRun ? 0 : n);
    DateAdjustment dateAdjustment;
    const RepairCheckEnvironment env{ctx.catalogue, ctx.locale, ctx.clock, dateAdjustment};
    const RepairCheckResult result =
        RepairInMemory(working.data(), n, options, env, options.dryRun ? nullptr : output.data(),
                       [&](const QString& line) { ctx.ui.AddLine(line); });
    std::vector<TripRecord>().swap(working);

    if (result.errorCount == 0) {
        ctx.Log(Msg::NoErrorsFound);
        dev.Disconnect();
        ctx.Log(Msg::Done);
        return Outcome::Done();
    }

    ctx.Log(Msg::ErrorsFound, FormatCount(ctx.locale, static_cast<int64_t>(result.errorCount)));
    if (result.kept == 0)
        return ctx.Stop(Reason::WriteRefused, Msg::NoRecordPassedChecks);
    if (result.kept > kMaxRepairWriteBackRecords)
        return ctx.StopWith(Reason::WriteRefused, ctx.Text(Msg::TooManyRecordsToKeep).arg(FormatCount(ctx.locale, static_cast<int64_t>(result.kept))));
    if (!WriteStaysInArea(area, result.kept - 1))
        return ctx.StopWith(Reason::WriteRefused, ctx.Text(Msg::WriteWouldPassAreaEnd).arg(FormatAddress(ctx.locale, area.end)));
    // A dry run ends where the write would begin: the same report up to
    // here, then what would be written.
    if (options.dryRun) {
        ctx.ui.AddLine(ctx.Text(Msg::DryRunWouldKeep).arg(FormatCount(ctx.locale, static_cast<int64_t>(result.kept))));
        dev.Disconnect();
        return Outcome::Done();
    }
    // The log goes back in the split it was read in: all kept records but
    // the last into the flash, the last as the unit's current point.
    const std::size_t inFlash = result.kept - 1;
    WriteGuard guard(ctx, "repair");
    guard.KeepEeprom(dev.eeprom());
    if (ctx.backups)
        guard.KeepRange(area.start, reinterpret_cast<const uint8_t*>(original.data()),
                        std::min(inFlash, original.size()) * TripRecord::kSize);
    std::vector<TripRecord>().swap(original);
    if (Outcome begun = guard.Begin(); !begun.completed())
        return ctx.Stop(begun);
    // Said only once something will be written.
    ctx.Log(Msg::RestoringTripLog);
    if (Outcome written = WriteBackTripLog(ctx, guard.writer(), area, output.data(), inFlash, output[inFlash],
                                           WriteOrder::FlashFirst);
        !written.completed())
        return written;
    guard.Complete();

    std::vector<TripRecord>().swap(output);
    dev.Disconnect();
    ctx.Log(Msg::Done);
    return Outcome::Done();
}

}  // namespace lumvik
