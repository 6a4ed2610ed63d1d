// Frame building, sending, answers, acknowledgement and waiting.
#include <algorithm>

#include "device/lumvik_device.h"

namespace lumvik {

namespace {

// Waits are cut into slices this long, so that a stop is seen soon.
constexpr int kWaitSliceMs = 20;

// Indexed by bit number, so the order is fixed. The trailing spaces separate texts that
// StatusFlagText joins.
const char* const kStatusFlagTexts[8] = {
    "Flash minnet svarar ej i tid ",
    "Skrivfel rapporterat av flashminnet ",
    "Framing Error rapporterat av serieporten till GPS ",
    "Overrun Error rapporterat av serieporten till GPS ",
    "Ingen kontakt med seriellt eeprom ",
    "Ingen kontakt med seriellt flashminne ",
    "Fel vid programmering av programminnet ",
    "Flashminnet saknar giltig databas ",
};

const char kHexDigits[] = "0123456789ABCDEF";

std::string UnexpectedByteText(uint8_t b)
{
    return "Oväntat tecken i buffern, hex: 0x" + HexText(b, 2);
}

// Flags 0x05 give the texts of bits 0 and 2, in that order; flags 0 give an empty text, which
// CheckAck relies on to skip the note.
std::string StatusFlagText(uint8_t flags)
{
    std::string text;
    for (int bit = 0; bit < 8; ++bit) {
        if (flags & (1u << bit))
            text += kStatusFlagTexts[bit];
    }
    return text;
}

}  // namespace

void LumvikDevice::BeginRawCommand(uint8_t letter)
{
    txBuffer_[0] = kRawFrameStart;
    txBuffer_[1] = letter;
    txLength_ = 2;
}

void LumvikDevice::BeginHexCommand(uint8_t letter)
{
    txBuffer_[0] = kHexFrameStart;
    txBuffer_[1] = letter;
    txLength_ = 2;
}

// txLength_ never passes the end of the buffer: a byte that finds it full is dropped.
void LumvikDevice::AppendRawByte(uint8_t b)
{
    if (txLength_ < txBuffer_.size())
        txBuffer_[txLength_++] = b;
}

void LumvikDevice::AppendRawBytes(const uint8_t* p, uint16_t count)
{
    for (uint16_t i = 0; i < count; ++i)
        AppendRawByte(p[i]);
}

// Low byte first, the reverse of AppendHex24: 0x012345 goes out as 45 23 01 here and as the
// characters 012345 there.
void LumvikDevice::AppendRaw24(uint32_t value)
{
    AppendRawByte(static_cast<uint8_t>(value));
    AppendRawByte(static_cast<uint8_t>(value >> 8));
    AppendRawByte(static_cast<uint8_t>(value >> 16));
}

void LumvikDevice::AppendHexByte(uint8_t b)
{
    AppendRawByte(static_cast<uint8_t>(kHexDigits[b >> 4]));
    AppendRawByte(static_cast<uint8_t>(kHexDigits[b & 0x0F]));
}

void LumvikDevice::AppendHex16(uint32_t value)
{
    AppendHexByte(static_cast<uint8_t>(value >> 8));
    AppendHexByte(static_cast<uint8_t>(value));
}

void LumvikDevice::AppendHex24(uint32_t value)
{
    AppendHexByte(static_cast<uint8_t>(value >> 16));
    AppendHexByte(static_cast<uint8_t>(value >> 8));
    AppendHexByte(static_cast<uint8_t>(value));
}

// Purges before writing because ReadRaw, ReadHex and CheckAck take whatever bytes come next as the
// answer to this frame.
bool LumvikDevice::SendFrame()
{
    link_->Purge();
    if (!link_->Write(txBuffer_.data(), txLength_) || !link_->Flush()) {
        Fail(Status::IoError);
        return false;
    }
    return true;
}

bool LumvikDevice::SendLine()
{
    AppendRawByte(kCarriageReturn);
    AppendRawByte(kLineFeed);
    return SendFrame();
}

// All or nothing: returns n, or 0 with Timeout or ShortAnswer recorded. A request above the buffer
// size is cut to it, so callers compare the result with the number they wanted.
std::size_t LumvikDevice::ReadRaw(std::size_t n)
{
    if (n > rxBuffer_.size())
        n = rxBuffer_.size();
    std::size_t got = link_->Read(rxBuffer_.data(), n);
    if (got < n) {
        Fail(got == 0 ? Status::Timeout : Status::ShortAnswer);
        return 0;
    }
    return n;
}

// Reads two characters for each byte and leaves the decoded bytes in rxBuffer_. A short answer
// returns the number of whole bytes that came, with nothing decoded and no failure recorded; a
// character that is no hex digit records BadData and returns -1.
int LumvikDevice::ReadHex(int n)
{
    if (n <= 0)
        return 0;
    std::size_t chars = static_cast<std::size_t>(n) * 2;
    if (chars > hexScratch_.size())
        chars = hexScratch_.size();
    std::size_t got = link_->Read(hexScratch_.data(), chars);
    if (got != static_cast<std::size_t>(n) * 2)
        return static_cast<int>(got / 2);
    // Every character is checked before the first is decoded, so a bad answer leaves rxBuffer_ as
    // it was and the -1 of HexDigitValue never enters the sum below. "3C" gives 16 * 3 + 12 = 60.
    for (std::size_t i = 0; i < got; ++i) {
        if (HexDigitValue(hexScratch_[i]) < 0) {
            Fail(Status::BadData);
            return -1;
        }
    }
    for (int i = 0; i < n; ++i)
        rxBuffer_[i] = static_cast<uint8_t>(16 * HexDigitValue(hexScratch_[2 * i]) + HexDigitValue(hexScratch_[2 * i + 1]));
    return n;
}

bool LumvikDevice::StopRequested()
{
    if (!stop_.stop_requested())
        return false;
    Fail(Status::Cancelled);
    return true;
}

// Sleeps in slices and looks for a stop before each one and after the last: 50 ms runs as 20, 20
// and 10. False means that Cancelled is already recorded.
bool LumvikDevice::Pause(int ms)
{
    while (ms > 0) {
        if (StopRequested())
            return false;
        const int slice = std::min(ms, kWaitSliceMs);
        link_->Sleep(slice);
        ms -= slice;
    }
    return !StopRequested();
}

// Waits until the number of waiting bytes stops growing, then leaves the newest n of them to be
// read. After the first 400 ms it counts every 100 ms and ends when two counts agree or after six,
// so a full wait asks for 600 to 1000 ms. Silence settles too, as two counts of 0, and ends as
// Timeout.
bool LumvikDevice::WaitForAnswer(std::size_t n)
{
    link_->Flush();
    if (!Pause(400))
        return false;
    link_->BytesWaiting();
    std::size_t count = 0;
    for (int step = 0; step < 6; ++step) {
        if (!Pause(100))
            return false;
        std::size_t now = link_->BytesWaiting();
        // The first round has no earlier count to compare with; without the step test an initial 0
        // would pass as settled.
        bool settled = step > 0 && now == count;
        count = now;
        if (settled)
            break;
    }
    if (count < n) {
        Fail(count == 0 ? Status::Timeout : Status::ShortAnswer);
        return false;
    }
    // Keep the newest n bytes: drop the oldest surplus.
    std::size_t surplus = count - n;
    // With 13 bytes waiting and n = 10, the 3 oldest are read into the scratch buffer and
    // forgotten. A read that yields nothing ends the loop, which could otherwise run forever.
    while (surplus > 0) {
        std::size_t chunk = std::min(surplus, hexScratch_.size());
        std::size_t got = link_->Read(hexScratch_.data(), chunk);
        if (got == 0)
            break;
        surplus -= got;
    }
    return true;
}

// Judges the byte that closes an answer, either read here or handed over by a caller that already
// has it, as ReadDeviceId does. A NAK starts a second exchange for the status flags; acceptStatus
// then decides whether the refusal counts as success.
bool LumvikDevice::CheckAck(bool acceptStatus, bool readAnswer, uint8_t answerByte)
{
    uint8_t answer = answerByte;
    if (readAnswer) {
        uint8_t b = 0;
        if (link_->Read(&b, 1) != 1) {
            Fail(Status::Timeout);
            return false;
        }
        answer = b;
    }
    if (answer == kAck)
        return true;
    if (answer != kNak) {
        Fail(Status::Unexpected, UnexpectedByteText(answer));
        return false;
    }

    // Refused: ask for the status flags.
    link_->Purge();
    static const uint8_t statusRequest[3] = {kRawFrameStart, kCmdStatus, 0x00};
    uint8_t status[2] = {0, 0};
    if (!link_->Write(statusRequest, 3)) {
        Fail(Status::IoError);
        return false;
    }
    if (link_->Read(status, 2) != 2) {
        Fail(Status::Timeout);
        return false;
    }
    // Stored before the closing byte is checked, so the flags are kept even when that byte turns
    // out wrong.
    statusFlags_ = status[0];
    if (status[1] != kAck) {
        Fail(Status::Unexpected, UnexpectedByteText(status[1]));
        return false;
    }
    const std::string flagText = StatusFlagText(statusFlags_);
    if (!acceptStatus) {
        Fail(Status::Nak, flagText);
        return false;
    }
    // Accepted: the unit answered after all. What it reported still goes to the trace.
    if (!flagText.empty())
        link_->Note(flagText);
    // Drops a failure recorded earlier, so failureDetail() is empty after an accepted answer.
    error_ = {};
    return true;
}

}  // namespace lumvik
