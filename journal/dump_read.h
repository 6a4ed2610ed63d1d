#pragma once
// The unit read (triplog/unit_read.h) taken straight from a service dump,
// with no unit and no link: for work on a dump that has no report of a
// connection to give. The dump's own checks stand in for the unit's: a trip
// log in its index, firmware 0.8 or later, EEPROM check bytes that agree, and
// a record count inside the area and the flash.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "triplog/unit_read.h"
#include "upload/service_dump.h"

namespace lumvik {

// Why a dump gives no read; each matches a refusal of the unit read.
enum class DumpReadFault {
    None,
    NotADump,              // the bytes are no service dump; the reason in `error`
    NoTripLog,             // no valid flash index naming a trip-log area
    FirmwareTooOld,        // older than 0.8
    EepromChecksDisagree,  // the EEPROM fails its check bytes
    NoRecords,             // no stored record (only for the stored records)
    CountBeyondArea,       // more records than the area holds
    FlashUnreadable,       // the records pass the flash's end, or the file cannot be read
};

// The read of `dump`. The unit ID is the one the file name carries, and none
// when the name does not have the dump's form: nothing is made up for it.
DumpReadFault ReadUnitFromDump(const ServiceDump& dump, TripLogExtent extent, UnitRead& read);

// The same from the dump file's bytes and name (the name may be empty).
DumpReadFault ReadUnitFromDump(std::span<const uint8_t> bytes, std::string_view fileName, TripLogExtent extent,
                               UnitRead& read, std::string& error);

}  // namespace lumvik
