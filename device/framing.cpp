// Frame building, sending, answers and acknowledgement.
#include <chrono>
#include <cstdio>

#include "device/lumvik_device.h"

namespace lumvik {

namespace {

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

}  // namespace

void LumvikDevice::BeginRawCommand(uint8_t letter)
{
    txBuffer[0] = 0x2A;
    txBuffer[1] = letter;
    txLength = 2;
}

void LumvikDevice::BeginHexCommand(uint8_t letter)
{
    txBuffer[0] = 0x26;
    txBuffer[1] = letter;
    txLength = 2;
}

void LumvikDevice::AppendRawByte(uint8_t b)
{
    if (txLength < txBuffer.size())
        txBuffer[txLength++] = b;
}

void LumvikDevice::AppendRawBytes(const uint8_t* p, uint16_t count)
{
    for (uint16_t i = 0; i < count; ++i)
        AppendRawByte(p[i]);
}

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

void LumvikDevice::AppendHexBytes(const uint8_t* p, uint16_t count)
{
    for (uint16_t i = 0; i < count; ++i)
        AppendHexByte(p[i]);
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

bool LumvikDevice::SendFrame()
{
    link_->Purge();
    if (!link_->Write(txBuffer.data(), txLength)) {
        Fail(-6, "Kunde ej skriva data till enhet");
        return false;
    }
    if (!link_->Flush()) {
        Fail(-6, "Kunde ej göra en flush på skrivbuffern");
        return false;
    }
    return true;
}

bool LumvikDevice::SendLine()
{
    AppendRawByte(0x0D);
    AppendRawByte(0x0A);
    return SendFrame();
}

std::size_t LumvikDevice::ReadRaw(std::size_t n)
{
    if (n > rxBuffer.size())
        n = rxBuffer.size();
    std::size_t got = link_->Read(rxBuffer.data(), n);
    if (got == 0) {
        Fail(-4, "Timeout, ingen inkommande data");
        return 0;
    }
    if (got < n) {
        Fail(-5, "Timeout, för få tecken i inkommande buffer.");
        return 0;
    }
    return n;
}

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
    for (std::size_t i = 0; i < got; ++i) {
        if (HexDigitValue(hexScratch_[i]) < 0) {
            errorCode = -9;
            return -1;
        }
    }
    for (int i = 0; i < n; ++i)
        rxBuffer[i] = static_cast<uint8_t>(16 * HexDigitValue(hexScratch_[2 * i]) + HexDigitValue(hexScratch_[2 * i + 1]));
    return n;
}

void LumvikDevice::PumpAndSleep(int ms)
{
    Pump();
    if (sleep)
        sleep(ms);
}

bool LumvikDevice::WaitForAnswer(std::size_t n)
{
    link_->Flush();
    PumpAndSleep(400);
    link_->BytesWaiting();
    std::size_t count = 0;
    for (int step = 0; step < 6; ++step) {
        PumpAndSleep(100);
        std::size_t now = link_->BytesWaiting();
        bool settled = step > 0 && now == count;
        count = now;
        if (settled)
            break;
    }
    if (count == 0) {
        errorCode = -4;
        return false;
    }
    if (count < n) {
        errorCode = -5;
        return false;
    }
    // Keep the newest n bytes: drop the oldest surplus.
    std::size_t surplus = count - n;
    while (surplus > 0) {
        std::size_t chunk = std::min(surplus, hexScratch_.size());
        std::size_t got = link_->Read(hexScratch_.data(), chunk);
        if (got == 0)
            break;
        surplus -= got;
    }
    return true;
}

bool LumvikDevice::CheckAck(bool acceptStatus, bool readAnswer, uint8_t answerByte)
{
    uint8_t answer = answerByte;
    if (readAnswer) {
        uint8_t b = 0;
        if (link_->Read(&b, 1) != 1) {
            Fail(-4, "Inget svar från enhet");
            return false;
        }
        answer = b;
    }
    if (answer == kAck)
        return true;
    if (answer != kNak) {
        unexpectedByte = answer;
        errorCode = -7;
        errorText = UnexpectedByteText(answer);
        return false;
    }

    // Refused: ask for the status flags.
    link_->Purge();
    static const uint8_t statusRequest[3] = {0x2A, 0x63, 0x00};
    uint8_t status[2] = {0, 0};
    if (!link_->Write(statusRequest, 3)) {
        Fail(-6, "Kunde ej sända data till enhet");
    } else if (link_->Read(status, 2) != 2) {
        Fail(-4, "Inget svar från enhet");
    } else {
        statusFlags = status[0];
        errorText.clear();
        for (int bit = 0; bit < 8; ++bit) {
            if (statusFlags & (1u << bit))
                errorText += kStatusFlagTexts[bit];
        }
        errorCode = -8;
        if (status[1] != kAck) {
            unexpectedByte = status[1];
            errorCode = -7;
            errorText = UnexpectedByteText(status[1]);
        }
    }
    if (acceptStatus && errorCode == -8) {
        errorCode = 0;
        errorText.clear();
        return true;
    }
    return false;
}

}  // namespace lumvik
