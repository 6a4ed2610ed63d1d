#pragma once
// The three limits of the repair's checks: each one's range and default,
// stated once for the command line, its usage text, the window's fields and
// the operations.

namespace lumvik {

struct LimitRange {
    int min;
    int max;
    int def;
};

inline constexpr LimitRange kMinSpeedKmhRange{0, 50, 5};            // lowest allowed average speed
inline constexpr LimitRange kMinDistanceMetresRange{0, 10000, 100};  // shortest allowed distance
inline constexpr LimitRange kMaxSpeedKmhRange{30, 2000, 200};        // highest allowed average speed

struct RepairLimits {
    int minSpeedKmh = kMinSpeedKmhRange.def;
    int minDistanceMetres = kMinDistanceMetresRange.def;
    int maxSpeedKmh = kMaxSpeedKmhRange.def;
};

}  // namespace lumvik
