// Frame building, answers and acknowledgement against an in-memory link.
#include <gtest/gtest.h>

#include "device/lumvik_device.h"
#include "tests/support/device_test_access.h"
#include "tests/support/fake_link.h"

namespace lumvik {
namespace {

using test::FakeLink;
using A = DeviceTestAccess;

// Gives each test a device on an in-memory link that is already open, so no port search or
// identification runs first. The device owns the link, and the plain pointer is valid only as long
// as the device lives.
struct DeviceWithFakeLink : ::testing::Test {
    FakeLink* link = nullptr;
    std::unique_ptr<LumvikDevice> dev;
    void SetUp() override
    {
        auto l = std::make_unique<FakeLink>();
        // The pointer must be taken before the link is moved into the device, as the local one is
        // empty afterwards.
        link = l.get();
        link->open = true;
        dev = std::make_unique<LumvikDevice>(std::move(l));
    }
    std::string Tx() const { return A::Frame(*dev); }
    Status status() const { return DeviceTestAccess::LastError(*dev).status; }
    const std::string& detail() const { return DeviceTestAccess::LastError(*dev).detail; }
};

TEST_F(DeviceWithFakeLink, FrameBuildersAppendInTheirByteOrder)
{
    A::BeginRawCommand(*dev, 'e');
    A::AppendRaw24(*dev, 0x012345);
    // The literal is split because a hex escape takes every hex digit that follows, so an e right
    // after \x2A would become part of it. Raw commands send the address low byte first, hex
    // commands high digits first.
    EXPECT_EQ(Tx(), std::string("\x2A" "e" "\x45\x23\x01"));

    A::BeginHexCommand(*dev, 'E');
    A::AppendHex24(*dev, 0x012345);
    A::AppendHexByte(*dev, 0x0A);
    A::AppendHex16(*dev, 0xBEEF);
    EXPECT_EQ(Tx(), "&E0123450ABEEF");

    // Sending a hex line adds CR LF; the frame goes out whole after a purge.
    ASSERT_TRUE(A::SendLine(*dev));
    ASSERT_EQ(link->writes.size(), 1u);
    EXPECT_EQ(std::string(link->writes[0].begin(), link->writes[0].end()), "&E0123450ABEEF\r\n");
    EXPECT_EQ(link->purges, 1);
}

TEST_F(DeviceWithFakeLink, SendFrameReportsAFailedWrite)
{
    // The link alone fails here, so the error carries a status and no text.
    link->failWrites = true;
    A::BeginRawCommand(*dev, 'a');
    EXPECT_FALSE(A::SendFrame(*dev));
    EXPECT_EQ(status(), Status::IoError);
    EXPECT_EQ(detail(), "");
}

TEST_F(DeviceWithFakeLink, ReadHexDecodesBothCasesAndRejectsOtherCharacters)
{
    link->QueueText("ff0A");
    EXPECT_EQ(A::ReadHex(*dev, 2), 2);
    EXPECT_EQ(A::Received(*dev, 0), 0xFF);
    EXPECT_EQ(A::Received(*dev, 1), 0x0A);

    for (const char* bad : {"0G", "1 "}) {
        // The error is cleared each time, so BadData has to come from the current input and not
        // from the one before.
        A::SetError(*dev, {});
        link->QueueText(bad);
        EXPECT_EQ(A::ReadHex(*dev, 1), -1) << bad;
        EXPECT_EQ(status(), Status::BadData) << bad;
    }

    // One character short: n − 1 values, error state untouched.
    A::SetError(*dev, {Status::Ok, "before"});
    link->QueueText("0102030");
    EXPECT_EQ(A::ReadHex(*dev, 4), 3);
    EXPECT_EQ(status(), Status::Ok);
    EXPECT_EQ(detail(), "before");
}

TEST_F(DeviceWithFakeLink, ReadRawSeparatesNothingFromTooLittle)
{
    EXPECT_EQ(A::ReadRaw(*dev, 4), 0u);
    EXPECT_EQ(status(), Status::Timeout);
    link->Queue({1, 2, 3});
    // Three of four bytes still return 0, not 3. Only the status tells the caller whether the unit
    // was silent or stopped part way.
    EXPECT_EQ(A::ReadRaw(*dev, 4), 0u);
    EXPECT_EQ(status(), Status::ShortAnswer);
}

// One judgement of an answer byte. The status reply consists of the flags and a closing
// acknowledgement of its own, and acceptStatus lets a refusal without real error flags pass.
struct AckCase {
    const char* name;
    uint8_t answer;
    std::vector<uint8_t> statusReply;  // what the unit answers to the status request
    bool acceptStatus;
    bool result;
    Status status;
    std::string detail;
};

TEST_F(DeviceWithFakeLink, CheckAckJudgesTheAnswerAndAsksForStatusAfterARefusal)
{
    // Each flag bit adds its own text, lowest bit first, so 0x03 gives the first two and 0xFF all
    // eight. A reply that stops after the flags is a Timeout even though one byte came, and a
    // reply closed by 0x33 fails even with acceptStatus set.
    const AckCase cases[] = {
        {"ack", 0x06, {}, false, true, Status::Ok, ""},
        {"unexpected byte", 0x9A, {}, false, false, Status::Unexpected, "Oväntat tecken i buffern, hex: 0x9A"},
        {"nak flags 0x03", 0x15, {0x03, 0x06}, false, false, Status::Nak,
         "Flash minnet svarar ej i tid Skrivfel rapporterat av flashminnet "},
        {"nak all flags", 0x15, {0xFF, 0x06}, false, false, Status::Nak,
         "Flash minnet svarar ej i tid Skrivfel rapporterat av flashminnet "
         "Framing Error rapporterat av serieporten till GPS Overrun Error rapporterat av serieporten till GPS "
         "Ingen kontakt med seriellt eeprom Ingen kontakt med seriellt flashminne "
         "Fel vid programmering av programminnet Flashminnet saknar giltig databas "},
        {"nak status 0 refused", 0x15, {0x00, 0x06}, false, false, Status::Nak, ""},
        {"nak status 0 accepted", 0x15, {0x00, 0x06}, true, true, Status::Ok, ""},
        {"nak status 0x80 accepted", 0x15, {0x80, 0x06}, true, true, Status::Ok, ""},
        {"nak, status unanswered", 0x15, {}, true, false, Status::Timeout, ""},
        {"nak, status half answered", 0x15, {0x01}, true, false, Status::Timeout, ""},
        {"nak, status not acknowledged", 0x15, {0x01, 0x33}, true, false, Status::Unexpected,
         "Oväntat tecken i buffern, hex: 0x33"},
    };
    for (const AckCase& c : cases) {
        SCOPED_TRACE(c.name);
        link->writes.clear();
        A::SetError(*dev, {});
        // The link answers only the exact status request, so a malformed request shows up as a
        // Timeout.
        link->responder = [&c](FakeLink& l, const std::vector<uint8_t>& w) {
            if (w == std::vector<uint8_t>{0x2A, 0x63, 0x00})
                l.Queue(c.statusReply);
        };
        // The third argument is false, so the answer byte is the one passed in and nothing is read
        // from the link for it.
        EXPECT_EQ(A::CheckAck(*dev, c.acceptStatus, false, c.answer), c.result);
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(detail(), c.detail);
        // The status request is exactly 2A 63 00, and only after a refusal.
        EXPECT_EQ(link->writes.size(), c.answer == 0x15 ? 1u : 0u);
    }
}

TEST_F(DeviceWithFakeLink, CheckAckReadsTheAnswerByteWhenAsked)
{
    // When the byte is to be read, the one passed in is ignored: 0x06 does not help on an empty
    // link, and 0x00 does no harm when 0x06 arrives.
    EXPECT_FALSE(A::CheckAck(*dev, false, true, 0x06));
    EXPECT_EQ(status(), Status::Timeout);
    link->Queue({0x06});
    EXPECT_TRUE(A::CheckAck(*dev, false, true, 0x00));
}

TEST_F(DeviceWithFakeLink, WaitForAnswerKeepsTheNewestBytes)
{
    // Nine bytes are waiting and seven are wanted, so the two oldest are dropped as leftovers. The
    // wanted bytes stay in the link for the read that follows.
    link->Queue({0xE1, 0xE2, 1, 2, 3, 4, 5, 6, 7});
    EXPECT_TRUE(A::WaitForAnswer(*dev, 7));
    EXPECT_EQ(std::vector<uint8_t>(link->incoming.begin(), link->incoming.end()),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7}));

    link->incoming.clear();
    link->Queue({1, 2, 3, 4, 5, 6});
    EXPECT_FALSE(A::WaitForAnswer(*dev, 7));
    EXPECT_EQ(status(), Status::ShortAnswer);

    link->incoming.clear();
    EXPECT_FALSE(A::WaitForAnswer(*dev, 7));
    EXPECT_EQ(status(), Status::Timeout);
}

TEST_F(DeviceWithFakeLink, WaitForAnswerWaitsBetweenSixHundredAndThousandMilliseconds)
{
    link->Queue({1, 2, 3, 4, 5, 6, 7});
    A::WaitForAnswer(*dev, 7);
    // The wait starts with 400 ms and then looks every 100 ms. Two looks with the same count end
    // it at 600, and six looks at most end it at 1000.
    EXPECT_EQ(link->sleptMs, 600);  // a settled count stops after the second look

    // A count that keeps growing is watched six times: after the first 400 ms
    // a byte arrives in every slice of the wait.
    link->sleptMs = 0;
    // The first wait left its seven bytes in the link, and they must go so that the count starts
    // from zero.
    link->incoming.clear();
    link->onSleep = [](FakeLink& l, int) {
        if (l.sleptMs > 400)
            l.Queue({0x55});
    };
    A::WaitForAnswer(*dev, 3);
    EXPECT_EQ(link->sleptMs, 1000);
}

}  // namespace
}  // namespace lumvik
