#pragma once
// The computer's time zone, read once, for passes over many records: the
// UTC offset of an instant without asking the zone file again each time.
//
// The zone (TZ, else the system's) is read when the object is made. Offsets
// are remembered for day-long spans whose two ends agree; a span whose ends
// differ holds a transition and is asked at every instant. No zone changes
// its offset twice within a day, so a remembered span is exact.

#include <cstddef>
#include <cstdint>

namespace lumvik {

class LocalZone {
public:
    LocalZone();

    // Local time = UTC + offset, in seconds, for an instant given as seconds
    // since 1970-01-01 00:00:00 UTC.
    int OffsetAt(int64_t utcSeconds);

private:
    static constexpr int64_t kSpanSeconds = 86400;
    // Spans known to have one offset, [start, start + kSpanSeconds), by the
    // span's number modulo kSlots: a record dated a week-counter rollover
    // ahead is converted at two times 1024 weeks apart, which must not push
    // each other out: 7168 days is a multiple of every power of two up to
    // 1024, so the count of slots is odd.
    static constexpr std::size_t kSlots = 17;
    struct Span {
        int64_t start = 0;
        int offset = 0;
        bool known = false;
    };
    Span spans_[kSlots];
};

// The offset of the process's time zone at one instant, asking the zone now.
int LocalOffsetAt(int64_t utcSeconds);

}  // namespace lumvik
