#pragma once
// The computer's time zone, read once, for passes over many records: the
// UTC offset of an instant without asking the zone file again each time.
//
// The zone (TZ, else the system's) is read when the object is made. Offsets
// are remembered for six-hour spans whose two ends agree; a span whose ends
// differ holds a transition and is asked at every instant. No zone changes
// its offset twice within six hours, so a remembered span is exact.

#include <cstdint>

namespace lumvik {

class LocalZone {
public:
    LocalZone();

    // Local time = UTC + offset, in seconds, for an instant given as seconds
    // since 1970-01-01 00:00:00 UTC.
    int OffsetAt(int64_t utcSeconds);

private:
    static constexpr int64_t kSpanSeconds = 6 * 3600;
    // The span known to have one offset: [spanStart_, spanStart_ + kSpanSeconds).
    int64_t spanStart_ = 0;
    bool spanKnown_ = false;
    int spanOffset_ = 0;
};

// The offset of the process's time zone at one instant, asking the zone now.
int LocalOffsetAt(int64_t utcSeconds);

}  // namespace lumvik
