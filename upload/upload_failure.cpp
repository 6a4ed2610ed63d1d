#include "upload/upload_failure.h"

namespace lumvik {

namespace {

const char* SentenceKey(FtpFailure failure)
{
    switch (failure) {
    case FtpFailure::CouldNotConnect: return "UPLOAD_COULD_NOT_CONNECT";
    case FtpFailure::HostNotFound: return "UPLOAD_HOST_NOT_FOUND";
    case FtpFailure::LoginRefused: return "UPLOAD_LOGIN_REFUSED";
    case FtpFailure::TimedOut: return "UPLOAD_TIMED_OUT";
    case FtpFailure::ConnectionLost: return "UPLOAD_CONNECTION_LOST";
    case FtpFailure::Refused: return "UPLOAD_REFUSED";
    case FtpFailure::Stopped: return "UPLOAD_STOPPED";
    case FtpFailure::None:
    case FtpFailure::Other: break;
    }
    return "UPLOAD_FAILED";
}

}  // namespace

QString UploadFailureText(const Catalogue& catalogue, FtpFailure failure, const std::string& host, uint16_t port,
                          const std::string& detail)
{
    const QString server = QString::fromStdString(host) + QLatin1Char(':') + QString::number(port);
    QString text = catalogue.GetTextOrDefault(QString::fromLatin1(SentenceKey(failure))).arg(server);
    if (!detail.empty())
        text += QStringLiteral("\n\n") +
                catalogue.GetTextOrDefault(QStringLiteral("UPLOAD_DETAIL")).arg(QString::fromStdString(detail));
    return text;
}

QString MissingServiceSettingsText(const Catalogue& catalogue, const QString& path)
{
    return catalogue.GetTextOrDefault(QStringLiteral("SETTINGS_MISSING_HELP")).arg(path);
}

}  // namespace lumvik
