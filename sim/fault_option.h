#pragma once
// The faults lumvik-sim takes from its command line (`--fault FAULT`, one
// fault per option), in the terms of the fault knobs of virtual_unit.h:
//
//   silent                 the unit hears nothing at all
//   unplug-after=BYTES     the line is unplugged after BYTES more answer bytes
//   KIND[=VALUE]:CMD[:N]   a fault on the frames with command letter CMD
//                          ("any": every command), on the N-th such frame
//                          only (1 = the first), or on every one without N
//
// with KIND one of
//
//   silent                 no answer; the command still takes effect
//   nak[=FLAGS]            NAK with the status flags FLAGS (default 0x01)
//   wrong-ack[=BYTE]       BYTE instead of ACK (default 0x9A)
//   short[=COUNT]          the answer's last COUNT bytes dropped (default 1)
//   corrupt[=OFFSET]       answer data byte OFFSET inverted (default 0)
//   bad-hex[=OFFSET]       hex answer character OFFSET made a 'G' (default 0)
//   no-stick               d or f: acknowledged but not stored
//   write-wrong[=OFFSET]   d or f: data byte OFFSET stored inverted (default 0)
//
// Numbers are decimal or hexadecimal with "0x".

#include <string>

#include "sim/virtual_unit.h"

namespace lumvik::sim {

// Adds the fault `text` names to `faults`. False, with `faults` untouched
// and `error` saying what is wrong, for a text that names none.
bool AddFaultOption(const std::string& text, Faults& faults, std::string& error);

}  // namespace lumvik::sim
