/*
 * Gives each Status enumerator its own spelling as a string literal, which the caller must not
 * free.
 */
#include "link/status.h"

namespace lumvik {

const char* StatusName(Status status)
{
    switch (status) {
    case Status::Ok: return "Ok";
    case Status::NoUnit: return "NoUnit";
    case Status::Timeout: return "Timeout";
    case Status::ShortAnswer: return "ShortAnswer";
    case Status::IoError: return "IoError";
    case Status::Nak: return "Nak";
    case Status::Unexpected: return "Unexpected";
    case Status::BadData: return "BadData";
    case Status::Cancelled: return "Cancelled";
    case Status::PortInUse: return "PortInUse";
    }
    // Reached only by a value outside the enumeration, such as a cast integer.
    return "?";
}

}  // namespace lumvik
