/*
 * Words a trip's check result, falling back to "ok" without a failure.
 */
#include "journal/trip_fields.h"

#include "triplog/repair.h"

namespace lumvik {

std::string_view TripCheckText(const JournalTrip& trip)
{
    return trip.failure ? CheckFindingName(*trip.failure) : "ok";
}

}  // namespace lumvik
