#include "journal/trip_fields.h"

#include <array>

#include "triplog/repair.h"

namespace lumvik {

namespace {

template <auto Member>
bool Has(const JournalTrip& trip)
{
    return (trip.*Member).has_value();
}

bool Always(const JournalTrip&)
{
    return true;
}

template <auto Member>
void Time(ExportWriter& w, const JournalTrip& trip)
{
    WriteIsoLocal(w, *(trip.*Member));
}

template <auto Member>
void Degrees(ExportWriter& w, const JournalTrip& trip)
{
    WriteDegrees(w, *(trip.*Member));
}

template <auto Member, int Decimals>
void Fixed(ExportWriter& w, const JournalTrip& trip)
{
    WriteFixed(w, *(trip.*Member), Decimals);
}

const std::array<TripFieldInfo, 12> kFields{{
    {TripField::Number, "trip", TripFieldKind::Number, Always,
     [](ExportWriter& w, const JournalTrip& t) { WriteInteger(w, static_cast<int64_t>(t.number)); }},
    {TripField::Start, "start", TripFieldKind::Time, Has<&JournalTrip::startTime>, Time<&JournalTrip::startTime>},
    {TripField::End, "end", TripFieldKind::Time, Has<&JournalTrip::endTime>, Time<&JournalTrip::endTime>},
    {TripField::StartLatitude, "start_lat", TripFieldKind::Number, Has<&JournalTrip::startLatitude>,
     Degrees<&JournalTrip::startLatitude>},
    {TripField::StartLongitude, "start_lon", TripFieldKind::Number, Has<&JournalTrip::startLongitude>,
     Degrees<&JournalTrip::startLongitude>},
    {TripField::EndLatitude, "end_lat", TripFieldKind::Number, Has<&JournalTrip::endLatitude>,
     Degrees<&JournalTrip::endLatitude>},
    {TripField::EndLongitude, "end_lon", TripFieldKind::Number, Has<&JournalTrip::endLongitude>,
     Degrees<&JournalTrip::endLongitude>},
    {TripField::Distance, "distance_km", TripFieldKind::Number, Has<&JournalTrip::distanceKm>,
     Fixed<&JournalTrip::distanceKm, 2>},
    {TripField::Straight, "straight_km", TripFieldKind::Number, Has<&JournalTrip::straightKm>,
     Fixed<&JournalTrip::straightKm, 2>},
    {TripField::Duration, "duration", TripFieldKind::Number, Has<&JournalTrip::durationSeconds>,
     [](ExportWriter& w, const JournalTrip& t) { WriteInteger(w, *t.durationSeconds); }},
    {TripField::Average, "avg_kmh", TripFieldKind::Number, Has<&JournalTrip::averageKmh>,
     Fixed<&JournalTrip::averageKmh, 1>},
    {TripField::Check, "check", TripFieldKind::Phrase, Always,
     [](ExportWriter& w, const JournalTrip& t) { w << TripCheckText(t); }},
}};

}  // namespace

std::span<const TripFieldInfo> TripFields()
{
    return kFields;
}

std::string_view TripCheckText(const JournalTrip& trip)
{
    return trip.failure ? CheckFindingName(*trip.failure) : "ok";
}

}  // namespace lumvik
