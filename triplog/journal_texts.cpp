/*
 * Makes catalogue texts for a trip's verdict and for the finding behind it. A finding becomes a
 * key, the key a text, and that text fills the argument of the verdict's own sentence. Nothing is
 * stored here, so the wording follows the catalogue passed with each call.
 */
#include "triplog/journal_texts.h"

namespace lumvik {

namespace {

// The switch has no default case, so a compiler that warns about unhandled enumerators can name a
// finding added without a key.
const char* FindingKey(CheckFinding finding)
{
    switch (finding) {
    case CheckFinding::OutsideTrip: return "FINDING_OUTSIDE_TRIP";
    case CheckFinding::StartTripMeterNotZero: return "FINDING_START_TRIP_METER_NOT_ZERO";
    case CheckFinding::StartBeforePreviousEnd: return "FINDING_START_BEFORE_PREVIOUS_END";
    case CheckFinding::InvalidStartPosition: return "FINDING_INVALID_START_POSITION";
    case CheckFinding::InvalidStartTripMeter: return "FINDING_INVALID_START_TRIP_METER";
    case CheckFinding::InvalidStartTime: return "FINDING_INVALID_START_TIME";
    case CheckFinding::StartDateCorrected: return "FINDING_START_DATE_CORRECTED";
    case CheckFinding::InvalidPosition: return "FINDING_INVALID_POSITION";
    case CheckFinding::InvalidTripMeter: return "FINDING_INVALID_TRIP_METER";
    case CheckFinding::InvalidTime: return "FINDING_INVALID_TIME";
    case CheckFinding::EndDateCorrected: return "FINDING_END_DATE_CORRECTED";
    case CheckFinding::EndBeforeStart: return "FINDING_END_BEFORE_START";
    case CheckFinding::StraightLineTooLong: return "FINDING_STRAIGHT_LINE_TOO_LONG";
    case CheckFinding::TooShort: return "FINDING_TOO_SHORT";
    case CheckFinding::SpeedTooLow: return "FINDING_SPEED_TOO_LOW";
    case CheckFinding::SpeedTooHigh: return "FINDING_SPEED_TOO_HIGH";
    case CheckFinding::SecondEndPoint: return "FINDING_SECOND_END_POINT";
    case CheckFinding::SpecialMadeStart: return "FINDING_SPECIAL_MADE_START";
    case CheckFinding::NoFollowingPoint: return "FINDING_NO_FOLLOWING_POINT";
    }
    // Reached only with a value that is none of the enumerators above; it shares the key of
    // OutsideTrip, so the caller never gets a null pointer.
    return "FINDING_OUTSIDE_TRIP";
}

}  // namespace

QString FindingText(const Catalogue& catalogue, CheckFinding finding)
{
    return catalogue.GetTextOrDefault(QString::fromLatin1(FindingKey(finding)));
}

QString VerdictText(const Catalogue& catalogue, TripVerdict verdict, const std::optional<CheckFinding>& finding)
{
    // Without a finding this stays empty, and a dropped verdict still forms its sentence with
    // nothing in the argument's place.
    const QString what = finding ? FindingText(catalogue, *finding) : QString();
    switch (verdict) {
    case TripVerdict::Kept: return catalogue.GetTextOrDefault(QStringLiteral("TRIP_KEPT"));
    case TripVerdict::PointsDropped: return catalogue.GetTextOrDefault(QStringLiteral("TRIP_POINTS_DROPPED")).arg(what);
    case TripVerdict::TripDropped: return catalogue.GetTextOrDefault(QStringLiteral("TRIP_DROPPED")).arg(what);
    }
    return {};
}

}  // namespace lumvik
