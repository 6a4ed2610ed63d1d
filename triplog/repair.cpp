#include <algorithm>
#include "core/prologue.h"
#include "core/write_guard.h"
#include "triplog/repair.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/locale_format.h"
#include "triplog/triplog_area.h"

namespace lumvik {

namespace {

// Tolerance by which the straight line between two points may exceed the
// distance the trip meter counted (GPS jitter at the start and end).
constexpr float kStraightLineSlackMetres = 800.0f;

enum class TripState { Pending, AfterEnd, AfterSpecial };

// Writes the check lines: each is a catalogue text followed by values, and
// each counts as one reported finding.
class CheckReport {
public:
    CheckReport(const RepairCheckEnvironment& env, const LineSink& sink) : env_(env), sink_(sink) {}

    QString Text(const char* key) const { return env_.catalogue.GetTextOrDefault(QString::fromLatin1(key)); }
    QString Index(std::size_t i) const { return FormatCount(env_.locale, static_cast<int64_t>(i)); }
    QString Km(float metres) const { return FormatKm(env_.locale, metres); }
    QString Speed(float kmh) const { return FormatSpeed(env_.locale, kmh); }
    QString Date(double dayCount) const { return FormatShortDate(env_.locale, dayCount); }

    void Line(const QString& line)
    {
        ++count_;
        if (sink_)
            sink_(line);
    }
    void Indexed(const char* key, std::size_t i) { Line(Text(key) + Index(i)); }
    void Adjusted(const char* key, const DateAdjustment& adj)
    {
        Line(Text(key) + Date(adj.dateBeforeAdjustment) + Text("IDS_57") + Date(adj.dateAfterAdjustment));
    }

    std::size_t count() const { return count_; }

private:
    const RepairCheckEnvironment& env_;
    const LineSink& sink_;
    std::size_t count_ = 0;
};

}  // namespace

RepairCheckResult CheckTripLog(TripRecord* records, std::size_t count, const RepairOptions& options,
                               const RepairCheckEnvironment& env, TripRecord* output,
                               const LineSink& addLine)
{
    CheckReport report(env, addLine);
    DateAdjustment& adj = env.dateAdjustment;
    // The pass is one uninterrupted step: "now" is taken once for all records.
    const double now = env.clock ? env.clock() : SystemClock()();
    const Clock clock = FixedClock(now);

    const float minSpeed = static_cast<float>(options.minSpeedKmh);
    const float maxSpeed = static_cast<float>(options.maxSpeedKmh);
    const float minDistance = static_cast<float>(options.minDistanceMetres);

    std::size_t kept = 0;
    bool firstStart = true;
    double previousEndTime = 0.0;  // earlier than any record

    std::size_t j = 0;
    while (j < count) {
        // Points before the next start point belong to no trip.
        while (j < count && records[j].kind() != PointKind::Start) {
            report.Indexed("IDS_8", j);
            ++j;
        }
        if (j >= count)
            break;

        TripRecord& start = records[j];
        const bool positionOk = IsValidPosition(start.latitude(), start.longitude());
        bool tripMeterOk = !std::isnan(start.tripMeter());
        double startTime = 0.0;
        bool dateOk = RecordTimeToLocal(adj, start, startTime, clock);
        if (tripMeterOk && start.tripMeter() != 0.0f) {
            tripMeterOk = false;
            report.Indexed("IDS_9", j);
        }
        if (dateOk) {
            if (adj.dateAdjusted)
                report.Adjusted("IDS_44", adj);
            if (firstStart) {
                firstStart = false;
            } else if (previousEndTime > startTime) {
                dateOk = false;
                report.Indexed("IDS_10", j);
            }
        }
        if (!(positionOk && tripMeterOk && dateOk)) {
            if (!positionOk)
                report.Indexed("IDS_24", j);
            if (!tripMeterOk)
                report.Indexed("IDS_25", j);
            if (!dateOk)
                report.Indexed("IDS_26", j);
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
            const bool pointDateOk = RecordTimeToLocal(adj, point, pointTime, clock);
            if (pointDateOk) {
                previousEndTime = pointTime;
                if (adj.dateAdjusted)
                    report.Adjusted("IDS_58", adj);
            }
            if (pointTripMeterOk && point.tripMeter() < 0.0f)
                pointTripMeterOk = false;
            if (!(pointPositionOk && pointTripMeterOk && pointDateOk)) {
                if (!pointPositionOk)
                    report.Indexed("IDS_20", i);
                if (!pointTripMeterOk)
                    report.Indexed("IDS_21", i);
                if (!pointDateOk)
                    report.Indexed("IDS_22", i);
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
                    output[kept++] = pendingStart;
                output[kept++] = point;
                if (state == TripState::AfterEnd && kind == PointKind::End)
                    report.Indexed("IDS_11", i);
            } else {
                if (!timeOk)
                    report.Indexed("IDS_12", i);
                if (!straightOk)
                    report.Line(report.Text("IDS_13") + report.Km(straight) + report.Text("IDS_14") +
                                report.Km(travelled) + report.Text("IDS_15") + report.Index(i));
                if (!lengthOk)
                    report.Indexed("IDS_16", i);
                if (!speedOk)
                    report.Line(report.Text("IDS_17") + report.Speed(speed) + report.Text("IDS_18") +
                                report.Index(i));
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
                    report.Indexed("IDS_19", i);
                }
            }
        }
        if (state == TripState::Pending)
            report.Indexed("IDS_23", i);
        j = i;
    }

    return {kept, report.count()};
}

RepairCheckResult RepairInMemory(TripRecord* records, std::size_t count, const RepairOptions& options,
                                 const RepairCheckEnvironment& env, TripRecord* output,
                                 const LineSink& addLine)
{
    if (options.wholeMemory)
        SortRecordsByTime(records, count);
    return CheckTripLog(records, count, options, env, output, addLine);
}

OperationResult RunRepair(const OperationContext& ctx, const RepairOptions& options)
{
    if (!ConnectAndCheckDevice(ctx, true))
        return OperationResult::Stopped;
    LumvikDevice& dev = ctx.device;

    if (dev.identity().FirmwareOlderThan(0, 8))
        return ctx.Stop("IDS_61");
    if (!dev.ReadEeprom(true))
        return ctx.Stop("IDS_1");
    if (!ReadTripLogIndex(dev))
        return ctx.Stop("IDS_3");

    const FlashArea area = dev.tripLogArea();
    const std::size_t storedCount = dev.eeprom().storedRecordCount();
    std::size_t n = options.wholeMemory ? area.count : storedCount;
    if (!options.wholeMemory && n == 0)
        return ctx.Stop("IDS_2");

    ctx.Log("IDS_4", FormatCount(ctx.locale, static_cast<int64_t>(storedCount) + 1));
    ctx.Log("IDS_5", FormatAddress(ctx.locale, area.start));
    ctx.Log("IDS_6", FormatCount(ctx.locale, area.count));

    // A count whose records lie beyond the reserved area is not a log that
    // can be read; the area's neighbours are never taken for records.
    if (n > area.count)
        return ctx.Stop("IDS_7");

    std::vector<TripRecord> working(n + 1);
    if (!dev.ReadFlash(area.start, static_cast<uint32_t>(n * TripRecord::kSize), &ctx.ui,
                       reinterpret_cast<uint8_t*>(working.data())))
        return ctx.Stop("IDS_7");
    const std::array<uint8_t, TripRecord::kSize> current = dev.eeprom().CurrentPointRecord();
    std::memcpy(&working[n], current.data(), TripRecord::kSize);
    ++n;

    // What a write-back may overwrite, as read, for the backup: the checks
    // below sort and correct the records in place.
    std::vector<TripRecord> original;
    if (ctx.backups)
        original.assign(working.begin(), working.begin() + static_cast<std::ptrdiff_t>(n - 1));

    std::vector<TripRecord> output(n);
    DateAdjustment dateAdjustment;
    const RepairCheckEnvironment env{ctx.catalogue, ctx.locale, ctx.clock, dateAdjustment};
    const RepairCheckResult result =
        RepairInMemory(working.data(), n, options, env, output.data(), [&](const QString& line) { ctx.ui.AddLine(line); });
    std::vector<TripRecord>().swap(working);

    if (result.errorCount == 0) {
        ctx.Log("IDS_31");
        dev.Disconnect();
        ctx.Log("IDS_32");
        return OperationResult::Completed;
    }

    ctx.Log("IDS_27", FormatCount(ctx.locale, static_cast<int64_t>(result.errorCount)));
    if (result.kept == 0)
        return ctx.Stop("TXT_NO_RECORD_PASSED");
    if (result.kept > kMaxRepairWriteBackRecords)
        return ctx.StopWith(
            ctx.Text("TXT_REPAIR_TOO_MANY").arg(FormatCount(ctx.locale, static_cast<int64_t>(result.kept))));
    ctx.Log("IDS_28");

    // The log goes back in the split it was read in: all kept records but
    // the last into the flash, the last as the unit's current point.
    const std::size_t inFlash = result.kept - 1;
    WriteGuard guard(ctx, "repair");
    guard.KeepEeprom(dev.eeprom());
    if (ctx.backups)
        guard.KeepRange(area.start, reinterpret_cast<const uint8_t*>(original.data()),
                        std::min(inFlash, original.size()) * TripRecord::kSize);
    std::vector<TripRecord>().swap(original);
    if (!guard.Begin())
        return ctx.Stop();
    if (!dev.ProgramFlash(area.start, static_cast<uint32_t>(inFlash * TripRecord::kSize),
                          reinterpret_cast<const uint8_t*>(output.data()), true, &ctx.ui))
        return ctx.Stop("IDS_29");
    dev.mutableEeprom().SetCurrentPointFromRecord(reinterpret_cast<const uint8_t*>(&output[inFlash]));
    dev.mutableEeprom().setStoredRecordCount(static_cast<uint16_t>(inFlash));
    if (!dev.WriteEeprom())
        return ctx.Stop("IDS_30");
    guard.Complete();

    std::vector<TripRecord>().swap(output);
    dev.Disconnect();
    ctx.Log("IDS_32");
    return OperationResult::Completed;
}

}  // namespace lumvik
