// Frame-level tests of the virtual unit: bytes in, answer bytes out.

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "sim/virtual_unit.h"
#include "tests/sim/frames.h"

namespace lumvik::sim {
namespace {

using namespace test;

// A 32-Mbit Lumvik whose flash and EEPROM hold a recognisable pattern.
UnitState PatternedLumvik()
{
    UnitState s = MakeLumvik(1, 5, 0x00, true);
    // The factor 7 makes the 256 bytes of one page all differ, and i >> 8 shifts the next page by
    // one: address 0 holds 0x00 and 0x100 holds 0x01, so a read from the neighbouring page shows.
    // The fills also overwrite the flash index and the EEPROM check bytes, so the state suits
    // frame tests only.
    for (std::size_t i = 0; i < s.flash.size(); ++i)
        s.flash[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    for (std::size_t i = 0; i < s.eeprom.size(); ++i)
        s.eeprom[i] = static_cast<uint8_t>(0x40 + i);
    for (std::size_t i = 0; i < s.idBlock.size(); ++i)
        s.idBlock[i] = static_cast<uint8_t>(255 - i);
    return s;
}

Bytes Answer(VirtualUnit& unit, const Bytes& frame)
{
    unit.Feed(frame);
    return unit.TakeOutput();
}

std::string Answer(VirtualUnit& unit, const std::string& frame)
{
    unit.Feed(frame);
    return AsText(unit.TakeOutput());
}

Bytes Slice(const std::vector<uint8_t>& v, std::size_t from, std::size_t n)
{
    return Bytes(v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(from + n));
}

// ---- raw dialect ----------------------------------------------------------

TEST(VirtualUnitRaw, ReadCommandsAnswerDataThenAck)
{
    VirtualUnit unit(PatternedLumvik());
    const UnitState& s = unit.State();
    // The flash is 0x420000 bytes, so the read at end - 2 gets the bytes at 0x41FFFE and 0x41FFFF
    // and then two 0xFF, with no wrap to address 0.
    const uint32_t end = static_cast<uint32_t>(s.flash.size());

    struct Case {
        const char* what;
        Bytes frame;
        Bytes data;
    };
    // The expected data are copied from the unit's own memory before a frame is sent, which works
    // because none of these commands changes it. The ack follows even a read of nothing, where it
    // is the whole answer.
    const Case cases[] = {
        {"ident", Raw('a'), Bytes(s.ident.begin(), s.ident.end())},
        {"flash", ReadFrame(0x012345, 300), Slice(s.flash, 0x012345, 300)},
        {"flash, one whole transfer", ReadFrame(0, 4096), Slice(s.flash, 0, 4096)},
        {"flash, nothing", ReadFrame(0x100, 0), {}},
        {"flash past its end reads erased", ReadFrame(end - 2, 4), Concat(Slice(s.flash, end - 2, 2), {0xFF, 0xFF})},
        {"eeprom 128", Raw('g', {0x00, 0x80}), Slice(s.eeprom, 0, 128)},
        {"id block", Raw('i'), Bytes(s.idBlock.begin(), s.idBlock.end())},
        {"status without a refusal", kStatusRequest, {0x00}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Answer(unit, c.frame), Concat(c.data, {kAck})) << c.what;
}

TEST(VirtualUnitRaw, AddressesAreLittleEndian24Bit)
{
    // Address and length are both three bytes, so 02 00 00 is a length of 2. The frame is spelled
    // out here because the same byte-order mistake in ReadFrame and in the unit would cancel out.
    VirtualUnit unit(PatternedLumvik());
    // 45 23 01 is address 0x012345.
    EXPECT_EQ(Answer(unit, Raw('e', {0x45, 0x23, 0x01, 0x02, 0x00, 0x00})),
              Concat(Slice(unit.State().flash, 0x012345, 2), {kAck}));
    ASSERT_EQ(unit.Log().size(), 1u);
    EXPECT_EQ(unit.Log()[0].address, 0x012345u);
    EXPECT_EQ(unit.Log()[0].length, 2u);
}

TEST(VirtualUnitRaw, ProgramAndEepromWriteChangeMemoryAndAck)
{
    VirtualUnit unit(MakeLumvik(1, 5, kIdent4Flash128));
    const Bytes data{1, 2, 3, 4, 5};
    EXPECT_EQ(Answer(unit, ProgramFrame(0x1000, data)), Bytes{kAck});
    // The slice starts one byte before the data and ends one after, so a program that is shifted
    // or spills over shows in the 0xFF at either side.
    EXPECT_EQ(Slice(unit.State().flash, 0x0FFF, 7), (Bytes{0xFF, 1, 2, 3, 4, 5, 0xFF}));
    EXPECT_EQ(Answer(unit, ReadFrame(0x1000, 5)), Concat(data, {kAck}));

    // A 256-byte image travels with the size byte 0x00.
    Bytes image(256);
    std::iota(image.begin(), image.end(), 0);
    EXPECT_EQ(Answer(unit, EepromWriteFrame(image)), Bytes{kAck});
    EXPECT_EQ(unit.State().eeprom, image);
    EXPECT_EQ(Answer(unit, Raw('g', {0x00, 0x00})), Concat(image, {kAck}));
    // Entry 2 is the EEPROM write, after the program and the read. The log holds the decoded size
    // 256, not the 0 sent in the frame.
    EXPECT_EQ(unit.Log()[2].length, 256u);
}

TEST(VirtualUnitRaw, EndOfConnectionAnswersNothingButIsLogged)
{
    // This command gets not even an ack, so a client must not wait for one.
    VirtualUnit unit;
    EXPECT_TRUE(Answer(unit, Raw('b')).empty());
    EXPECT_EQ(LettersOf(unit.Log()), "b");
}

TEST(VirtualUnitRaw, LogKeepsTheChunkingOfReadsAndPrograms)
{
    VirtualUnit unit;
    for (auto [address, length] : {std::pair{0u, 4096u}, {4096u, 4096u}, {8192u, 1808u}})
        unit.Feed(ReadFrame(address, length));
    const Bytes page(528, 0x11);
    // The first program covers 1000 to 1055 and ends at the 528-byte page boundary 1056; a full
    // page follows up to 1584, and the last 416 bytes complete the 1000.
    unit.Feed(ProgramFrame(1000, std::span(page).first(56)));
    unit.Feed(ProgramFrame(1056, page));
    unit.Feed(ProgramFrame(1584, std::span(page).first(416)));
    EXPECT_EQ(LengthsOf(unit.Log(), 'e'), (std::vector<uint32_t>{4096, 4096, 1808}));
    EXPECT_EQ(LengthsOf(unit.Log(), 'd'), (std::vector<uint32_t>{56, 528, 416}));
    EXPECT_EQ(unit.Log()[4].address, 1056u);
    // A read sends its data and one ack, a program only an ack: 10003 + 3 = 10006 bytes. Output
    // that has not been taken yet counts too.
    EXPECT_EQ(unit.BytesSent(), 4097u + 4097u + 1809u + 3u);
}

TEST(VirtualUnitRaw, ParserResynchronisesOnStartBytes)
{
    VirtualUnit unit;
    const Bytes ident = Concat(Bytes(unit.State().ident.begin(), unit.State().ident.end()), {kAck});

    // Stray bytes, an unknown letter and a doubled start byte before a frame.
    EXPECT_EQ(Answer(unit, Bytes{0x00, 0x55, 0x2A, 'z', 0x13, 0x2A, 0x2A, 'a'}), ident);
    // A frame split into single bytes is answered once, when complete.
    const Bytes frame = ReadFrame(0, 3);
    for (std::size_t i = 0; i + 1 < frame.size(); ++i)
        EXPECT_TRUE(Answer(unit, Bytes{frame[i]}).empty());
    EXPECT_EQ(Answer(unit, Bytes{frame.back()}).size(), 4u);
    // A frame left incomplete is dropped on a quiet line; the next one is served.
    unit.Feed(Bytes{0x2A, 'e', 0x00});
    EXPECT_TRUE(unit.HasPartialFrame());
    // Address and length bytes are binary, so without the drop the start of the next frame could
    // be taken for the missing ones.
    unit.DropPartialFrame();
    EXPECT_EQ(Answer(unit, Raw('a')), ident);
    // Neither the unknown letter nor the dropped frame is in the log: the 'e' here is the read
    // sent byte by byte.
    EXPECT_EQ(LettersOf(unit.Log()), "aea");
}

TEST(VirtualUnitRaw, NakThenStatusRequestReportsTheFlagsOnce)
{
    VirtualUnit unit(PatternedLumvik());
    // The second argument holds the flags that the next status request reports. Reading them
    // clears them, so a second request gets 0x00 and a client has one chance to learn the reason.
    unit.SetFaults({.rules = {FaultRule::Nak('e', 0x80)}});
    // The data bytes come as usual, then NAK instead of ACK.
    EXPECT_EQ(Answer(unit, ReadFrame(0, 4)), Concat(Slice(unit.State().flash, 0, 4), {kNak}));
    EXPECT_EQ(Answer(unit, kStatusRequest), (Bytes{0x80, kAck}));
    EXPECT_EQ(Answer(unit, kStatusRequest), (Bytes{0x00, kAck}));
}

TEST(VirtualUnitRaw, OccurrenceLimitsAFaultToTheKthFrameOfItsLetter)
{
    VirtualUnit unit;
    // The last argument picks the second 'e' frame since the rule was set. If the 'a' frames
    // counted, the first read would be hit instead.
    unit.SetFaults({.rules = {FaultRule::WrongAck('e', 0x9A, 2)}});
    std::vector<uint8_t> acks;
    for (int i = 0; i < 3; ++i) {
        unit.Feed(Raw('a'));  // other letters do not count
        acks.push_back(Answer(unit, ReadFrame(0, 1)).back());
        unit.TakeOutput();
    }
    EXPECT_EQ(acks, (std::vector<uint8_t>{kAck, 0x9A, kAck}));
    // Setting the faults again restarts the count.
    unit.SetFaults({.rules = {FaultRule::WrongAck('e', 0x9A, 1)}});
    // This is the fourth read the unit gets, yet it counts as the first under the new rule.
    EXPECT_EQ(Answer(unit, ReadFrame(0, 1)).back(), 0x9A);
}

// Each answer fault against the same command without it.
TEST(VirtualUnitRaw, AnswerFaultsChangeTheAnswerAsNamed)
{
    struct Case {
        const char* what;
        std::vector<FaultRule> rules;
        Bytes frame;
        std::function<Bytes(Bytes)> expected;  // from the fault-free answer
    };
    // Offsets and lengths count over the whole answer, ack included. An ident answer has six data
    // bytes, so Corrupt at 6 hits the ack, and without a mask it flips all eight bits. In the last
    // case a read of two bytes puts the ack at index 2: Corrupt changes index 0 and Nak replaces
    // the ack, so neither hides the other.
    const Case cases[] = {
        {"wrong ack", {FaultRule::WrongAck('a', 0x9A)}, Raw('a'),
         [](Bytes b) { b.back() = 0x9A; return b; }},
        {"short by the ack", {FaultRule::Short('e', 1)}, ReadFrame(0, 10),
         [](Bytes b) { b.pop_back(); return b; }},
        {"short by three", {FaultRule::Short('g', 3)}, Raw('g', {0x00, 0x80}),
         [](Bytes b) { b.erase(b.end() - 3, b.end()); return b; }},
        {"corrupt data byte", {FaultRule::Corrupt('i', 5, 0x01)}, Raw('i'),
         [](Bytes b) { b[5] ^= 0x01; return b; }},
        {"corrupt offset past the data hits the ack", {FaultRule::Corrupt('a', 6)}, Raw('a'),
         [](Bytes b) { b[6] ^= 0xFF; return b; }},
        {"no answer", {FaultRule::NoAnswer('e')}, ReadFrame(0, 10), [](Bytes) { return Bytes{}; }},
        {"rule for another letter", {FaultRule::NoAnswer('g')}, ReadFrame(0, 10), [](Bytes b) { return b; }},
        {"letter 0 matches every command", {FaultRule::WrongAck(0, 0x00)}, Raw('i'),
         [](Bytes b) { b.back() = 0x00; return b; }},
        {"status unanswered", {FaultRule::StatusUnanswered()}, kStatusRequest, [](Bytes) { return Bytes{}; }},
        {"status second byte", {FaultRule::StatusSecondByte(0x07)}, kStatusRequest,
         [](Bytes b) { b[1] = 0x07; return b; }},
        {"two rules at once", {FaultRule::Corrupt('e', 0, 0x0F), FaultRule::Nak('e', 0x01)}, ReadFrame(8, 2),
         [](Bytes b) { b[0] ^= 0x0F; b[2] = kNak; return b; }},
    };
    for (const Case& c : cases) {
        VirtualUnit clean(PatternedLumvik());
        VirtualUnit faulty(PatternedLumvik());
        faulty.SetFaults({.rules = c.rules});
        EXPECT_EQ(Answer(faulty, c.frame), c.expected(Answer(clean, c.frame))) << c.what;
    }
}

TEST(VirtualUnitRaw, WriteFaultsAcknowledgeButSpoilTheMemory)
{
    const Bytes data{0x10, 0x20, 0x30, 0x40};
    struct Case {
        FaultRule rule;
        Bytes stored;
    };
    // WriteByteWrong takes an offset within the written data and a mask: the byte at offset 2 goes
    // from 0x30 to 0x31. The ack is the same in each case, so a client finds such a fault only by
    // reading back.
    const Case cases[] = {
        {FaultRule::WriteNotStored('d'), {0xFF, 0xFF, 0xFF, 0xFF}},
        {FaultRule::WriteByteWrong('d', 2, 0x01), {0x10, 0x20, 0x31, 0x40}},
        {FaultRule::WriteNotStored('f'), data},  // another letter: the program sticks
    };
    for (const Case& c : cases) {
        VirtualUnit unit;
        unit.SetFaults({.rules = {c.rule}});
        EXPECT_EQ(Answer(unit, ProgramFrame(0x2000, data)), Bytes{kAck});
        EXPECT_EQ(Slice(unit.State().flash, 0x2000, 4), c.stored) << static_cast<int>(c.rule.kind);
    }

    VirtualUnit unit;
    // This has to be a copy: a reference would follow the unit's memory, and the comparison below
    // could not fail.
    const std::vector<uint8_t> before = unit.State().eeprom;
    unit.SetFaults({.rules = {FaultRule::WriteNotStored('f')}});
    EXPECT_EQ(Answer(unit, EepromWriteFrame(Bytes(128, 0x55))), Bytes{kAck});
    EXPECT_EQ(unit.State().eeprom, before);
}

TEST(VirtualUnitRaw, SilentUnitNeitherAnswersNorActs)
{
    VirtualUnit unit;
    unit.SetFaults({.silent = true});
    // Both frames are still parsed and logged with the reason they were ignored, but programming
    // 0x00 at address 0 must leave the erased 0xFF there.
    EXPECT_TRUE(Answer(unit, Concat(Raw('a'), ProgramFrame(0, Bytes{0x00}))).empty());
    EXPECT_EQ(unit.State().flash[0], 0xFF);
    ASSERT_EQ(unit.Log().size(), 2u);
    EXPECT_EQ(unit.Log()[1].ignored, Ignored::Silent);
}

TEST(VirtualUnitRaw, UnplugFaultCutsTheAnswerAfterNBytes)
{
    VirtualUnit unit(PatternedLumvik());
    // The limit runs over several answers: the ident takes 7 of the 10 bytes, so the read of 100
    // gets out only 3 before the cut. The unplug request appears only then, and the unit stays
    // dead until PowerCycle.
    unit.SetFaults({.unplugAfterBytes = 10});
    EXPECT_EQ(Answer(unit, Raw('a')).size(), 7u);
    EXPECT_FALSE(unit.UnplugRequested());
    EXPECT_EQ(Answer(unit, ReadFrame(0, 100)), Slice(unit.State().flash, 0, 3));
    EXPECT_TRUE(unit.TakeUnplugRequest());
    EXPECT_TRUE(Answer(unit, Raw('a')).empty());
    // Power comes back with the next plug-in.
    unit.PowerCycle();
    EXPECT_EQ(Answer(unit, Raw('a')).size(), 7u);
}

// ---- hex dialect ----------------------------------------------------------

UnitState PatternedNavimotra(UsbIdentity usb = UsbIdentity::Ftdi)
{
    UnitState s = MakeNavimotra(2, 5, usb, true, 2);
    for (std::size_t i = 0; i < s.flash.size(); ++i)
        s.flash[i] = static_cast<uint8_t>(i ^ (i >> 8));
    // The fill left 5 at this offset, so the chip code 2 has to be put back after it; the flash
    // geometry is derived from this byte.
    s.flash[kNavimotraChipCodeOffset] = 2;
    for (std::size_t i = 0; i < s.eeprom.size(); ++i)
        s.eeprom[i] = static_cast<uint8_t>(3 * i);
    return s;
}

TEST(VirtualUnitHex, CommandsAnswerUpperCaseHexPairs)
{
    VirtualUnit unit(PatternedNavimotra());
    const UnitState& s = unit.State();
    // An 'A' answers one value, 00. The ident goes out with no closing value, while the EEPROM
    // dump has one after its 128 bytes: 129 values, 258 characters.
    EXPECT_EQ(Answer(unit, Hex('A')), "00");
    EXPECT_EQ(Answer(unit, Hex('B')), HexText(s.navimotraIdent));
    EXPECT_EQ(s.navimotraIdent[0], 5);  // minor first
    EXPECT_EQ(s.navimotraIdent[1], 2);

    const std::string eeprom = Answer(unit, Hex('J'));
    ASSERT_EQ(eeprom.size(), 2u * 129);
    EXPECT_EQ(eeprom.substr(0, 256), HexText(s.eeprom));
    EXPECT_EQ(Answer(unit, Hex('D')), "");
}

TEST(VirtualUnitHex, SetAddressThenBlocksAdvanceTheFlashPointer)
{
    VirtualUnit unit(PatternedNavimotra());
    const std::vector<uint8_t>& flash = unit.State().flash;
    // The address goes most significant byte first.
    EXPECT_EQ(Answer(unit, Hex('E', "000400")).size(), 2u);
    EXPECT_EQ(unit.State().navimotraFlashPointer, 0x400u);
    // Each 'F' sends 1024 data bytes and one closing value but moves the pointer by 1024 only, so
    // the second block starts at 0x800 without a new 'E'.
    for (uint32_t block = 0; block < 2; ++block) {
        const std::string answer = Answer(unit, Hex('F'));
        ASSERT_EQ(answer.size(), 2u * 1025);
        EXPECT_EQ(answer.substr(0, 2048), HexText(Slice(flash, 0x400 + 1024 * block, 1024))) << block;
    }
    // The chip code sits in byte 5 of the first block.
    Answer(unit, Hex('E', "000000"));
    EXPECT_EQ(Answer(unit, Hex('F')).substr(10, 2), "02");
}

TEST(VirtualUnitHex, SpeedCodesChangeTheUnitsSpeedWithoutAnswer)
{
    VirtualUnit unit(MakeNavimotra());
    // This unit hears a client at any speed, so the next code still arrives although the client
    // never follows the change.
    for (auto [code, baud] : {std::pair{"01", 250000u}, {"67", 4800u}, {"33", 9600u}, {"55", 9600u}}) {
        EXPECT_EQ(Answer(unit, Hex('C', code)), "") << code;
        EXPECT_EQ(unit.State().unitBaud, baud) << code;
    }
}

TEST(VirtualUnitHex, FaultsWorkOnCharactersAndValues)
{
    struct Case {
        const char* what;
        FaultRule rule;
        std::function<std::string(std::string)> expected;
    };
    // Short and BadHex count characters, while Corrupt counts values. Value 1 is characters 2 and
    // 3, and 0x02 ^ 0x10 = 0x12, so only the first of the two digits changes.
    const Case cases[] = {
        {"one character short", FaultRule::Short('B', 1), [](std::string s) { s.pop_back(); return s; }},
        {"bad digit", FaultRule::BadHex('B', 3), [](std::string s) { s[3] = 'G'; return s; }},
        {"corrupt value", FaultRule::Corrupt('B', 1, 0x10),
         [](std::string s) { s[2] = '1'; return s; }},  // value 1 is the major version, 0x02
        {"no answer", FaultRule::NoAnswer('B'), [](std::string) { return std::string(); }},
    };
    for (const Case& c : cases) {
        VirtualUnit clean(MakeNavimotra(2, 5));
        VirtualUnit faulty(MakeNavimotra(2, 5));
        faulty.SetFaults({.rules = {c.rule}});
        EXPECT_EQ(Answer(faulty, Hex('B')), c.expected(Answer(clean, Hex('B')))) << c.what;
    }
}

TEST(VirtualUnitHex, MalformedFramesAreLoggedNotAnswered)
{
    VirtualUnit unit(MakeNavimotra());
    // The frames fail in different ways: too few address digits, a parameter where none belongs,
    // an unknown letter, and digits that are not hex.
    for (const char* frame : {"&E12\r\n", "&A0\r\n", "&Q\r\n", "&CXY\r\n"})
        EXPECT_EQ(Answer(unit, std::string(frame)), "") << frame;
    for (const ReceivedCommand& c : unit.Log())
        EXPECT_EQ(c.ignored, Ignored::Malformed) << c.letter;
    // A raw start byte inside a hex line abandons it; the frame after is served.
    EXPECT_EQ(Answer(unit, std::string("&B*&A\r\n")), "00");
}

// ---- families, dialects, speeds ---------------------------------------------

TEST(VirtualUnitFamilies, EachFamilyIgnoresTheOtherDialect)
{
    struct Case {
        UnitState state;
        Bytes frames;
    };
    const Bytes hexFrames = Concat(Bytes{'&', 'A', '\r', '\n'}, Bytes{'&', 'B', '\r', '\n'});
    const Bytes rawFrames = Concat(Raw('a'), Concat(Raw('g', {0x00, 0x80}), Raw('i')));
    const Case cases[] = {{MakeLumvik(), hexFrames}, {MakeNavimotra(), rawFrames}};
    for (const Case& c : cases) {
        VirtualUnit unit(c.state);
        EXPECT_TRUE(Answer(unit, c.frames).empty());
        // Frames of the other dialect are still recognised one by one, so the log has an entry for
        // each: two hex frames or three raw ones.
        ASSERT_EQ(unit.Log().size(), c.frames == hexFrames ? 2u : 3u);
        for (const ReceivedCommand& cmd : unit.Log())
            EXPECT_EQ(cmd.ignored, Ignored::WrongDialect) << cmd.letter;
    }
}

TEST(VirtualUnitFamilies, FtdiUnitAt4800HearsOnlyItsOwnSpeed)
{
    VirtualUnit unit(MakeNavimotra(2, 5, UsbIdentity::Ftdi, true, 2, /*onlyAt4800=*/true));
    // The client's probing: eleven probes at 9600, then at 4800.
    unit.SetClientBaud(9600);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(Answer(unit, Hex('A')), "");
    unit.SetClientBaud(4800);
    EXPECT_EQ(Answer(unit, Hex('A')), "00");
    EXPECT_EQ(Answer(unit, Hex('B')).size(), 36u);

    // Raised to 250000 the unit no longer hears 4800, but hears 250000.
    EXPECT_EQ(Answer(unit, Hex('C', "01")), "");
    // The unit changes speed as soon as it has the command. The client is still at 4800, so this
    // frame is lost; it has to follow before it sends again.
    EXPECT_EQ(Answer(unit, Hex('B')), "");
    unit.SetClientBaud(250000);
    EXPECT_EQ(Answer(unit, Hex('B')).size(), 36u);
    // Returned to 4800 by the disconnect.
    EXPECT_EQ(Answer(unit, Hex('C', "67")), "");
    EXPECT_EQ(Answer(unit, Hex('B')), "");
    unit.SetClientBaud(4800);
    EXPECT_EQ(Answer(unit, Hex('B')).size(), 36u);

    const auto& log = unit.Log();
    EXPECT_EQ(log[0].ignored, Ignored::WrongSpeed);
    EXPECT_EQ(log[0].clientBaud, 9600u);
    // Heard are the 'A' and 'B' at 4800, the 'C' that raises the speed, the 'B' at 250000, the 'C'
    // that lowers it and the last 'B'. The probes at 9600 and the two frames sent at the old speed
    // are left out.
    EXPECT_EQ(LettersOf(log, /*heardOnly=*/true), "ABCBCB");
}

TEST(VirtualUnitFamilies, OtherUnitsHearEverySpeed)
{
    for (UnitState s : {MakeLumvik(), MakeNavimotra(2, 5, UsbIdentity::Own), MakeNavimotra(2, 5, UsbIdentity::Ftdi)}) {
        VirtualUnit unit(s);
        for (uint32_t baud : {300u, 4800u, 9600u, 250000u}) {
            unit.SetClientBaud(baud);
            const bool lumvik = s.family == Family::Lumvik;
            unit.Feed(lumvik ? Raw('a') : Bytes{'&', 'A', '\r', '\n'});
            // Seven bytes are six of ident and the ack; two are the characters 00. An FTDI unit
            // made without the 4800 restriction must answer even at 300.
            EXPECT_EQ(unit.TakeOutput().size(), lumvik ? 7u : 2u) << baud;
        }
    }
}

}  // namespace
}  // namespace lumvik::sim
