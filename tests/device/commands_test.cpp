// Whole commands against an in-memory unit: a stop between blocks and during
// waits, a read without a unit family, and failure texts in the wire trace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stop_token>

#include "device/lumvik_device.h"
#include "link/tracing_link.h"
#include "tests/support/device_test_access.h"
#include "tests/support/fake_link.h"

namespace lumvik {
namespace {

using test::FakeLink;

const std::vector<uint8_t> kStatusRequest{0x2A, 0x63, 0x00};

DeviceIdentity Lumvik32Mbit()
{
    DeviceIdentity id;
    id.family = UnitFamily::Lumvik;
    id.firmwareMajor = 1;
    id.firmwareMinor = 5;
    id.geometry = {528, 8192, 528u * 8192u, 128};
    return id;
}

// A Lumvik in memory: flash reads answer their bytes (the low byte of each
// address) and ACK, programming frames answer ACK.
void AnswerLikeALumvik(FakeLink& l, const std::vector<uint8_t>& w)
{
    if (w.size() == 8 && w[0] == 0x2A && w[1] == 'e') {
        const uint32_t address = w[2] | (w[3] << 8) | (w[4] << 16);
        const uint32_t count = w[5] | (w[6] << 8) | (w[7] << 16);
        for (uint32_t i = 0; i < count; ++i)
            l.Queue({static_cast<uint8_t>(address + i)});
        l.Queue({kAck});
    } else if (w.size() >= 8 && w[0] == 0x2A && w[1] == 'd') {
        l.Queue({kAck});
    }
}

std::size_t FramesOf(const FakeLink& l, char letter)
{
    std::size_t n = 0;
    for (const auto& w : l.writes)
        n += w.size() >= 2 && w[1] == static_cast<uint8_t>(letter);
    return n;
}

// Asks for a stop once the position reaches `at`.
struct StopAt : ProgressSink {
    std::stop_source& source;
    int64_t at;
    StopAt(std::stop_source& s, int64_t position) : source(s), at(position) {}
    void SetProgressMaximum(int64_t) override {}
    void SetProgressPosition(int64_t position) override
    {
        if (position >= at)
            source.request_stop();
    }
};

struct Commands : ::testing::Test {
    std::stop_source stop;  // outlives the device, whose last disconnect may still call the link
    FakeLink* link = nullptr;
    std::unique_ptr<LumvikDevice> dev;

    void SetUp() override
    {
        auto l = std::make_unique<FakeLink>();
        link = l.get();
        dev = std::make_unique<LumvikDevice>(std::move(l));
        dev->SetStopToken(stop.get_token());
    }
    void AttachLumvik()
    {
        link->open = true;
        link->responder = AnswerLikeALumvik;
        DeviceTestAccess::Attach(*dev, Lumvik32Mbit());
    }
    Status status() const { return DeviceTestAccess::LastError(*dev).status; }
};

TEST_F(Commands, AStopEndsAFlashReadBeforeItsNextBlock)
{
    AttachLumvik();
    std::vector<uint8_t> out(5 * 4096, 0xEE);
    StopAt progress(stop, 2 * 4096);
    EXPECT_EQ(dev->ReadFlash(0x10000, static_cast<uint32_t>(out.size()), &progress, out.data()), Status::Cancelled);
    EXPECT_EQ(FramesOf(*link, 'e'), 2u);
    // Both blocks asked for arrived whole; nothing after them was touched.
    EXPECT_EQ(out[2 * 4096 - 1], static_cast<uint8_t>(0x10000 + 2 * 4096 - 1));
    EXPECT_EQ(out[2 * 4096], 0xEE);

    // With a token that does not stop the same read runs to its end.
    dev->SetStopToken({});
    link->writes.clear();
    EXPECT_EQ(dev->ReadFlash(0x10000, static_cast<uint32_t>(out.size()), nullptr, out.data()), Status::Ok);
    EXPECT_EQ(FramesOf(*link, 'e'), 5u);
}

TEST_F(Commands, AStopDuringAnExchangeLetsItFinish)
{
    AttachLumvik();
    // The stop comes while the unit answers the second block.
    link->responder = [this](FakeLink& l, const std::vector<uint8_t>& w) {
        AnswerLikeALumvik(l, w);
        if (FramesOf(l, 'e') == 2)
            stop.request_stop();
    };
    std::vector<uint8_t> out(3 * 4096, 0xEE);
    EXPECT_EQ(dev->ReadFlash(0, static_cast<uint32_t>(out.size()), nullptr, out.data()), Status::Cancelled);
    EXPECT_EQ(FramesOf(*link, 'e'), 2u);
    EXPECT_EQ(out[2 * 4096 - 1], static_cast<uint8_t>(2 * 4096 - 1));  // the second block was taken
    EXPECT_EQ(out[2 * 4096], 0xEE);
    EXPECT_TRUE(link->incoming.empty());  // its answer, ACK included, was read
}

TEST_F(Commands, AStopEndsProgrammingBeforeItsNextPageAndSkipsTheReadBack)
{
    AttachLumvik();
    const std::vector<uint8_t> data(5 * 528, 0x42);
    StopAt progress(stop, 3 * 528);
    EXPECT_EQ(DeviceTestAccess::Writer(*dev).ProgramFlash(528, static_cast<uint32_t>(data.size()), data.data(),
                                                          &progress),
              Status::Cancelled);
    EXPECT_EQ(FramesOf(*link, 'd'), 3u);
    EXPECT_EQ(FramesOf(*link, 'e'), 0u);
}

TEST_F(Commands, AStopWhileConnectingClosesTheLinkWithoutAFurtherProbe)
{
    // During the settle wait after opening: nothing is sent at all.
    link->onSleep = [this](FakeLink&, int) { stop.request_stop(); };
    EXPECT_EQ(dev->Connect(), Status::Cancelled);
    EXPECT_TRUE(link->writes.empty());
    EXPECT_FALSE(link->open);
    EXPECT_FALSE(dev->isConnected());

    // While waiting for the identification: no Navimotra probe follows.
    stop = std::stop_source();
    dev->SetStopToken(stop.get_token());
    link->onSleep = nullptr;
    link->sleptMs = 0;
    link->responder = [this](FakeLink&, const std::vector<uint8_t>& w) {
        if (w == std::vector<uint8_t>{0x2A, 'a'})
            stop.request_stop();
    };
    EXPECT_EQ(dev->Connect(), Status::Cancelled);
    ASSERT_EQ(link->writes.size(), 1u);
    EXPECT_EQ(link->writes[0], (std::vector<uint8_t>{0x2A, 'a'}));
    EXPECT_FALSE(link->open);
    EXPECT_EQ(link->sleptMs, 250);  // the settle wait after opening, none of the identification's
}

TEST_F(Commands, WaitsAreSlicedSoAStopIsSeenWithinOneSlice)
{
    AttachLumvik();
    int slices = 0;
    link->onSleep = [&](FakeLink&, int ms) {
        EXPECT_LE(ms, 20);
        if (++slices == 3)
            stop.request_stop();
    };
    EXPECT_FALSE(DeviceTestAccess::WaitForAnswer(*dev, 7));
    EXPECT_EQ(status(), Status::Cancelled);
    EXPECT_EQ(slices, 3);
    link->onSleep = nullptr;
}

TEST_F(Commands, ReadFlashWithoutAUnitFamilyFailsAndSendsNothing)
{
    link->open = true;
    link->responder = AnswerLikeALumvik;
    std::vector<uint8_t> out(100, 0xEE);
    EXPECT_EQ(dev->ReadFlash(0, 100, nullptr, out.data()), Status::NoUnit);
    EXPECT_TRUE(link->writes.empty());
    EXPECT_EQ(out[0], 0xEE);
}

TEST(DeviceTrace, FailureTextsGoToTheTraceBesideTheBytes)
{
    char path[] = "/tmp/lumvik-device-trace-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        auto fake = std::make_unique<FakeLink>();
        FakeLink* link = fake.get();
        link->open = true;
        // Every programming frame is refused; the unit reports "no answer from the flash".
        link->responder = [](FakeLink& l, const std::vector<uint8_t>& w) {
            if (w == kStatusRequest)
                l.Queue({0x01, kAck});
            else if (w.size() >= 2 && w[1] == 'd')
                l.Queue({kNak});
        };
        LumvikDevice dev(std::make_unique<TracingLink>(std::move(fake), path));
        DeviceTestAccess::Attach(dev, Lumvik32Mbit());
        const std::vector<uint8_t> data(100, 0);
        EXPECT_EQ(DeviceTestAccess::Writer(dev).ProgramFlash(1000, 100, data.data(), nullptr), Status::Nak);
        EXPECT_EQ(dev.failureDetail(), "Programmeringsfel: Inget svar från flashminnet på adress 00044Ch.");
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    unlink(path);
    const std::string trace = text.str();
    // The refusal, the status request, the unit's flags, then the programming error.
    const auto flags = trace.find("> 2A 63 00\n");
    const auto flagText = trace.find("# Flash minnet svarar ej i tid \n");
    const auto failure = trace.find("# Programmeringsfel: Inget svar från flashminnet på adress 00044Ch.\n");
    ASSERT_NE(flags, std::string::npos) << trace;
    ASSERT_NE(flagText, std::string::npos) << trace;
    ASSERT_NE(failure, std::string::npos) << trace;
    EXPECT_LT(flags, flagText);
    EXPECT_LT(flagText, failure);
}

}  // namespace
}  // namespace lumvik
