// Reading and programming the unit's flash memory, and reading its index.
#include <algorithm>
#include <cstring>
#include <vector>

#include "device/lumvik_device.h"

namespace lumvik {

// The family picks the protocol, so identity_.family must be set before the first read;
// TryNavimotra sets it early for its own. The destination needs room for count bytes, and after a
// failure it may hold the chunks that did arrive.
Status LumvikDevice::ReadFlash(uint32_t address, uint32_t count, ProgressSink* progress, uint8_t* destination)
{
    switch (identity_.family) {
    case UnitFamily::Lumvik: return Result(ReadFlashLumvik(address, count, progress, destination));
    case UnitFamily::Navimotra: return Result(ReadFlashNavimotra(address, count, progress, destination));
    case UnitFamily::None: break;
    }
    Fail(Status::NoUnit);
    return Status::NoUnit;
}

// Reads in chunks of at most 4096 bytes, each asked for with its own address: 10000 bytes go as
// 4096, 4096 and 1808. A count of 0 sends nothing and succeeds.
bool LumvikDevice::ReadFlashLumvik(uint32_t address, uint32_t count, ProgressSink* progress, uint8_t* destination)
{
    if (progress) {
        progress->SetProgressPosition(0);
        progress->SetProgressMaximum(count);
    }
    uint32_t done = 0;
    uint32_t chunk = std::min<uint32_t>(4096, count);
    while (count > 0) {
        if (StopRequested())
            return false;
        BeginRawCommand(kCmdReadFlash);
        AppendRaw24(address);
        AppendRaw24(chunk);
        if (!SendFrame())
            return false;
        // The acknowledgement follows the data as one extra byte, and it is checked before the
        // chunk is copied out.
        if (ReadRaw(chunk + 1) != chunk + 1)
            return false;
        if (!CheckAck(false, false, rxBuffer_[chunk]))
            return false;
        std::memcpy(destination + done, rxBuffer_.data(), chunk);
        done += chunk;
        address += chunk;
        count -= chunk;
        if (progress)
            progress->SetProgressPosition(done);
        chunk = std::min(chunk, count);
    }
    return true;
}

bool LumvikDevice::SetFlashAddress(uint32_t address)
{
    BeginHexCommand(kHexCmdSetAddress);
    AppendHex24(address);
    SendLine();
    // A failure left from earlier in the connection fails the address as well.
    const int got = ReadHex(1);
    if (got != 1 || error_.status != Status::Ok) {
        if (error_.status == Status::Ok)
            Fail(Status::Timeout);
        return false;
    }
    return true;
}

// The address is sent once and the block commands carry none, so this relies on the unit moving on
// by itself after each block.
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
        if (StopRequested())
            return false;
        BeginHexCommand(kHexCmdReadBlock);
        SendLine();
        const int got = ReadHex(1025);
        if (got < 1025) {
            // No bytes at all count as a timeout, 1 to 1024 as a short answer; a negative result
            // adds no failure of its own here.
            if (got >= 0)
                Fail(got == 0 ? Status::Timeout : Status::ShortAnswer);
            return false;
        }
        // Whole blocks are read even when less is wanted: for 1500 bytes the second block gives
        // only 476. The byte after the 1024 is not copied.
        uint32_t n = std::min<uint32_t>(1024, count);
        std::memcpy(destination + done, rxBuffer_.data(), n);
        done += n;
        count -= n;
        if (progress)
            progress->SetProgressPosition(done);
    }
    return true;
}

// Sends the data chunk by chunk, checking the unit's answer to each, then reads the whole range
// back and compares it. A failure partway leaves the earlier chunks programmed; nothing is put
// back here.
Status LumvikDevice::ProgramFlash(uint32_t address, uint32_t count, const uint8_t* data, ProgressSink* progress)
{
    // The loop uses up address and count; the read-back needs them as they were asked for.
    const uint32_t requestedAddress = address;
    const uint32_t requestedCount = count;
    if (progress) {
        progress->SetProgressPosition(0);
        progress->SetProgressMaximum(count);
    }
    const uint32_t pageSize = identity_.geometry.flashPageSize;
    if (pageSize == 0 && count > 0) {
        Fail(Status::NoUnit);
        return Status::NoUnit;
    }

    // With a page or more to write, the first chunk ends at a page boundary so that the next ones
    // start on one: 1000 bytes at address 272 with 256-byte pages go as 240, 256, 256 and 248.
    uint32_t chunk = count >= pageSize ? pageSize - (address % pageSize) : count;
    uint32_t done = 0;
    while (count > 0) {
        if (StopRequested())
            return Result(false);
        BeginRawCommand(kCmdProgramFlash);
        AppendRaw24(address);
        AppendRaw24(chunk);
        AppendRawBytes(data + done, static_cast<uint16_t>(chunk));
        if (!SendFrame())
            return Result(false);
        done += chunk;
        address += chunk;
        if (progress)
            progress->SetProgressPosition(done);
        if (!CheckAck(false, true, 0)) {
            if (error_.status != Status::Nak)
                return Result(false);
            // Framing and overrun on the unit's GPS port say nothing about the flash.
            statusFlags_ &= static_cast<uint8_t>(~(kStatusGpsFraming | kStatusGpsOverrun));
            // With no other flag left the refusal is dropped and the loop goes on; the read-back
            // below still tests the chunk.
            if (statusFlags_ == 0) {
                error_ = {};
            } else if (statusFlags_ & kStatusFlashNoAnswer) {
                Fail(Status::Nak,
                     "Programmeringsfel: Inget svar från flashminnet på adress " + HexText(address & 0xFFFFFF, 6) + "h.");
                return Result(false);
            } else if (statusFlags_ & kStatusFlashWriteError) {
                Fail(Status::Nak, "Programmeringsfel: Verifieringsfel på adress " + HexText(address & 0xFFFFFF, 6) + "h.");
                return Result(false);
            } else {
                return Result(false);
            }
        }
        count -= chunk;
        chunk = std::min<uint32_t>(pageSize, count);
    }

    // ReadFlash starts the progress from 0 again, so the sink sees the range pass twice, once
    // written and once read.
    std::vector<uint8_t> readBack(requestedCount);
    if (const Status read = ReadFlash(requestedAddress, requestedCount, progress, readBack.data()); read != Status::Ok)
        return read;
    for (uint32_t i = 0; i < requestedCount; ++i) {
        // The first differing byte ends the operation; unlike WriteEeprom, there is no second
        // write.
        if (readBack[i] != data[i]) {
            Fail(Status::BadData, "Verifieringsfel på address " + HexText((requestedAddress + i) & 0xFFFFFF, 6) + "h.");
            return Result(false);
        }
    }
    return Status::Ok;
}

Status LumvikDevice::ReadFlashIndex()
{
    // Tested here because ReadFlash would serve a Navimotra as well.
    if (!identity_.isLumvik()) {
        Fail(Status::NoUnit);
        return Status::NoUnit;
    }
    uint8_t bytes[kFlashIndexBytes];
    if (const Status read = ReadFlash(0, kFlashIndexBytes, nullptr, bytes); read != Status::Ok)
        return read;
    std::string error;
    if (!ParseFlashIndex(bytes, identity_.geometry.flashSize, flashIndex_, error)) {
        Fail(Status::BadData, std::move(error));
        return Status::BadData;
    }
    return Status::Ok;
}

}  // namespace lumvik
