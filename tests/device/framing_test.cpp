// Frame building, answers and acknowledgement against an in-memory link.
#include <gtest/gtest.h>

#include "device/lumvik_device.h"
#include "tests/support/fake_link.h"

namespace lumvik {
namespace {

using test::FakeLink;

struct DeviceWithFakeLink : ::testing::Test {
    FakeLink* link = nullptr;
    std::unique_ptr<LumvikDevice> dev;
    void SetUp() override
    {
        auto l = std::make_unique<FakeLink>();
        link = l.get();
        link->open = true;
        dev = std::make_unique<LumvikDevice>(std::move(l));
        dev->sleep = [](int) {};
    }
    std::string Tx() const { return std::string(dev->txBuffer.begin(), dev->txBuffer.begin() + dev->txLength); }
};

TEST_F(DeviceWithFakeLink, FrameBuildersAppendInTheirByteOrder)
{
    dev->BeginRawCommand('e');
    dev->AppendRaw24(0x012345);
    EXPECT_EQ(Tx(), std::string("\x2A" "e" "\x45\x23\x01"));

    dev->BeginHexCommand('E');
    dev->AppendHex24(0x012345);
    dev->AppendHexByte(0x0A);
    dev->AppendHex16(0xBEEF);
    EXPECT_EQ(Tx(), "&E0123450ABEEF");

    // Sending a hex line adds CR LF; the frame goes out whole after a purge.
    ASSERT_TRUE(dev->SendLine());
    ASSERT_EQ(link->writes.size(), 1u);
    EXPECT_EQ(std::string(link->writes[0].begin(), link->writes[0].end()), "&E0123450ABEEF\r\n");
    EXPECT_EQ(link->purges, 1);
}

TEST_F(DeviceWithFakeLink, SendFrameReportsAFailedWrite)
{
    link->failWrites = true;
    dev->BeginRawCommand('a');
    EXPECT_FALSE(dev->SendFrame());
    EXPECT_EQ(dev->errorCode, -6);
    EXPECT_EQ(dev->errorText, "Kunde ej skriva data till enhet");
}

TEST_F(DeviceWithFakeLink, ReadHexDecodesBothCasesAndRejectsOtherCharacters)
{
    link->QueueText("ff0A");
    EXPECT_EQ(dev->ReadHex(2), 2);
    EXPECT_EQ(dev->rxBuffer[0], 0xFF);
    EXPECT_EQ(dev->rxBuffer[1], 0x0A);

    for (const char* bad : {"0G", "1 "}) {
        dev->errorCode = 0;
        link->QueueText(bad);
        EXPECT_EQ(dev->ReadHex(1), -1) << bad;
        EXPECT_EQ(dev->errorCode, -9) << bad;
    }

    // One character short: n − 1 values, error state untouched.
    dev->errorCode = 0;
    dev->errorText = "before";
    link->QueueText("0102030");
    EXPECT_EQ(dev->ReadHex(4), 3);
    EXPECT_EQ(dev->errorCode, 0);
    EXPECT_EQ(dev->errorText, "before");
}

TEST_F(DeviceWithFakeLink, ReadRawSeparatesNothingFromTooLittle)
{
    EXPECT_EQ(dev->ReadRaw(4), 0u);
    EXPECT_EQ(dev->errorCode, -4);
    EXPECT_EQ(dev->errorText, "Timeout, ingen inkommande data");
    link->Queue({1, 2, 3});
    EXPECT_EQ(dev->ReadRaw(4), 0u);
    EXPECT_EQ(dev->errorCode, -5);
    EXPECT_EQ(dev->errorText, "Timeout, för få tecken i inkommande buffer.");
}

struct AckCase {
    const char* name;
    uint8_t answer;
    std::vector<uint8_t> statusReply;  // what the unit answers to the status request
    bool acceptStatus;
    bool result;
    int errorCode;
    std::string errorText;
};

TEST_F(DeviceWithFakeLink, CheckAckJudgesTheAnswerAndAsksForStatusAfterARefusal)
{
    const AckCase cases[] = {
        {"ack", 0x06, {}, false, true, 0, ""},
        {"unexpected byte", 0x9A, {}, false, false, -7, "Oväntat tecken i buffern, hex: 0x9A"},
        {"nak flags 0x03", 0x15, {0x03, 0x06}, false, false, -8,
         "Flash minnet svarar ej i tid Skrivfel rapporterat av flashminnet "},
        {"nak all flags", 0x15, {0xFF, 0x06}, false, false, -8,
         "Flash minnet svarar ej i tid Skrivfel rapporterat av flashminnet "
         "Framing Error rapporterat av serieporten till GPS Overrun Error rapporterat av serieporten till GPS "
         "Ingen kontakt med seriellt eeprom Ingen kontakt med seriellt flashminne "
         "Fel vid programmering av programminnet Flashminnet saknar giltig databas "},
        {"nak status 0 refused", 0x15, {0x00, 0x06}, false, false, -8, ""},
        {"nak status 0 accepted", 0x15, {0x00, 0x06}, true, true, 0, ""},
        {"nak status 0x80 accepted", 0x15, {0x80, 0x06}, true, true, 0, ""},
        {"nak, status unanswered", 0x15, {}, true, false, -4, "Inget svar från enhet"},
        {"nak, status half answered", 0x15, {0x01}, true, false, -4, "Inget svar från enhet"},
        {"nak, status not acknowledged", 0x15, {0x01, 0x33}, true, false, -7, "Oväntat tecken i buffern, hex: 0x33"},
    };
    for (const AckCase& c : cases) {
        SCOPED_TRACE(c.name);
        link->writes.clear();
        dev->errorCode = 0;
        dev->errorText.clear();
        link->responder = [&c](FakeLink& l, const std::vector<uint8_t>& w) {
            if (w == std::vector<uint8_t>{0x2A, 0x63, 0x00})
                l.Queue(c.statusReply);
        };
        EXPECT_EQ(dev->CheckAck(c.acceptStatus, false, c.answer), c.result);
        EXPECT_EQ(dev->errorCode, c.errorCode);
        EXPECT_EQ(dev->errorText, c.errorText);
        // The status request is exactly 2A 63 00, and only after a refusal.
        EXPECT_EQ(link->writes.size(), c.answer == 0x15 ? 1u : 0u);
    }
}

TEST_F(DeviceWithFakeLink, CheckAckReadsTheAnswerByteWhenAsked)
{
    EXPECT_FALSE(dev->CheckAck(false, true, 0x06));
    EXPECT_EQ(dev->errorCode, -4);
    EXPECT_EQ(dev->errorText, "Inget svar från enhet");
    link->Queue({0x06});
    EXPECT_TRUE(dev->CheckAck(false, true, 0x00));
}

TEST_F(DeviceWithFakeLink, WaitForAnswerKeepsTheNewestBytes)
{
    link->Queue({0xE1, 0xE2, 1, 2, 3, 4, 5, 6, 7});
    EXPECT_TRUE(dev->WaitForAnswer(7));
    EXPECT_EQ(std::vector<uint8_t>(link->incoming.begin(), link->incoming.end()),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7}));

    link->incoming.clear();
    link->Queue({1, 2, 3, 4, 5, 6});
    EXPECT_FALSE(dev->WaitForAnswer(7));
    EXPECT_EQ(dev->errorCode, -5);

    link->incoming.clear();
    EXPECT_FALSE(dev->WaitForAnswer(7));
    EXPECT_EQ(dev->errorCode, -4);
}

TEST_F(DeviceWithFakeLink, WaitForAnswerWaitsBetweenSixHundredAndThousandMilliseconds)
{
    int slept = 0;
    dev->sleep = [&](int ms) { slept += ms; };
    link->Queue({1, 2, 3, 4, 5, 6, 7});
    dev->WaitForAnswer(7);
    EXPECT_EQ(slept, 600);  // a settled count stops after the second look

    // A count that keeps growing is watched six times.
    slept = 0;
    link->incoming.clear();
    int looks = 0;
    dev->sleep = [&](int ms) {
        slept += ms;
        if (ms == 100)
            link->Queue({static_cast<uint8_t>(looks++)});
    };
    dev->WaitForAnswer(3);
    EXPECT_EQ(slept, 1000);
}

}  // namespace
}  // namespace lumvik
