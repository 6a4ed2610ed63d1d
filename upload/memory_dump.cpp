/*
 * Copies a unit's flash and EEPROM into one buffer and stores that buffer on the service server by
 * FTP. RunMemoryDumpFromSettings loads the settings and passes them to RunMemoryDump, which reads
 * the unit, disconnects it, builds the file name and hands buffer and name to UploadMemoryDump.
 * The device reads come before the network work, so a read failure ends the run without a
 * connection to the server. The result is an Outcome, while progress and messages go through the
 * OperationContext.
 */
#include "core/prologue.h"
#include "upload/memory_dump.h"
#include "upload/upload_failure.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <random>

namespace lumvik {

namespace {

// Pads with zeros to at least `digits` and does not cut longer values: 0x3A7 with 4 digits gives
// 03A7.
QString Hex(uint64_t value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

int64_t SystemSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace

MemoryDump::MemoryDump(uint32_t flash) : flashBytes(flash), bytes(std::size_t{flash} + EepromImage::kSize, 0) {}

// Writes from offset F without a bounds check, so `bytes` must still have the size the constructor
// gave it.
void MemoryDump::SetEeprom(const EepromImage& image)
{
    std::copy(image.bytes.begin(), image.bytes.end(), bytes.begin() + flashBytes);
}

uint16_t DumpNameRandomPart(int64_t secondsNow)
{
    // A generator whose first output already differs widely from one second to
    // the next, and is the same wherever the program runs.
    std::mt19937 generator(static_cast<std::mt19937::result_type>(secondsNow));
    return static_cast<uint16_t>(generator() >> 16);
}

QString DumpFileName(uint64_t deviceId, uint8_t firmwareMajor, uint8_t firmwareMinor, uint8_t releaseKind,
                     uint8_t releaseNumber, uint16_t randomPart, const QString& suffix)
{
    QString name = QString::fromStdString(UnitIdText(deviceId));
    name += QLatin1Char('_');
    name += QString::number(firmwareMajor);
    name += QLatin1Char('.');
    name += QString::number(firmwareMinor);
    // The code becomes a character, not a number: 0x63 is written as c, which with firmware 1.5
    // and release number 3 gives 1.5c3.
    name += QChar(static_cast<char16_t>(releaseKind));
    name += QString::number(releaseNumber);
    name += QLatin1Char('_');
    name += Hex(randomPart, 4);
    name += suffix;
    return name;
}

QString DumpFileName(const LumvikDevice& device, const Catalogue& catalogue, int64_t secondsNow)
{
    const EepromImage& image = device.eeprom();
    return DumpFileName(device.deviceId(), device.identity().firmwareMajor, device.identity().firmwareMinor,
                        image.firmwareReleaseKind(),
                        image.firmwareReleaseNumber(), DumpNameRandomPart(secondsNow),
                        catalogue.Text(Msg::DumpFileSuffix));
}

Outcome RunMemoryDump(const OperationContext& ctx, const ServiceSettings& settings,
                              const DumpEnvironment& env)
{
    LumvikDevice& dev = ctx.device;
    // A failed prologue is passed on as it is; the read failures further down disconnect the unit
    // before they return.
    if (Outcome connected = ConnectAndCheckDevice(ctx, UnitKind::Any); !connected.completed())
        return connected;

    ctx.Log(Msg::FetchingId);
    if (dev.ReadDeviceId() != Status::Ok) {
        ctx.Log(Msg::CannotFetchUnitId);
        dev.Disconnect();
        return Outcome::Because(Reason::ReadFailed);
    }
    ctx.Log(Msg::IdLabel, QString::fromStdString(UnitIdText(dev.deviceId())));

    ctx.Log(Msg::ReadingEeprom);
    // Without verification a unit whose check bytes disagree can still be dumped; reading the dump
    // back works out whether they agree.
    if (dev.ReadEeprom(EepromCheck::AsStored) != Status::Ok) {
        ctx.Log(Msg::CannotReadSerialEeprom);
        dev.Disconnect();
        return Outcome::Because(Reason::ReadFailed);
    }

    const uint16_t pageSize = dev.identity().geometry.flashPageSize;
    ctx.Log(Msg::PageSize, QString::number(pageSize));

    ctx.Log(Msg::ReadingFlash);
    auto dump = std::make_unique<MemoryDump>(DumpFlashBytes(pageSize));
    // The flash goes straight into the front of the dump buffer; the EEPROM part behind it stays
    // zero until SetEeprom fills it.
    if (dev.ReadFlash(0, dump->flashBytes, &ctx.ui, dump->Flash()) != Status::Ok) {
        dump.reset();
        ctx.Log(Msg::CannotReadFlash);
        dev.Disconnect();
        return Outcome::Because(Reason::ReadFailed);
    }
    dev.Disconnect();

    const int64_t now = env.secondsNow ? env.secondsNow() : SystemSeconds();
    // The name and the EEPROM part come from what `dev` holds from the earlier reads, so these
    // values must outlast Disconnect.
    const QString fileName = DumpFileName(dev, ctx.catalogue, now);
    dump->SetEeprom(dev.eeprom());

    if (env.ftp)
        return UploadMemoryDump(ctx, settings, *env.ftp, *dump, fileName, env.explainFailures);
    CurlFtpClient ftp(ctx.stop);
    return UploadMemoryDump(ctx, settings, ftp, *dump, fileName, env.explainFailures);
}

Outcome UploadMemoryDump(const OperationContext& ctx, const ServiceSettings& settings, FtpClient& ftp,
                                 const MemoryDump& dump, const QString& fileName, bool explainFailures)
{
    ctx.ui.SetProgressPosition(0);

    FtpLogin login;
    const std::string hostText = UnscrambleText(settings.host);
    // RunMemoryDump can be called with settings that did not come from LoadServiceSettings, so the
    // address is checked here as well.
    const auto address = ParseServerAddress(hostText);
    if (!address) {
        ctx.ui.ShowError(ctx.Text(Msg::HostSettingNotAServer));
        return Outcome::Because(Reason::SettingsUnusable);
    }
    login.host = address->host;
    login.port = address->port;
    login.user = UnscrambleText(settings.user);
    login.password = UnscrambleText(settings.password);

    ctx.Log(Msg::ConnectingToFtpServer);
    std::string error;
    const bool connectReturned = ftp.Connect(login, error);
    // Wiped before the result is looked at, so that the failure and the success path both get it;
    // host and port stay for the error text.
    WipeSecret(login.password);
    if (!connectReturned) {
        ctx.ui.ShowError(explainFailures
                             ? UploadFailureText(ctx.catalogue, ftp.LastFailure(), login.host, login.port, error)
                             : QString::fromStdString(error));
        return Outcome::Because(Reason::UploadFailed, error);
    }
    if (!ftp.Connected()) {
        ctx.Log(Msg::CouldNotConnectToFtpServer);
        return Outcome::Because(Reason::UploadFailed);
    }

    ctx.Log(Msg::ConnectedToServer);
    ctx.ui.SetProgressPhase(ProgressPhase::Sending);
    ctx.ui.SetProgressMaximum(static_cast<int64_t>(dump.bytes.size()));
    ctx.Log(Msg::StartingFileTransfer);
    bool stored = ftp.Store(fileName.toStdString(), dump.bytes, &ctx.ui, error);
    if (stored) {
        ctx.Log(Msg::UploadSucceeded);
        ctx.Log(Msg::FileName, fileName);
    } else {
        ctx.Log(Msg::CouldNotUpload);
    }
    // Runs after a failed store too, so the session is ended either way. Its result changes the
    // log line alone: a stored file counts as done even when ending the session fails.
    if (ftp.Disconnect(error))
        ctx.Log(Msg::FtpSessionEnded);
    else
        ctx.Log(Msg::CouldNotEndFtpSession);
    ctx.ui.SetProgressPosition(0);
    return stored ? Outcome::Done() : Outcome::Because(Reason::UploadFailed);
}

Outcome RunMemoryDumpFromSettings(const OperationContext& ctx, const QString& settingsPath,
                                          const DumpEnvironment& env)
{
    const QString path = settingsPath.isEmpty() ? DefaultServiceSettingsPath() : settingsPath;
    ServiceSettings settings;
    QString error;
    if (!LoadServiceSettings(path, settings, error)) {
        ctx.ui.ShowError(error);
        return Outcome::Because(Reason::SettingsUnusable, error.toStdString());
    }
    return RunMemoryDump(ctx, settings, env);
}

}  // namespace lumvik
