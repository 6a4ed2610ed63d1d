#pragma once
// How an operation, or its prologue, ended and why. The front ends turn it
// into what they show (an exit status and a line on standard error, a box in
// the window) without looking into the link or the device.

#include <string>

namespace lumvik {

enum class Ending {
    Completed,    // the operation's normal end
    Stopped,      // refused or failed
    Cancelled,    // the user said no, or asked it to stop
    NothingToDo,  // the unit holds nothing the operation could work on
};

enum class Reason {
    None,              // completed
    NoUnit,            // no port with the unit's identity, or nothing answered on it
    PortInUse,         // another program holds the port; detail: the port, when known
    PortNotOpenable,   // detail: the port; systemReason: the system's reason
    UnitRefused,       // a Navimotra, a unit without trip log, too old a firmware
    ReadFailed,        // reading the unit failed
    WriteFailed,       // writing the unit failed
    WriteRefused,      // the write would not be safe or sensible; the unit is unchanged
    BackupNotStored,   // no backup could be stored, so nothing was written
    BackupUnusable,    // undo: no backup, or one that cannot go onto this unit
    NoData,            // nothing to work on
    UserDeclined,      // the user answered No
    Interrupted,       // the stop token asked the operation to stop
    SettingsUnusable,  // the service server settings cannot be used
    UploadFailed,      // the service server did not take the dump
    OutputNotWritten,  // the export could not be written out
};

// Why a port would not open (PortNotOpenable), as far as the front ends
// tell the causes apart.
enum class PortFault {
    None,
    Missing,       // no such port (any more)
    NotPermitted,  // the user may not open it
    Other,         // the system's reason says what
};

struct Outcome {
    Ending ending = Ending::Completed;
    Reason reason = Reason::None;
    std::string detail;
    std::string systemReason;
    PortFault portFault = PortFault::None;
    // NoUnit: the last connection recognised no unit family on the port
    // (a unit behind the FTDI converter that is not there, say).
    bool nothingAnswered = false;

    bool completed() const { return ending == Ending::Completed; }
    bool operator==(const Outcome&) const = default;

    static Outcome Done() { return {}; }
    // The ending follows from the reason.
    static Outcome Because(Reason reason, std::string detail = {}, std::string systemReason = {})
    {
        return {EndingFor(reason), reason, std::move(detail), std::move(systemReason)};
    }
    static constexpr Ending EndingFor(Reason reason)
    {
        switch (reason) {
        case Reason::None: return Ending::Completed;
        case Reason::NoData: return Ending::NothingToDo;
        case Reason::UserDeclined:
        case Reason::Interrupted: return Ending::Cancelled;
        default: return Ending::Stopped;
        }
    }
};

inline bool operator==(const Outcome& outcome, Ending ending) { return outcome.ending == ending; }

}  // namespace lumvik
