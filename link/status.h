#pragma once
// How a call on the link or the device object ended. One type for both
// layers: the link reports why a port would not open, the device why a
// command failed.

namespace lumvik {

enum class Status {
    Ok,
    NoUnit,       // no port with the unit's identity, no unit recognised, or no family to talk to
    Timeout,      // nothing arrived in time
    ShortAnswer,  // fewer bytes arrived than the answer has
    IoError,      // the port would not open or be set up, or did not take the bytes
    Nak,          // the unit refused (NAK); the detail names the status flags it reported
    Unexpected,   // another byte stood where the acknowledgement belongs
    BadData,      // an answer failed a check: a hex digit, the flash index, check bytes, a read-back
    Cancelled,    // the stop token asked to stop
    PortInUse,    // another program holds the unit's port
};

// The enumerator's name ("Timeout"), for diagnostics.
const char* StatusName(Status status);

}  // namespace lumvik
