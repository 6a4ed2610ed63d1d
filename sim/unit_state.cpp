/*
 * Builds units whose memories agree with the identity they announce. The size of the flash follows
 * from identification bits, the USB identity or a chip code through the two geometry functions;
 * the flash starts erased, and the index is written on top. A Lumvik's check bytes are computed
 * last, from the finished EEPROM and the firmware version, so code that changes a covered byte has
 * to compute them again. The named samples, apart from the damaged trip log, are put together from
 * these steps.
 */
#include "sim/unit_state.h"

#include <algorithm>
#include <cstdio>

#include "sim/sample_triplog.h"

namespace lumvik::sim {

uint32_t BaudForSpeedCode(uint8_t code)
{
    switch (code) {
    case kSpeedCode250000: return 250000;
    case kSpeedCode9600: return 9600;
    case kSpeedCode4800: return 4800;
    default: return 0;
    }
}

Geometry LumvikGeometry(uint8_t identByte4)
{
    // Tested first so that this bit wins when both are set: 0x03 gives 4096 x 4096, or 16777216
    // bytes.
    if (identByte4 & kIdent4Flash128)
        return {4096, 4096, 256};
    if (identByte4 & kIdent4Flash64)
        return {1056, 8192, 128};
    return {528, 8192, 128};
}

Geometry NavimotraGeometry(UsbIdentity usb, uint8_t chipCode)
{
    if (usb == UsbIdentity::Own)
        return {264, 2048, kNavimotraEepromSize};
    switch (chipCode) {
    case 1: return {32, 1048, kNavimotraEepromSize};
    case 2: return {32, 2048, kNavimotraEepromSize};
    default: return {0, 0, kNavimotraEepromSize};
    }
}

uint8_t EepromBlockCheck(std::span<const uint8_t> eeprom, uint32_t first, uint32_t last)
{
    uint8_t check = 0xAA;
    // The second test ends the loop early on a short image. Bytes 0x01 and 0x02 give 0xAA ^ 0x01 ^
    // 0x02 = 0xA9.
    for (uint32_t i = first; i <= last && i < eeprom.size(); ++i)
        check ^= eeprom[i];
    return check;
}

namespace {

// The range is inclusive, and in these tables the check byte sits just after it. No check byte
// lies inside another block, so the blocks can be computed in any order.
struct Block {
    uint32_t first, last, check;
};
constexpr Block kBlocksA_C[] = {{0, 30, 31}, {32, 94, 95}, {96, 126, 127}};
constexpr Block kBlocksD_F[] = {{128, 158, 159}, {160, 222, 223}, {224, 254, 255}};

}  // namespace

void FixEepromCheckBytes(std::vector<uint8_t>& eeprom, bool fwOlderThan07)
{
    for (Block b : kBlocksA_C) {
        if (b.check >= eeprom.size())
            return;
        // For older firmware block B is shorter, but its check byte stays at 95.
        uint32_t last = (b.check == 95 && fwOlderThan07) ? 62 : b.last;
        eeprom[b.check] = EepromBlockCheck(eeprom, b.first, last);
    }
    if (eeprom.size() < 256)
        return;
    for (Block b : kBlocksD_F)
        eeprom[b.check] = EepromBlockCheck(eeprom, b.first, b.last);
}

bool EepromChecksAgree(std::span<const uint8_t> eeprom)
{
    if (eeprom.size() < 128)
        return false;
    for (Block b : kBlocksA_C)
        if (eeprom[b.check] != EepromBlockCheck(eeprom, b.first, b.last))
            return false;
    if (eeprom.size() >= 256 && eeprom[223] != EepromBlockCheck(eeprom, 160, 222))
        return false;
    return true;
}

bool FirmwareOlderThan07(uint8_t major, uint8_t minor) { return major == 0 && minor < 7; }

namespace {

// Least significant byte first; bits above 24 are dropped. 0x1000 is stored as 00 10 00.
void Put24(std::vector<uint8_t>& v, std::size_t at, uint32_t value)
{
    v[at] = static_cast<uint8_t>(value);
    v[at + 1] = static_cast<uint8_t>(value >> 8);
    v[at + 2] = static_cast<uint8_t>(value >> 16);
}

}  // namespace

void WriteFlashIndex(std::vector<uint8_t>& flash, std::span<const FlashIndexEntry> entries)
{
    const std::size_t size = 2 + 10 * entries.size();
    if (flash.size() < size)
        flash.resize(size, 0xFF);
    flash[0] = 1;
    flash[1] = static_cast<uint8_t>(entries.size());
    std::size_t at = 2;
    for (const FlashIndexEntry& e : entries) {
        flash[at] = e.type;
        Put24(flash, at + 1, e.start);
        Put24(flash, at + 4, e.end);
        Put24(flash, at + 7, e.count);
        at += 10;
    }
}

FlashIndexEntry TripLogEntry(uint32_t start, uint32_t recordCount)
{
    // The end is inclusive: 20000 records from 0x1000 end at 4096 + 380000 - 1 = 384095.
    return {kTripLogAreaType, start, start + kTripRecordSize * recordCount - 1, recordCount};
}

void AddTripLogArea(UnitState& state, uint32_t start, uint32_t recordCount)
{
    const FlashIndexEntry entry = TripLogEntry(start, recordCount);
    WriteFlashIndex(state.flash, std::span(&entry, 1));
}

void FixEepromCheckBytes(UnitState& state)
{
    FixEepromCheckBytes(state.eeprom, FirmwareOlderThan07(state.ident[0], state.ident[1]));
}

void SetStoredRecordCount(UnitState& state, uint16_t count)
{
    if (state.eeprom.size() < kEepromStoredRecordCount + 2)
        return;
    // Both bytes lie in block A, so its check byte has to follow. A count of 20000 (0x4E20) is
    // stored as 20 4E.
    state.eeprom[kEepromStoredRecordCount] = static_cast<uint8_t>(count);
    state.eeprom[kEepromStoredRecordCount + 1] = static_cast<uint8_t>(count >> 8);
    FixEepromCheckBytes(state);
}

UnitState MakeLumvik(uint8_t fwMajor, uint8_t fwMinor, uint8_t identByte4, bool hasTripLog, uint32_t eepromSize)
{
    UnitState s;
    s.family = Family::Lumvik;
    s.usb = UsbIdentity::Own;
    s.ident = {fwMajor, fwMinor, 0x00, 0x00, identByte4, static_cast<uint8_t>(hasTripLog ? kIdent5TripLog : 0)};
    const Geometry g = LumvikGeometry(identByte4);
    s.flash.assign(g.FlashSize(), 0xFF);
    s.eeprom.assign(eepromSize != 0 ? eepromSize : g.eepromSize, 0x00);
    if (s.eeprom.size() > kEepromReleaseNumber) {
        s.eeprom[kEepromReleaseKind] = 'c';
        s.eeprom[kEepromReleaseNumber] = 0;
    }
    // Has to come after the identification and the release bytes: the version picks the extent of
    // block B, and bytes 84 and 85 lie in the longer one.
    FixEepromCheckBytes(s);
    const char serial[] = "LUMVIK-SIM-000001";
    // The end is moved back by one to leave out the terminating zero.
    std::copy(std::begin(serial), std::end(serial) - 1, s.idBlock.begin());
    return s;
}

UnitState MakeNavimotra(uint8_t fwMajor, uint8_t fwMinor, UsbIdentity usb, bool hasTripLog, uint8_t chipCode,
                        bool onlyAt4800)
{
    UnitState s;
    s.family = Family::Navimotra;
    s.usb = usb;
    // The minor version comes first, the other way round from a Lumvik's identification.
    s.navimotraIdent = {fwMinor, fwMajor, static_cast<uint8_t>(hasTripLog ? kNavimotraTripLog : 0)};
    // Bytes 9-10: a 16-bit value, most significant byte first.
    s.navimotraIdent[9] = 0x12;
    s.navimotraIdent[10] = 0x34;
    const Geometry g = NavimotraGeometry(usb, chipCode);
    // At least 1024 bytes, so that the chip code has its place at byte 5 even when the geometry is
    // empty.
    s.flash.assign(std::max<uint32_t>(g.FlashSize(), 1024), 0xFF);
    if (usb == UsbIdentity::Ftdi)
        s.flash[kNavimotraChipCodeOffset] = chipCode;
    s.eeprom.assign(kNavimotraEepromSize, 0x00);
    if (onlyAt4800) {
        s.answersOnlyAtUnitBaud = true;
        // Both are set because a power cycle puts powerOnBaud back into unitBaud.
        s.unitBaud = s.powerOnBaud = 4800;
    }
    return s;
}

std::optional<UnitState> MakeSample(std::string_view kind)
{
    auto lumvik = [](uint8_t byte4) {
        UnitState s = MakeLumvik(1, 5, byte4, true);
        AddTripLogArea(s, 0x1000, 20000);
        return s;
    };
    if (kind == "lumvik-32mbit")
        return lumvik(0x00);
    if (kind == "lumvik-64mbit")
        return lumvik(kIdent4Flash64);
    if (kind == "lumvik-128mbit")
        return lumvik(kIdent4Flash128);
    if (kind == "navimotra-usb")
        return MakeNavimotra(2, 5, UsbIdentity::Own, true);
    if (kind == "navimotra-ftdi")
        return MakeNavimotra(2, 5, UsbIdentity::Ftdi, true, 2, false);
    if (kind == "navimotra-ftdi4800")
        return MakeNavimotra(2, 5, UsbIdentity::Ftdi, true, 2, true);
    if (kind == "lumvik-damaged-triplog")
        return MakeDamagedTripLogSample();
    return std::nullopt;
}

std::vector<std::string> SampleKinds()
{
    // Has to be kept in step with the names MakeSample compares, since the usage text prints this
    // list.
    return {"lumvik-32mbit", "lumvik-64mbit", "lumvik-128mbit", "navimotra-usb", "navimotra-ftdi",
            "navimotra-ftdi4800", "lumvik-damaged-triplog"};
}

std::string Describe(const UnitState& s)
{
    char text[200];
    if (s.family == Family::Lumvik) {
        std::snprintf(text, sizeof text, "Lumvik %u.%u%s, flash %zu bytes, EEPROM %zu bytes%s",
                      s.ident[0], s.ident[1], (s.ident[3] & kIdent3Gprs) ? " GPRS" : "", s.flash.size(),
                      s.eeprom.size(), (s.ident[5] & kIdent5TripLog) ? ", trip log" : "");
    } else {
        std::snprintf(text, sizeof text, "Navimotra %u.%u%s behind the %s identity, memory %zu bytes%s",
                      s.navimotraIdent[1], s.navimotraIdent[0],
                      (s.navimotraIdent[2] & kNavimotraTripLog) ? "L" : "",
                      s.usb == UsbIdentity::Ftdi ? "FTDI" : "unit's own", s.flash.size(),
                      s.answersOnlyAtUnitBaud ? ", hears only its own speed" : "");
    }
    return text;
}

}  // namespace lumvik::sim
