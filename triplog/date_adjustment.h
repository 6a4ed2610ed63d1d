#pragma once
// The record of the last 1024-week date correction, written by the trip-record
// time conversion and read by the operation that asked for it. Date-times are day counts since 1899-12-30
// (time of day as the fraction; a difference × 86400 gives seconds).

namespace lumvik {

struct DateAdjustment {
    bool dateAdjusted = false;
    double dateBeforeAdjustment = 0.0;  // UTC
    double dateAfterAdjustment = 0.0;   // UTC
};

}  // namespace lumvik
