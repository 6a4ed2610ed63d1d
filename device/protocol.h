#pragma once
// The bytes of the unit's two command dialects, in one place: frame starts
// and line end, the acknowledgement bytes, the command letters, the speed
// codes, the status flags and the codes in the identification answer. The
// device object speaks with them; the dump link answers them from a file.

#include <cstdint>

namespace lumvik {

// --- Frames ---
// A raw-dialect frame (the Lumvik): start byte, letter, binary parameters.
constexpr uint8_t kRawFrameStart = 0x2A;  // '*'
// A hex-dialect frame (the Navimotra): start byte, letter, parameters as hex
// digits, then carriage return and line feed.
constexpr uint8_t kHexFrameStart = 0x26;  // '&'
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;

// The byte after an answer: taken, or refused (the status flags then say why).
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;

// --- Raw-dialect command letters ---
constexpr uint8_t kCmdIdentify = 'a';
constexpr uint8_t kCmdGoodbye = 'b';
constexpr uint8_t kCmdStatus = 'c';
constexpr uint8_t kCmdProgramFlash = 'd';
constexpr uint8_t kCmdReadFlash = 'e';
constexpr uint8_t kCmdWriteEeprom = 'f';
constexpr uint8_t kCmdReadEeprom = 'g';
constexpr uint8_t kCmdReadIdBlock = 'i';

// --- Hex-dialect command letters ---
constexpr uint8_t kHexCmdPresence = 'A';
constexpr uint8_t kHexCmdIdentify = 'B';
constexpr uint8_t kHexCmdSetSpeed = 'C';
constexpr uint8_t kHexCmdGoodbye = 'D';
constexpr uint8_t kHexCmdSetAddress = 'E';
constexpr uint8_t kHexCmdReadBlock = 'F';
constexpr uint8_t kHexCmdReadEeprom = 'J';

// Speed codes of the hex dialect's speed command.
constexpr uint8_t kSpeedCode250000 = 0x01;
constexpr uint8_t kSpeedCode9600 = 0x33;
constexpr uint8_t kSpeedCode4800 = 0x67;

// --- Status flags (the first byte of the status answer) ---
constexpr uint8_t kStatusFlashNoAnswer = 0x01;
constexpr uint8_t kStatusFlashWriteError = 0x02;
constexpr uint8_t kStatusGpsFraming = 0x04;
constexpr uint8_t kStatusGpsOverrun = 0x08;

// --- The Lumvik's 6-byte identification answer ---
// Byte 0 and 1: firmware major and minor.
// Byte 3.
constexpr uint8_t kIdentGprs = 0x40;
// Byte 4: the flash chip (neither bit: 528-byte pages) and options.
constexpr uint8_t kIdentFlash1056 = 0x01;
constexpr uint8_t kIdentFlash4096 = 0x02;
constexpr uint8_t kIdentObd2 = 0x04;
constexpr uint8_t kIdentRfid = 0x08;
// Byte 5.
constexpr uint8_t kIdentTripLog = 0x04;
constexpr uint8_t kIdentPaymentStation = 0x08;

// The Navimotra's byte 2 of its identification record.
constexpr uint8_t kNavimotraIdentTripLog = 0x40;

}  // namespace lumvik
