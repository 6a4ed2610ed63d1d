#include "triplog/repair.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "core/locale_format.h"
#include "core/write_guard.h"
#include "triplog/triplog_area.h"
#include "triplog/unit_read.h"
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

namespace {

// One pass of the checks over a log: the state that runs from trip to trip
// (the records kept, whether a start has been seen, when the last point
// was), and the checks of a start point and of the points of its trip.
class TripLogCheck {
public:
    TripLogCheck(TripRecord* records, std::size_t count, const RepairOptions& options,
                 const RepairCheckEnvironment& env, TripRecord* output, const LineSink& addLine,
                 const FindingSink& addFinding)
        : records_(records), count_(count), output_(output), report_(env, addLine, addFinding),
          adj_(env.dateAdjustment),
          // The pass is one uninterrupted step: "now" is taken once for all records.
          now_(env.clock ? env.clock() : SystemClock()()),
          minSpeed_(static_cast<float>(options.limits.minSpeedKmh)),
          maxSpeed_(static_cast<float>(options.limits.maxSpeedKmh)),
          minDistance_(static_cast<float>(options.limits.minDistanceMetres))
    {
    }

    RepairCheckResult Run()
    {
        std::size_t j = 0;
        while (j < count_) {
            // Points before the next start point belong to no trip.
            while (j < count_ && records_[j].kind() != PointKind::Start) {
                report_.Indexed(CheckFinding::OutsideTrip, Msg::SkippingUnexpectedEndPoint, j);
                ++j;
            }
            if (j >= count_)
                break;
            double startTime = 0.0;
            j = StartPasses(j, startTime) ? CheckTrip(j, startTime) : j + 1;
        }
        return {kept_, report_.count()};
    }

private:
    // The trip a start point opens: its start is kept only together with the
    // first following point that passes; distances and the trip meter count
    // from the start or the last special point.
    struct OpenTrip {
        TripState state = TripState::Pending;
        TripRecord pendingStart;
        double startTime = 0.0;
        float refLatitude = 0.0f;
        float refLongitude = 0.0f;
        float refTripMeter = 0.0f;
    };

    // Whether the start point at `j` opens a trip; its local time in `startTime`.
    bool StartPasses(std::size_t j, double& startTime)
    {
        TripRecord& start = records_[j];  // a corrected date is written into it
        const bool positionOk = IsValidPosition(start.latitude(), start.longitude());
        bool tripMeterOk = !std::isnan(start.tripMeter());
        bool dateOk = RecordTimeToLocal(adj_, start, startTime, now_, zone_);
        if (tripMeterOk && start.tripMeter() != 0.0f) {
            tripMeterOk = false;
            report_.Indexed(CheckFinding::StartTripMeterNotZero, Msg::StartTripMeterNotZero, j);
        }
        if (dateOk) {
            if (adj_.dateAdjusted)
                report_.Adjusted(CheckFinding::StartDateCorrected, j, Msg::AdjustedStartDateFrom, adj_);
            if (firstStart_) {
                firstStart_ = false;
            } else if (previousEndTime_ > startTime) {
                dateOk = false;
                report_.Indexed(CheckFinding::StartBeforePreviousEnd, Msg::StartBeforePreviousEnd, j);
            }
        }
        if (positionOk && tripMeterOk && dateOk)
            return true;
        if (!positionOk)
            report_.Indexed(CheckFinding::InvalidStartPosition, Msg::InvalidStartPosition, j);
        if (!tripMeterOk)
            report_.Indexed(CheckFinding::InvalidStartTripMeter, Msg::InvalidStartTripMeter, j);
        if (!dateOk)
            report_.Indexed(CheckFinding::InvalidStartTime, Msg::InvalidStartTime, j);
        return false;
    }

    // Checks the points of the trip the start at `j` opened, up to the next
    // start point; returns where that is.
    std::size_t CheckTrip(std::size_t j, double startTime)
    {
        const TripRecord& start = records_[j];
        OpenTrip trip{TripState::Pending, start, startTime, start.latitude(), start.longitude(), start.tripMeter()};
        std::size_t i = j + 1;
        for (; i < count_ && records_[i].kind() != PointKind::Start; ++i)
            CheckPoint(i, trip);
        if (trip.state == TripState::Pending)
            report_.Indexed(CheckFinding::NoFollowingPoint, Msg::NoEndPointAfterStart, j, i);
        return i;
    }

    void CheckPoint(std::size_t i, OpenTrip& trip)
    {
        TripRecord& point = records_[i];
        const PointKind kind = point.kind();
        double pointTime = 0.0;
        if (!PointReadable(i, pointTime))
            return;

        const float travelled = point.tripMeter() - trip.refTripMeter;
        const float straight = GreatCircleDistance(trip.refLatitude, trip.refLongitude, point.latitude(), point.longitude());
        const float duration = static_cast<float>((pointTime - trip.startTime) * kSecondsPerDay);
        float speed = 0.0f;
        if (travelled != 0.0f && duration != 0.0f)
            speed = static_cast<float>(static_cast<double>(travelled / duration) * 3.6);

        const bool timeOk = trip.startTime <= pointTime;
        const bool straightOk = travelled + kStraightLineSlackMetres >= straight;
        const bool lengthOk = minDistance_ < travelled;
        const bool speedOk = minSpeed_ <= speed && speed <= maxSpeed_;

        if (timeOk && straightOk && lengthOk && speedOk) {
            if (trip.state == TripState::Pending)
                Keep(output_, kept_, trip.pendingStart);
            Keep(output_, kept_, point);
            if (trip.state == TripState::AfterEnd && kind == PointKind::End)
                report_.Indexed(CheckFinding::SecondEndPoint, Msg::EndPointFollowedByEndPoint, i);
        } else {
            if (!timeOk)
                report_.Indexed(CheckFinding::EndBeforeStart, Msg::EndBeforeStart, i);
            if (!straightOk)
                report_.StraightLonger(i, straight, travelled);
            if (!lengthOk)
                report_.Indexed(CheckFinding::TooShort, Msg::TooShortDistance, i);
            if (!speedOk)
                report_.AverageSpeed(speed < minSpeed_ ? CheckFinding::SpeedTooLow : CheckFinding::SpeedTooHigh, i, speed);
        }

        if (kind == PointKind::Special) {
            trip.refLatitude = point.latitude();
            trip.refLongitude = point.longitude();
            trip.refTripMeter = point.tripMeter();
            trip.state = TripState::AfterSpecial;
        } else {
            trip.state = TripState::AfterEnd;
            // A special point right after an end point begins a new trip.
            if (i + 1 < count_ && records_[i + 1].kind() == PointKind::Special) {
                records_[i + 1].setPointType(kRepairedStartCode);
                records_[i + 1].setTripMeter(0.0f);
                report_.Indexed(CheckFinding::SpecialMadeStart, Msg::AdjustingSpecialPointToStart, i + 1, i);
            }
        }
    }

    // Whether the point at `i` has a position, a trip meter and a time to
    // check it by (its local time in `pointTime`); a readable time is the
    // last point's time for the next start, whatever else fails.
    bool PointReadable(std::size_t i, double& pointTime)
    {
        TripRecord& point = records_[i];  // a corrected date is written into it
        const bool positionOk = IsValidPosition(point.latitude(), point.longitude());
        bool tripMeterOk = !std::isnan(point.tripMeter());
        const bool dateOk = RecordTimeToLocal(adj_, point, pointTime, now_, zone_);
        if (dateOk) {
            previousEndTime_ = pointTime;
            if (adj_.dateAdjusted)
                report_.Adjusted(CheckFinding::EndDateCorrected, i, Msg::AdjustedEndDateFrom, adj_);
        }
        if (tripMeterOk && point.tripMeter() < 0.0f)
            tripMeterOk = false;
        if (positionOk && tripMeterOk && dateOk)
            return true;
        if (!positionOk)
            report_.Indexed(CheckFinding::InvalidPosition, Msg::InvalidEndPosition, i);
        if (!tripMeterOk)
            report_.Indexed(CheckFinding::InvalidTripMeter, Msg::InvalidEndTripMeter, i);
        if (!dateOk)
            report_.Indexed(CheckFinding::InvalidTime, Msg::InvalidEndTime, i);
        return false;
    }

    TripRecord* records_;
    std::size_t count_;
    TripRecord* output_;
    CheckReport report_;
    DateAdjustment& adj_;
    const double now_;
    // Read once for the pass: a full area has close to a million records.
    LocalZone zone_;
    const float minSpeed_, maxSpeed_, minDistance_;
    std::size_t kept_ = 0;
    bool firstStart_ = true;
    double previousEndTime_ = 0.0;  // earlier than any record
};

}  // namespace

RepairCheckResult CheckTripLog(TripRecord* records, std::size_t count, const RepairOptions& options,
                               const RepairCheckEnvironment& env, TripRecord* output,
                               const LineSink& addLine, const FindingSink& addFinding)
{
    return TripLogCheck(records, count, options, env, output, addLine, addFinding).Run();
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
    UnitRead read;
    const UnitReadRequest request{ExtentFor(given.wholeMemory), UnitIdQuery::Skip, AfterRead::StayConnected, &given.keepRead};
    if (Outcome outcome = ReadUnit(ctx, request, read); !outcome.completed())
        return outcome;
    // The check phase begins: the limits as they stand now.
    const RepairOptions options = WithLimitsNow(given);
    LumvikDevice& dev = ctx.device;
    const FlashArea area = read.area;
    std::vector<TripRecord> working = std::move(read.records);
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
    WriteGuard guard(ctx, UnitOperation::Repair);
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
