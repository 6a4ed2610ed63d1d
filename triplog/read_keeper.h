#pragma once
// What keeps every read of a unit's trip log on this computer (the journal
// archive above this layer): the front end fills it in, the read paths call
// it with what they read, and the erase calls it before it writes.

#include <cstddef>
#include <functional>
#include <string>

namespace lumvik {

struct UnitRead;

struct KeptRead {
    bool kept = false;
    std::size_t tripsKept = 0;  // the unit's trips kept in all, after this read
    std::string why;            // why not, when not kept
};

// Called on the operation's thread with a completed read.
using ReadKeeper = std::function<KeptRead(const UnitRead&)>;

}  // namespace lumvik
