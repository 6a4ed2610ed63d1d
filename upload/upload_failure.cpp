/*
 * Turns an upload's failure code into the text a user reads: the code picks a catalogue sentence,
 * the server address is filled in, and the client's message follows if there is one.
 */
#include "upload/upload_failure.h"

namespace lumvik {

namespace {

Msg SentenceKey(FtpFailure failure)
{
    switch (failure) {
    case FtpFailure::CouldNotConnect: return Msg::CouldNotConnectToServiceServer;
    case FtpFailure::HostNotFound: return Msg::ServiceServerNotFound;
    case FtpFailure::LoginRefused: return Msg::ServiceServerRefusedLogin;
    case FtpFailure::TimedOut: return Msg::ServiceServerDidNotAnswer;
    case FtpFailure::ConnectionLost: return Msg::ServiceServerConnectionLost;
    case FtpFailure::Refused: return Msg::ServiceServerRefusedTransfer;
    case FtpFailure::Stopped: return Msg::TransferStopped;
    // None gets the general failure sentence too, so callers must rule out success first. Without
    // a default label, compilers can warn about an enumerator not listed here.
    case FtpFailure::None:
    case FtpFailure::Other: break;
    }
    return Msg::TransferFailed;
}

}  // namespace

QString UploadFailureText(const Catalogue& catalogue, FtpFailure failure, const std::string& host, uint16_t port,
                          const std::string& detail)
{
    const QString server = QString::fromStdString(host) + QLatin1Char(':') + QString::number(port);
    QString text = catalogue.Text(SentenceKey(failure)).arg(server);
    // The detail fills its own template before being appended, so a "%1" inside it is never taken
    // for a place marker.
    if (!detail.empty())
        text += QStringLiteral("\n\n") +
                catalogue.Text(Msg::TechnicalDetails).arg(QString::fromStdString(detail));
    return text;
}

QString MissingServiceSettingsText(const Catalogue& catalogue, const QString& path)
{
    return catalogue.Text(Msg::SettingsFileMissingHelp).arg(path);
}

}  // namespace lumvik
