/*
 * Turns a check finding into a catalogue phrase and sets that phrase into the text of a trip's
 * verdict. Both go through FindingMsg, so a finding reads the same alone and inside a verdict.
 */
#include "journal/journal_texts.h"

namespace lumvik {

namespace {

// The switch has no default, so a compiler that warns of unhandled enumerators can point out a
// finding added without a text.
Msg FindingMsg(CheckFinding finding)
{
    switch (finding) {
    case CheckFinding::OutsideTrip: return Msg::FindingOutsideTrip;
    case CheckFinding::StartTripMeterNotZero: return Msg::FindingStartTripMeterNotZero;
    case CheckFinding::StartBeforePreviousEnd: return Msg::FindingStartBeforePreviousEnd;
    case CheckFinding::InvalidStartPosition: return Msg::FindingInvalidStartPosition;
    case CheckFinding::InvalidStartTripMeter: return Msg::FindingInvalidStartTripMeter;
    case CheckFinding::InvalidStartTime: return Msg::FindingInvalidStartTime;
    case CheckFinding::StartDateCorrected: return Msg::FindingStartDateCorrected;
    case CheckFinding::InvalidPosition: return Msg::FindingInvalidPosition;
    case CheckFinding::InvalidTripMeter: return Msg::FindingInvalidTripMeter;
    case CheckFinding::InvalidTime: return Msg::FindingInvalidTime;
    case CheckFinding::EndDateCorrected: return Msg::FindingEndDateCorrected;
    case CheckFinding::EndBeforeStart: return Msg::FindingEndBeforeStart;
    case CheckFinding::StraightLineTooLong: return Msg::FindingStraightLineTooLong;
    case CheckFinding::TooShort: return Msg::FindingTooShort;
    case CheckFinding::SpeedTooLow: return Msg::FindingSpeedTooLow;
    case CheckFinding::SpeedTooHigh: return Msg::FindingSpeedTooHigh;
    case CheckFinding::SecondEndPoint: return Msg::FindingSecondEndPoint;
    case CheckFinding::SpecialMadeStart: return Msg::FindingSpecialMadeStart;
    case CheckFinding::NoFollowingPoint: return Msg::FindingNoFollowingPoint;
    }
    // Reached only by a value that matches no case; it gets the outside-trip text.
    return Msg::FindingOutsideTrip;
}

}  // namespace

QString FindingText(const Catalogue& catalogue, CheckFinding finding)
{
    return catalogue.Text(FindingMsg(finding));
}

QString VerdictText(const Catalogue& catalogue, TripVerdict verdict, const std::optional<CheckFinding>& finding)
{
    // Without a finding the phrase is empty, and a dropped verdict's place marker is then replaced
    // by nothing. Kept ignores the phrase.
    const QString what = finding ? FindingText(catalogue, *finding) : QString();
    switch (verdict) {
    case TripVerdict::Kept: return catalogue.Text(Msg::TripKept);
    case TripVerdict::PointsDropped: return catalogue.Text(Msg::TripPointsDropped).arg(what);
    case TripVerdict::TripDropped: return catalogue.Text(Msg::TripDropped).arg(what);
    }
    // For a value outside the enumerators: a null string.
    return {};
}

}  // namespace lumvik
