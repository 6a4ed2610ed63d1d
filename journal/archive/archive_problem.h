#pragma once
// What went wrong in the archive, as a kind the front end words in the
// user's language; the English `error` strings stay for logs and callers
// that only show a line.

#include <string>

namespace lumvik {

enum class ArchiveProblem {
    None,
    Storage,                     // SQLite failed: detail is its message
    // The file or folder may not be used (subject: the path).
    NotAFile,
    NotAFolder,
    OwnedByOther,                // detail: the owner's uid
    OpenToOthers,                // detail: the mode that makes it private, "600" or "700"
    CannotCreate,                // detail: the system's reason
    CannotOpen,                  // refused as it is; detail: SQLite's reason
    Damaged,
    Foreign,                     // an SQLite file of another program
    Newer,                       // detail: its schema version
    CannotMigrate,               // detail: the schema it could not reach
    NoCopy,                      // no copy could be made before a change
    // What the user named is not there (subject: it).
    NoSuchTrip,
    NoSuchPlace,
    NoSuchUnit,
    // A value the archive does not take.
    PlaceWithoutName,
    VehicleWithoutRegistration,
    NegativeReading,
    // A seal of a month without trips (subject: the month "YYYY-MM").
    NothingToSeal,
};

struct ArchiveError {
    ArchiveProblem problem = ArchiveProblem::None;
    std::string subject;   // the path, trip, place, unit or month concerned
    std::string detail;    // the system's or SQLite's own words, or a number
    std::string lastCopy;  // a refused file: its newest copy, empty when none
    bool folder = false;   // the path is the archive's folder, not the file
};

}  // namespace lumvik
