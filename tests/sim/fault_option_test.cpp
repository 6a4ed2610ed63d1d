// The faults lumvik-sim takes from its command line, read into the engine's
// fault knobs.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sim/fault_option.h"

namespace lumvik::sim {
namespace {

// Each option has the form kind, an optional =value, a command letter and an optional occurrence,
// separated by colons. The parsed rule must equal the one built by the matching FaultRule factory.
TEST(FaultOption, EachKindBecomesItsKnob)
{
    struct Case {
        const char* fault;
        FaultRule expected;
    };
    // For example, nak=0x10:d:1 is a Nak with status 0x10 for the first d. Values may be decimal
    // or hex, and a value left out takes a default: 0x01 for nak, 0x9A for wrong-ack, a count of 1
    // for short. The word any becomes letter 0.
    const Case cases[] = {
        {"silent:a", FaultRule::NoAnswer('a')},
        {"nak:d", FaultRule::Nak('d', 0x01)},
        {"nak=0x10:d:1", FaultRule::Nak('d', 0x10, 1)},
        {"nak=255:g:2", FaultRule::Nak('g', 0xFF, 2)},
        {"wrong-ack:a", FaultRule::WrongAck('a', 0x9A)},
        {"wrong-ack=0:c:3", FaultRule::WrongAck('c', 0x00, 3)},
        {"short=3:e", FaultRule::Short('e', 3)},
        {"short:e:2", FaultRule::Short('e', 1, 2)},
        {"corrupt=5:g:1", FaultRule::Corrupt('g', 5, 0xFF, 1)},
        {"bad-hex=0X1f:B", FaultRule::BadHex('B', 0x1F)},
        {"no-stick:f", FaultRule::WriteNotStored('f')},
        {"write-wrong=7:d:4", FaultRule::WriteByteWrong('d', 7, 0xFF, 4)},
        {"silent:any", FaultRule::NoAnswer(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Faults faults;
        std::string error;
        ASSERT_TRUE(AddFaultOption(c.fault, faults, error)) << error;
        EXPECT_FALSE(faults.silent);
        EXPECT_FALSE(faults.unplugAfterBytes);
        ASSERT_EQ(faults.rules.size(), 1u);
        // The fields are compared one by one, so a field that the kind does not use must keep its
        // default as well.
        const FaultRule& r = faults.rules[0];
        EXPECT_EQ(r.letter, c.expected.letter);
        EXPECT_EQ(r.occurrence, c.expected.occurrence);
        EXPECT_EQ(r.kind, c.expected.kind);
        EXPECT_EQ(r.status, c.expected.status);
        EXPECT_EQ(r.ackByte, c.expected.ackByte);
        EXPECT_EQ(r.count, c.expected.count);
        EXPECT_EQ(r.offset, c.expected.offset);
        EXPECT_EQ(r.xorMask, c.expected.xorMask);
    }
}

TEST(FaultOption, TheWholeUnitsKnobsAndSeveralFaultsTogether)
{
    // The calls add to the same Faults: silent and unplug-after set knobs of the whole unit, while
    // the others append rules in the order given. The word silent alone concerns the unit; with a
    // letter it becomes a rule.
    Faults faults;
    std::string error;
    ASSERT_TRUE(AddFaultOption("silent", faults, error)) << error;
    ASSERT_TRUE(AddFaultOption("unplug-after=4096", faults, error)) << error;
    ASSERT_TRUE(AddFaultOption("nak=0x20:d", faults, error)) << error;
    ASSERT_TRUE(AddFaultOption("silent:a:2", faults, error)) << error;
    EXPECT_TRUE(faults.silent);
    EXPECT_EQ(faults.unplugAfterBytes, std::optional<uint64_t>(4096));
    ASSERT_EQ(faults.rules.size(), 2u);
    EXPECT_EQ(faults.rules[0].kind, FaultKind::Nak);
    EXPECT_EQ(faults.rules[1].kind, FaultKind::NoAnswer);
    EXPECT_EQ(faults.rules[1].occurrence, 2u);

    // Zero is a real value here and must stay distinct from an unset limit.
    Faults atOnce;
    ASSERT_TRUE(AddFaultOption("unplug-after=0", atOnce, error)) << error;
    EXPECT_EQ(atOnce.unplugAfterBytes, std::optional<uint64_t>(0));
}

TEST(FaultOption, WhatNamesNoFaultIsRefusedWithAReason)
{
    // The list covers unknown or upper-case kinds, missing or surplus parts and values out of
    // range: 256 does not fit a status byte, and occurrences count from 1. Some kinds also
    // restrict the letter, so no-stick refuses e and write-wrong refuses g.
    for (const char* fault : {"", "loud:a", "nak", "nak:", "nak:dd", "nak:1", "nak=256:d", "nak=x:d", "nak=:d",
                             "nak=-1:d", "nak:d:0", "nak:d:x", "nak:d:1:2", "short=0:a", "no-stick:e",
                             "no-stick:any", "no-stick=1:d", "write-wrong:g", "silent=1", "silent:", "unplug-after",
                             "unplug-after=", "unplug-after=5:a", "unplug-after=-1", "NAK:d"}) {
        SCOPED_TRACE(fault);
        Faults faults;
        // A rule already present lets the size check below notice both a rule added by a refused
        // option and one lost to it.
        faults.rules.push_back(FaultRule::Nak('e', 0x02));
        std::string error;
        EXPECT_FALSE(AddFaultOption(fault, faults, error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(faults.silent);
        EXPECT_FALSE(faults.unplugAfterBytes);
        EXPECT_EQ(faults.rules.size(), 1u) << "a refused fault leaves the faults as they were";
    }
}

}  // namespace
}  // namespace lumvik::sim
