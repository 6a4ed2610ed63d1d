#pragma once
// The words the journal window and the printed journal use for the checks'
// findings and for what a repair would do to a trip, in the catalogue's
// language.

#include <QString>
#include <cstdint>
#include <optional>

#include "core/catalogue.h"
#include "triplog/repair.h"

namespace lumvik {

// What a repair would do to a trip.
enum class TripVerdict : uint8_t {
    Kept,           // every point stays
    PointsDropped,  // the trip stays, some of its points go
    TripDropped,    // its start point goes, and with it the trip
};

// A short phrase for a finding ("för kort körsträcka" / "too short").
QString FindingText(const Catalogue& catalogue, CheckFinding finding);

// "Behålls", "Punkter tas bort: för kort körsträcka", ...
QString VerdictText(const Catalogue& catalogue, TripVerdict verdict, const std::optional<CheckFinding>& finding);

}  // namespace lumvik
