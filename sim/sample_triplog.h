#pragma once
// A sample unit whose trip log needs a repair: a few days of trips with the
// kinds of damage the repair finds (a trip too short, a start point with a
// trip meter, a trip begun by a special point, a point without a position,
// an impossible average speed, dates a week-counter rollover ahead). For the
// demonstration and for trying the tool by hand.

#include "sim/unit_state.h"

namespace lumvik::sim {

// A Lumvik 1.5 with the 32-Mbit flash and a trip-log area of 20000 records
// at 0x1000; the log's last point is the unit's current point.
UnitState MakeDamagedTripLogSample();

// A Lumvik 1.12 with the 128-Mbit flash, its trip-log area filling the flash
// from 0x1000, and the largest log a unit keeps (65535 stored points and the
// current point), one trip in fifty too short. With `fillArea` every slot of
// the area holds a record of the same trips (about 880,000), the count still
// 65535. For benchmarks.
UnitState MakeFullTripLogSample(bool fillArea = false);

}  // namespace lumvik::sim
