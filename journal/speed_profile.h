#pragma once
// A trip's speed profile: its average speed between consecutive points
// against the time since its start, as steps. The journal window plots it.

#include <cstddef>
#include <vector>

#include "journal/journal.h"

namespace lumvik {

// One step of a profile: from `fromSeconds` to `toSeconds` after the start,
// at `kmh`.
struct SpeedStep {
    double fromSeconds, toSeconds, kmh;
};

// The steps of trip k: between each two consecutive points with valid times
// (the later one later) and trip meters.
std::vector<SpeedStep> SpeedProfileOf(const Journal& journal, std::size_t k);

}  // namespace lumvik
