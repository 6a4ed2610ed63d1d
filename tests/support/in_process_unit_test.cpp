// The in-process line: what the tests that run on it rely on being as on a
// pseudo-terminal (tests/sim/pty_unit_test.cpp has the same cases there),
// and its clock.

#include <gtest/gtest.h>

#include "tests/sim/frames.h"
#include "tests/support/in_process_unit.h"

namespace lumvik::test {
namespace {

using sim::test::Bytes;
using sim::test::Concat;
using sim::test::Hex;
using sim::test::ProgramFrame;
using sim::test::Raw;
using sim::test::ReadFrame;

// Neighbouring flash bytes differ by 31, and the i >> 12 term shifts each 4096-byte block by one:
// byte 0 is 0 while byte 0x1000 is 1. Without it the blocks would be identical, and a read from
// the wrong one would pass.
sim::UnitState PatternedLumvik()
{
    sim::UnitState s = sim::MakeLumvik(1, 5, sim::kIdent4Flash128);
    for (std::size_t i = 0; i < s.flash.size(); ++i)
        s.flash[i] = static_cast<uint8_t>(i * 31 + (i >> 12));
    return s;
}

bool Write(SerialLink& link, const Bytes& b) { return link.Write(b.data(), b.size()); }
bool Write(SerialLink& link, const std::string& s) { return Write(link, Bytes(s.begin(), s.end())); }

// Shrinks the result to the count the link delivered, so comparing it with the expected bytes also
// checks for a short read.
Bytes Read(SerialLink& link, std::size_t n)
{
    Bytes b(n);
    b.resize(link.Read(b.data(), n));
    return b;
}

// The link holds a reference to the unit, so `unit` must stay declared first: it is then built
// before the link and destroyed after it.
struct Line {
    explicit Line(sim::UnitState state = PatternedLumvik(), InProcessOptions options = {})
        : unit(std::move(state), options), link(unit)
    {
        link.FindAndOpen(9600);
    }
    InProcessUnit unit;
    InProcessUnitLink link;
};

TEST(InProcessLine, AnswersEveryFrameAtOnceAndCountsOnlyTheWaits)
{
    Line line;
    const sim::UnitState s = line.unit.StateCopy();
    ASSERT_TRUE(line.link.IsOpen());
    ASSERT_TRUE(Write(line.link, Raw('a')));
    // The identity bytes plus the closing acknowledge byte.
    EXPECT_EQ(line.link.BytesWaiting(), 7u);
    EXPECT_EQ(Read(line.link, 7), Concat(Bytes(s.ident.begin(), s.ident.end()), {sim::kAck}));
    ASSERT_TRUE(Write(line.link, ProgramFrame(0x40, Bytes{9, 8, 7})));
    EXPECT_EQ(Read(line.link, 1), Bytes{sim::kAck});
    // The frame writes 9, 8, 7 from address 0x40, so 0x41 holds the second byte.
    EXPECT_EQ(line.unit.StateCopy().flash[0x41], 8);
    // Each read so far got its full count, and only a short read or a Sleep moves the clock.
    EXPECT_EQ(line.link.NowMs(), 0);

    // Purge drops what was not read; a read that comes up short costs the
    // serial port's time-out of 2 ms per byte + 1000 ms.
    ASSERT_TRUE(Write(line.link, ReadFrame(0, 100)));
    EXPECT_TRUE(line.link.Purge());
    EXPECT_EQ(line.link.BytesWaiting(), 0u);
    EXPECT_TRUE(Read(line.link, 7).empty());
    // 2 x 7 + 1000 for the empty read; the Sleep below brings it to 1264.
    EXPECT_EQ(line.link.NowMs(), 1014);
    line.link.Sleep(250);
    EXPECT_EQ(line.link.NowMs(), 1264);
    // The purge discarded the answer, not the command, so the 'e' is still logged.
    EXPECT_EQ(sim::LettersOf(line.unit.Log()), "ade");
}

TEST(InProcessLine, UnitLearnsTheClientsLineSpeed)
{
    Line line(*sim::MakeSample("navimotra-ftdi4800"));
    ASSERT_TRUE(Write(line.link, Hex('A')));
    ASSERT_EQ(line.unit.Log().size(), 1u);
    // Line opened the link at 9600, which is not this unit's speed: the command is logged with the
    // speed it came at, but gets no answer.
    EXPECT_EQ(line.unit.Log()[0].clientBaud, 9600u);
    EXPECT_EQ(line.unit.Log()[0].ignored, sim::Ignored::WrongSpeed);
    EXPECT_EQ(line.link.BytesWaiting(), 0u);

    ASSERT_TRUE(line.link.SetBaud(4800));
    ASSERT_TRUE(Write(line.link, Hex('A')));
    EXPECT_EQ(sim::test::AsText(Read(line.link, 2)), "00");
    EXPECT_EQ(line.unit.Log().back().clientBaud, 4800u);
}

TEST(InProcessLine, IncompleteFrameIsDroppedOnlyOnAQuietLine)
{
    // The default time-out is 100 ms and the drop happens on reaching it, so 99 and 100 are the
    // two sides of the limit.
    for (int quietMs : {99, 100}) {
        SCOPED_TRACE(quietMs);
        Line line;
        ASSERT_TRUE(Write(line.link, Bytes{0x2A}));
        line.link.Sleep(quietMs);
        ASSERT_TRUE(Write(line.link, Bytes{'a'}));
        // Kept, the two halves make one frame; dropped, the 'a' is a stray byte.
        EXPECT_EQ(line.link.BytesWaiting(), quietMs < 100 ? 7u : 0u);
    }
}

TEST(InProcessLine, UnplugFaultDeliversNBytesThenHangsUp)
{
    Line line;
    const sim::UnitState s = line.unit.StateCopy();
    // The full answer would be 101 bytes, the 100 read and an acknowledge; the fault cuts it after
    // 10.
    line.unit.SetFaults({.unplugAfterBytes = 10});
    ASSERT_TRUE(Write(line.link, ReadFrame(0, 100)));
    // Until the client has read the last bytes the line takes writes, but
    // the unit hears nothing more.
    ASSERT_TRUE(Write(line.link, Raw('a')));
    EXPECT_EQ(line.link.BytesWaiting(), 10u);
    // Taking the tenth byte empties the queue, which closes the line within this same read, so the
    // missing 91 bytes cost no time-out.
    EXPECT_EQ(Read(line.link, 101), Bytes(s.flash.begin(), s.flash.begin() + 10));
    EXPECT_EQ(line.link.NowMs(), 0) << "a hang-up ends the read at once";
    EXPECT_FALSE(line.unit.IsPlugged());
    // The 'a' was accepted by the link but never fed to the unit.
    EXPECT_EQ(sim::LettersOf(line.unit.Log()), "e");

    EXPECT_FALSE(Write(line.link, Raw('a')));
    EXPECT_FALSE(line.link.Flush());
    EXPECT_FALSE(line.link.SetBaud(9600));
    EXPECT_TRUE(line.link.IsOpen()) << "open until closed";
    // Needed before the next check: FindAndOpen on a link that is still open returns true without
    // looking at the plug.
    line.link.Close();
    EXPECT_FALSE(line.link.FindAndOpen(9600));
    EXPECT_EQ(line.link.OpenError(), Status::IoError);
}

TEST(InProcessLine, UnfetchedBytesOfAFiredUnplugAreGoneAfterTwoSeconds)
{
    Line line;
    line.unit.SetFaults({.unplugAfterBytes = 10});
    ASSERT_TRUE(Write(line.link, ReadFrame(0, 100)));
    // The fault fired at clock 0, so the line closes at 2000: one millisecond short, the bytes are
    // still there.
    line.link.Sleep(1999);
    EXPECT_EQ(line.link.BytesWaiting(), 10u);
    line.link.Sleep(1);
    EXPECT_EQ(line.link.BytesWaiting(), 0u);
    EXPECT_FALSE(line.unit.IsPlugged());
}

TEST(InProcessLine, UnplugHangsUpAnOpenLinkAndReplugPowerCycles)
{
    Line line(*sim::MakeSample("navimotra-ftdi4800"));
    ASSERT_TRUE(line.link.SetBaud(4800));
    // This command moves the unit to 250000, so the link has to change speed before the next frame
    // or the unit would ignore it.
    ASSERT_TRUE(Write(line.link, Hex('C', "01")));
    ASSERT_EQ(line.unit.StateCopy().unitBaud, 250000u);
    ASSERT_TRUE(line.link.SetBaud(250000));
    ASSERT_TRUE(Write(line.link, Hex('A')));
    ASSERT_EQ(line.link.BytesWaiting(), 2u);

    line.unit.Unplug();
    EXPECT_EQ(line.link.BytesWaiting(), 0u) << "what was not read is lost";
    EXPECT_TRUE(Read(line.link, 2).empty());
    EXPECT_FALSE(Write(line.link, Hex('A')));

    ASSERT_TRUE(line.unit.Replug());
    EXPECT_EQ(line.unit.StateCopy().unitBaud, 4800u) << "back at the power-on speed";
    // The unit is plugged in again, but its plug count is now 2 while the link still carries the 1
    // it took when it opened.
    EXPECT_FALSE(Write(line.link, Hex('A'))) << "a link open across the pull stays hung up";
    line.link.Close();
    // Reopening takes over the new plug count, and 4800 matches the speed the power cycle
    // restored.
    ASSERT_TRUE(line.link.FindAndOpen(4800));
    ASSERT_TRUE(Write(line.link, Hex('A')));
    EXPECT_EQ(sim::test::AsText(Read(line.link, 2)), "00");
}

}  // namespace
}  // namespace lumvik::test
