// The serial port as the tests over a pseudo-terminal use it: its waits
// scaled down, answers still arriving in time.

#include <gtest/gtest.h>

#include <chrono>

#include "sim/pty_unit.h"
#include "tests/support/pty_port.h"

namespace lumvik::test {
namespace {

TEST(PtyPort, ReadTimeOutIsScaledAndAnAnswerStillArrives)
{
    EXPECT_EQ(PosixSerialPort().TimeScale(), 1.0) << "the real line is not scaled";

    sim::PtyUnit unit(sim::MakeLumvik());
    auto port = PtyPort(unit.SlavePath());
    ASSERT_TRUE(port->FindAndOpen(9600));
    const uint8_t identify[2] = {0x2A, 'a'};
    uint8_t answer[7] = {};

    // A silent unit: the read gives up after the scaled 2 ms x 7 + 1000 ms.
    unit.SetFaults({.silent = true});
    ASSERT_TRUE(port->Write(identify, 2));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(port->Read(answer, 7), 0u);
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(static_cast<int>(1014 * kPtyTimeScale) - 5));
    EXPECT_LT(waited, std::chrono::milliseconds(1014));

    unit.SetFaults({});
    ASSERT_TRUE(port->Write(identify, 2));
    EXPECT_EQ(port->Read(answer, 7), 7u);
    EXPECT_EQ(answer[6], sim::kAck);
}

}  // namespace
}  // namespace lumvik::test
