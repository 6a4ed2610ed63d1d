#pragma once
// Texts for a user when the memory dump cannot reach the service server:
// a sentence in the catalogue's language that says what went wrong and names
// the server by host and port (never the user name or the password),
// followed by the FTP client's own message for a technician; and what to do
// when the settings file is missing.

#include <QString>
#include <cstdint>
#include <string>

#include "core/catalogue.h"
#include "upload/ftp_client.h"

namespace lumvik {

// "Could not connect to the service server 127.0.0.1:2199." and the like,
// then, on a line of its own after an empty one, `detail` (the client's
// message) when there is one.
QString UploadFailureText(const Catalogue& catalogue, FtpFailure failure, const std::string& host, uint16_t port,
                          const std::string& detail);

// The settings file at `path` does not exist: names the file, the three
// keys it must hold and the command that writes their values.
QString MissingServiceSettingsText(const Catalogue& catalogue, const QString& path);

}  // namespace lumvik
