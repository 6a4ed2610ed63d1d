// The one read of a unit: what it asks the unit for and leaves it in, and the
// same value taken straight from a service dump's bytes, compared with the
// read of that dump played as a unit, and refused where that read refuses.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "journal/dump_read.h"
#include "tests/ops/ops_support.h"
#include "tests/support/dump_bytes.h"
#include "triplog/unit_read.h"
#include "upload/dump_unit_link.h"

namespace lumvik::ops_test {
namespace {

// NoisyUnit writes this number into the identity block, and the hex digits that open kDumpName
// spell it too, so one constant checks both the ID a unit reports and the ID a dump gives. Change
// the two together.
constexpr uint64_t kUnitId = 0x0004A3B2C1D0E5F6u;
// The name carries data that the reads use: the ID before the first underscore, then firmware 1.5.
// The "old firmware" case below differs from it only in reading 0.7 there.
const std::string kDumpName = "0004A3B2C1D0E5F6_1.5c3_3A7F.LumvikEEFlash";

// A unit of `identByte4`'s geometry with 1234 of 3000 records stored, the
// area's bytes noise, and kUnitId opening its identity block.
sim::UnitState NoisyUnit(uint8_t identByte4 = 0x01)
{
    sim::UnitState s = test::NoisyLogUnit(identByte4, identByte4 + 11u);
    // Least significant byte first: idBlock[0] gets 0xF6, idBlock[1] gets 0xE5 and idBlock[7] gets
    // 0x00.
    for (int i = 0; i < 8; ++i)
        s.idBlock[i] = static_cast<uint8_t>(kUnitId >> (8 * i));
    return s;
}

// Compares raw bytes, since noise read as a float can be a NaN, which is unequal even to itself.
// The sizes are compared first because memcmp reads a.size() records from both vectors and would
// run past the end of a shorter b.
bool SameRecords(const std::vector<TripRecord>& a, const std::vector<TripRecord>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(TripRecord)) == 0;
}

TEST(UnitRead, AsksForTheIdOnlyWhenToldAndLetsTheUnitGoAsTold)
{
    struct Case {
        UnitIdQuery id;
        AfterRead after;
    };
    for (const Case c : {Case{UnitIdQuery::Skip, AfterRead::Disconnect}, Case{UnitIdQuery::Ask, AfterRead::Disconnect},
                         Case{UnitIdQuery::Ask, AfterRead::StayConnected}}) {
        // Each case needs its own rig, because a read told to disconnect leaves the device
        // unconnected for whatever follows.
        test::InProcessRig rig(NoisyUnit());
        UnitRead read;
        const Outcome outcome = ReadUnit(rig.Context(), {TripLogExtent::StoredRecords, c.id, c.after}, read);
        ASSERT_TRUE(outcome.completed());
        // The unit holds an ID in every case, so an empty unitId here comes from the query being
        // Skip and not from the unit lacking one.
        EXPECT_EQ(read.unitId.has_value(), c.id == UnitIdQuery::Ask);
        if (read.unitId) {
            EXPECT_EQ(*read.unitId, kUnitId);
        }
        EXPECT_EQ(rig.device->isConnected(), c.after == AfterRead::StayConnected);
        EXPECT_EQ(read.firmwareMajor, 1);
        EXPECT_EQ(read.firmwareMinor, 5);
        EXPECT_EQ(read.area.start, 0x1000u);
        EXPECT_EQ(read.area.count, 3000u);
        // The stored records, then the current point.
        ASSERT_EQ(read.records.size(), 1235u);
        // 0x1000 is the area start checked above. Only the 1234 stored records are compared with
        // the flash; the last entry, the current point, is covered by the size check alone.
        EXPECT_EQ(std::memcmp(read.records.data(), rig.State().flash.data() + 0x1000, 1234 * TripRecord::kSize), 0);
    }
}

// A keeper is given every read with the unit's ID, asked for or not; one it
// fails says why in one line and the read still counts.
TEST(UnitRead, AKeeperKeepsEachReadAndAFailedOneStopsNothing)
{
    for (const bool keeps : {true, false}) {
        SCOPED_TRACE(keeps ? "kept" : "not kept");
        test::InProcessRig rig(NoisyUnit());
        std::optional<uint64_t> idSeen;
        std::size_t recordsSeen = 0;
        // The keeper only notes what it was handed and then reports success or failure, so the
        // checks below can tell what it saw from what the caller got back in `read`.
        const ReadKeeper keeper = [&](const UnitRead& r) {
            idSeen = r.unitId;
            recordsSeen = r.records.size();
            return keeps ? KeptRead{true, 7, {}} : KeptRead{false, 0, "the disk is full"};
        };
        UnitRead read;
        // The keeper is passed by address and must therefore outlive the call. The query is Skip,
        // yet idSeen must still come out as kUnitId.
        const Outcome outcome = ReadUnit(
            rig.Context(), {TripLogExtent::StoredRecords, UnitIdQuery::Skip, AfterRead::Disconnect, &keeper}, read);
        EXPECT_TRUE(outcome.completed());
        EXPECT_EQ(idSeen, kUnitId);
        EXPECT_EQ(recordsSeen, 1235u);
        EXPECT_EQ(read.records.size(), 1235u);
        // The line must appear when the keeper fails and must be absent when it succeeds. It ends
        // with the keeper's own error text, so changing that text above means changing it here.
        EXPECT_EQ(rig.ui.lines.contains(QStringLiteral(
                      "Resorna sparades inte i arkivet på den här datorn: the disk is full")),
                  !keeps)
            << rig.ui.lines.join('\n').toStdString();
        EXPECT_FALSE(rig.device->isConnected());
    }
}

// The dump played as a unit, read the way the front ends read one.
Outcome ReadThroughLink(const std::vector<uint8_t>& bytes, const std::string& name, TripLogExtent extent,
                        UnitRead& read)
{
    // Bytes that do not parse as a dump end here as ReadFailed, with the parser's error text
    // dropped. Otherwise the dump moves into a link that the device owns, and ReadUnit runs
    // against that device as it would against a real unit.
    ServiceDump dump;
    std::string error;
    if (!ReadServiceDump(bytes, name, dump, error))
        return Outcome::Because(Reason::ReadFailed);
    LumvikDevice device(std::make_unique<DumpUnitLink>(std::move(dump)));
    RecordingUi ui;
    const Catalogue catalogue(Language::English);
    const OperationContext ctx{device, ui, catalogue, QLocale::c(), FixedClock(test::kRigNow)};
    return ReadUnit(ctx, {extent, UnitIdQuery::Ask}, read);
}

// Runs three geometry bytes against two extents, six combinations in all, and compares the linked
// read with the parsed one field by field.
TEST(DumpRead, GivesWhatTheDumpPlayedAsAUnitGives)
{
    for (const uint8_t identByte4 : {uint8_t{0x00}, uint8_t{0x01}, uint8_t{0x02}}) {
        for (const TripLogExtent extent : {TripLogExtent::StoredRecords, TripLogExtent::WholeArea}) {
            SCOPED_TRACE(testing::Message() << "ident4 " << int(identByte4) << " whole " << (extent == TripLogExtent::WholeArea));
            const std::vector<uint8_t> bytes = test::DumpBytes(NoisyUnit(identByte4));
            UnitRead linked;
            ASSERT_TRUE(ReadThroughLink(bytes, kDumpName, extent, linked).completed());
            UnitRead parsed;
            std::string error;
            ASSERT_EQ(ReadUnitFromDump(bytes, kDumpName, extent, parsed, error), DumpReadFault::None) << error;
            EXPECT_EQ(parsed.unitId, linked.unitId);
            // Agreement alone would also hold if both reads gave no ID, so the value is checked
            // against the constant as well.
            EXPECT_EQ(parsed.unitId, std::optional<uint64_t>(kUnitId));
            EXPECT_EQ(parsed.firmwareMajor, linked.firmwareMajor);
            EXPECT_EQ(parsed.firmwareMinor, linked.firmwareMinor);
            EXPECT_EQ(parsed.area.start, linked.area.start);
            EXPECT_EQ(parsed.area.end, linked.area.end);
            EXPECT_EQ(parsed.area.count, linked.area.count);
            // Both extents add the current point at the end: 3000 + 1 for the whole area, 1234 + 1
            // for the stored records.
            EXPECT_EQ(parsed.records.size(), extent == TripLogExtent::WholeArea ? 3001u : 1235u);
            EXPECT_TRUE(SameRecords(parsed.records, linked.records));
        }
    }
}

// The ID is absent although NoisyUnit put one in the identity block: for a dump, the file name
// supplies it.
TEST(DumpRead, ANamelessDumpHasNoUnitIdAndTheDefaultFirmware)
{
    const std::vector<uint8_t> bytes = test::DumpBytes(NoisyUnit());
    UnitRead parsed;
    std::string error;
    ASSERT_EQ(ReadUnitFromDump(bytes, "", TripLogExtent::StoredRecords, parsed, error), DumpReadFault::None);
    EXPECT_FALSE(parsed.unitId.has_value());
    EXPECT_EQ(parsed.firmwareMajor, 1);
    EXPECT_EQ(parsed.firmwareMinor, 5);
}

TEST(DumpRead, RefusesWhereTheReadOfTheDumpAsAUnitRefuses)
{
    struct Case {
        const char* what;
        // Changes the unit before its bytes are dumped. The firmware case leaves the unit alone
        // and varies only the name.
        std::function<void(sim::UnitState&)> damage;
        std::string name;
        DumpReadFault fault;
    };
    // XOR with 0x55 changes the EEPROM byte whatever it held, and 3001 is one more than the 3000
    // records the area has room for.
    const std::vector<Case> cases = {
        {"no index", [](sim::UnitState& s) { s.flash[0] = 0x07; }, kDumpName, DumpReadFault::NoTripLog},
        {"old firmware", [](sim::UnitState&) {}, "0004A3B2C1D0E5F6_0.7c3_3A7F.LumvikEEFlash",
         DumpReadFault::FirmwareTooOld},
        {"EEPROM checks", [](sim::UnitState& s) { s.eeprom[10] ^= 0x55; }, kDumpName,
         DumpReadFault::EepromChecksDisagree},
        {"nothing stored", [](sim::UnitState& s) { sim::SetStoredRecordCount(s, 0); }, kDumpName,
         DumpReadFault::NoRecords},
        {"count past the area", [](sim::UnitState& s) { sim::SetStoredRecordCount(s, 3001); }, kDumpName,
         DumpReadFault::CountBeyondArea},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh unit for each case keeps one case's damage from causing the next one's refusal.
        sim::UnitState unit = NoisyUnit();
        c.damage(unit);
        const std::vector<uint8_t> bytes = test::DumpBytes(unit);
        UnitRead parsed;
        std::string error;
        EXPECT_EQ(ReadUnitFromDump(bytes, c.name, TripLogExtent::StoredRecords, parsed, error), c.fault);
        UnitRead linked;
        const Outcome outcome = ReadThroughLink(bytes, c.name, TripLogExtent::StoredRecords, linked);
        EXPECT_FALSE(outcome.completed());
        // For the other faults it is enough that the linked read does not complete; only an empty
        // log has its reason compared too.
        if (c.fault == DumpReadFault::NoRecords) {
            EXPECT_EQ(outcome.reason, Reason::NoData);
        }
    }
}

TEST(DumpRead, BytesThatAreNoDumpSaySo)
{
    // The name passed below is a good one, so the refusal can only come from the bytes.
    const std::vector<uint8_t> bytes(1000, 0xFF);
    UnitRead parsed;
    std::string error;
    EXPECT_EQ(ReadUnitFromDump(bytes, kDumpName, TripLogExtent::StoredRecords, parsed, error), DumpReadFault::NotADump);
    EXPECT_NE(error.find("not a service dump"), std::string::npos) << error;
}

}  // namespace
}  // namespace lumvik::ops_test
