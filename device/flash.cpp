// Reading and programming the unit's flash memory, and reading its index.
#include <chrono>
#include <cstring>
#include <vector>

#include "device/lumvik_device.h"

namespace lumvik {

bool LumvikDevice::ReadFlash(uint32_t address, uint32_t count, ProgressSink* progress, uint8_t* destination)
{
    if (isLumvik)
        return ReadFlashLumvik(address, count, progress, destination);
    if (isNavimotra)
        return ReadFlashNavimotra(address, count, progress, destination);
    return true;
}

bool LumvikDevice::ReadFlashLumvik(uint32_t address, uint32_t count, ProgressSink* progress, uint8_t* destination)
{
    if (progress) {
        progress->SetProgressPosition(0);
        progress->SetProgressMaximum(count);
    }
    uint32_t done = 0;
    uint32_t chunk = std::min<uint32_t>(4096, count);
    while (count > 0) {
        BeginRawCommand('e');
        AppendRaw24(address);
        AppendRaw24(chunk);
        if (!SendFrame())
            return false;
        if (ReadRaw(chunk + 1) != chunk + 1)
            return false;
        if (!CheckAck(false, false, rxBuffer[chunk]))
            return false;
        std::memcpy(destination + done, rxBuffer.data(), chunk);
        done += chunk;
        address += chunk;
        count -= chunk;
        if (progress) {
            Pump();
            progress->SetProgressPosition(done);
        }
        chunk = std::min(chunk, count);
    }
    return true;
}

bool LumvikDevice::SetFlashAddress(uint32_t address)
{
    BeginHexCommand('E');
    AppendHex24(address);
    SendLine();
    if (ReadHex(1) != 1 || errorCode != 0) {
        Fail(-4, "Kan ej sätta adressen");
        return false;
    }
    return true;
}

bool LumvikDevice::ReadFlashNavimotra(uint32_t address, uint32_t count, ProgressSink* progress, uint8_t* destination)
{
    if (progress) {
        progress->SetProgressPosition(0);
        progress->SetProgressMaximum(count);
    }
    if (!SetFlashAddress(address))
        return false;
    uint32_t done = 0;
    while (count > 0) {
        BeginHexCommand('F');
        SendLine();
        if (ReadHex(1025) < 1025) {
            errorText = "Fel vid läsning av Flash";
            return false;
        }
        uint32_t n = std::min<uint32_t>(1024, count);
        std::memcpy(destination + done, rxBuffer.data(), n);
        done += n;
        count -= n;
        if (progress) {
            Pump();
            progress->SetProgressPosition(done);
        }
    }
    return true;
}

bool LumvikDevice::ProgramFlash(uint32_t address, uint32_t count, const uint8_t* data, bool verify,
                                ProgressSink* progress)
{
    using Clock = std::chrono::steady_clock;
    const uint32_t requestedAddress = address;
    const uint32_t requestedCount = count;
    if (progress) {
        progress->SetProgressPosition(0);
        progress->SetProgressMaximum(count);
    }
    if (flashPageSize == 0 && count > 0)
        return false;
    auto stopwatch = Clock::now();

    uint32_t chunk = count >= flashPageSize ? flashPageSize - (address % flashPageSize) : count;
    uint32_t done = 0;
    while (count > 0) {
        BeginRawCommand('d');
        AppendRaw24(address);
        AppendRaw24(chunk);
        AppendRawBytes(data + done, static_cast<uint16_t>(chunk));
        if (!SendFrame())
            return false;
        done += chunk;
        address += chunk;
        if (progress) {
            progress->SetProgressPosition(done);
            if (Clock::now() - stopwatch > std::chrono::milliseconds(1000)) {
                Pump();
                stopwatch = Clock::now();
            }
        }
        if (!CheckAck(false, true, 0)) {
            if (errorCode != -8)
                return false;
            // Framing and overrun on the unit's GPS port say nothing about the flash.
            statusFlags &= static_cast<uint8_t>(~(0x04 | 0x08));
            if (statusFlags == 0) {
                errorCode = 0;
            } else if (statusFlags & 0x01) {
                errorText = "Programmeringsfel: Inget svar från flashminnet på adress " + HexText(address & 0xFFFFFF, 6) + "h.";
                return false;
            } else if (statusFlags & 0x02) {
                errorText = "Programmeringsfel: Verifieringsfel på adress " + HexText(address & 0xFFFFFF, 6) + "h.";
                return false;
            } else {
                return false;
            }
        }
        count -= chunk;
        chunk = std::min<uint32_t>(flashPageSize, count);
    }

    if (!verify)
        return true;
    std::vector<uint8_t> readBack(requestedCount);
    if (!ReadFlash(requestedAddress, requestedCount, progress, readBack.data())) {
        errorText = "Kan inte läsa för verifiering";
        return false;
    }
    for (uint32_t i = 0; i < requestedCount; ++i) {
        if (readBack[i] != data[i]) {
            errorText = "Verifieringsfel på address " + HexText((requestedAddress + i) & 0xFFFFFF, 6) + "h.";
            return false;
        }
    }
    return true;
}

bool LumvikDevice::ReadFlashIndex()
{
    if (!isLumvik)
        return false;
    uint8_t bytes[kFlashIndexBytes];
    if (!ReadFlash(0, kFlashIndexBytes, nullptr, bytes))
        return false;
    FlashIndexError error;
    if (!ParseFlashIndex(bytes, flashSize, flashIndex, error)) {
        errorCode = error.errorCode;
        errorText = error.errorText;
        return false;
    }
    return true;
}

}  // namespace lumvik
