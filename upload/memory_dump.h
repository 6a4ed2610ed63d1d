#pragma once
// The memory dump: a complete copy of a unit's flash memory and EEPROM,
// built in memory and stored as one file on the service server by FTP.
//
// File layout: F = flashPageSize × 8192 flash bytes from address 0, then the
// 256-byte EEPROM image (a 128-byte EEPROM is followed by 128 zero bytes).
// F is counted in pages of 8192, not from the flash size: a 4096-byte-page
// unit gives 32 MiB, twice its flash, the reads past 16 MiB going out with
// the low 24 bits of their addresses.

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/operation_context.h"
#include "device/eeprom_image.h"
#include "upload/ftp_client.h"
#include "upload/service_settings.h"

namespace lumvik {

inline constexpr uint32_t kDumpPages = 8192;

// F for a page size.
constexpr uint32_t DumpFlashBytes(uint16_t flashPageSize) { return uint32_t{flashPageSize} * kDumpPages; }

struct MemoryDump {
    uint32_t flashBytes = 0;     // F
    std::vector<uint8_t> bytes;  // F + 256

    // Sizes the dump for F flash bytes (all zero).
    explicit MemoryDump(uint32_t flashBytes = 0);
    uint8_t* Flash() { return bytes.data(); }
    // Puts the EEPROM image after the flash bytes.
    void SetEeprom(const EepromImage& image);
};

// The random part of the file name: a number 0 … 65535 from a generator
// seeded with `secondsNow`, so names built within one second share it.
uint16_t DumpNameRandomPart(int64_t secondsNow);

// <deviceId as 16 hex digits>_<major>.<minor><release kind><release number>_<random as 4 hex digits><suffix>,
// e.g. 0004A3B2C1D0E5F6_1.5c3_3A7F.LumvikEEFlash. The release kind is the
// character with that code. `suffix` is the catalogue's ".LumvikEEFlash".
QString DumpFileName(uint64_t deviceId, uint8_t firmwareMajor, uint8_t firmwareMinor, uint8_t releaseKind,
                     uint8_t releaseNumber, uint16_t randomPart, const QString& suffix);
// The same for a connected device, its EEPROM image read, seeded with `secondsNow`.
QString DumpFileName(const LumvikDevice& device, const Catalogue& catalogue, int64_t secondsNow);

// What the dump uses besides the context; empty members take the real thing.
struct DumpEnvironment {
    // The current time in seconds (seeds the file name's random part).
    std::function<int64_t()> secondsNow;
    // The FTP client; null: a libcurl client made for this run.
    FtpClient* ftp = nullptr;
    // A failed connection to the server is shown as UploadFailureText
    // (upload_failure.h) instead of the client's message alone.
    bool explainFailures = false;
};

// The whole operation: the prologue (a unit without trip log is served), the
// identification block, the EEPROM image without verification, the flash,
// disconnect, then the upload. Completed only when the file was stored.
Outcome RunMemoryDump(const OperationContext& ctx, const ServiceSettings& settings,
                              const DumpEnvironment& env = {});

// The upload part alone, run after the unit has been disconnected: connects
// to the server, stores `dump` as `fileName`, disconnects, and reports each
// phase. A failed connection goes to the error display with the client's
// message (explained for a user with `explainFailures`) and nothing more is
// logged.
Outcome UploadMemoryDump(const OperationContext& ctx, const ServiceSettings& settings, FtpClient& ftp,
                                 const MemoryDump& dump, const QString& fileName, bool explainFailures = false);

// The entry point for the window and the command line: loads the service
// server settings from `settingsPath` (empty: DefaultServiceSettingsPath())
// and runs the dump only when they are complete. Otherwise the reason goes
// to the error display, the unit is not touched, and the result is Stopped.
Outcome RunMemoryDumpFromSettings(const OperationContext& ctx, const QString& settingsPath = QString(),
                                          const DumpEnvironment& env = {});

}  // namespace lumvik
