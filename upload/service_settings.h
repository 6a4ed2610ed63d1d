#pragma once
// The service server's FTP account: host, user name and password.
//
// They live in a settings file (service.ini in the application's
// configuration folder) as key=value lines:
//
//   host=<scrambled hex>
//   user=<scrambled hex>
//   password=<scrambled hex>
//
// Blank lines, comments (";" or "#") and section headers ("[server]") are
// passed over; each key may be given once.
//
// Each value is the scrambled form of its text written as hexadecimal
// digits: byte 0 the number n of characters, byte 1 a start key, then the n
// scrambled characters. The program keeps the scrambled bytes and turns them
// into text only at the moment it connects. `host` may end in ":port"
// (default 21).

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lumvik {

// ---- scrambled form ----------------------------------------------------------

// The text of a scrambled form: character i is scrambled byte i exclusive-or
// the key, the key being the start key for the first character and the
// previous scrambled byte for every later one. A form shorter than its length
// byte claims gives only the characters it holds.
std::string UnscrambleText(std::span<const uint8_t> scrambled);

// The scrambled form of `text` (at most 255 bytes; longer texts give an empty
// result) with the given start key.
std::vector<uint8_t> ScrambleBytes(const std::string& text, uint8_t startKey);

// The scrambled form as upper-case hexadecimal digits, as the settings file
// holds it; empty for a text longer than 255 bytes.
std::string ScrambleText(const std::string& text, uint8_t startKey);

// What `lumvik-cli scramble TEXT` prints: the scrambled form of TEXT with a
// random start key, as the value to write after "host=", "user=" or
// "password=". Empty when TEXT is longer than 255 bytes.
std::string ScrambleCommandOutput(const std::string& text);

// Parses hexadecimal digits into bytes; nothing for an odd count or a
// character that is not a hexadecimal digit.
std::optional<std::vector<uint8_t>> ParseHexBytes(const std::string& hex);

// ---- settings --------------------------------------------------------------

struct ServiceSettings {
    // Scrambled forms, complete (length byte, start key, n bytes).
    std::vector<uint8_t> host;
    std::vector<uint8_t> user;
    std::vector<uint8_t> password;
};

// A host name and port taken from the `host` setting.
struct ServerAddress {
    std::string host;
    uint16_t port = 21;
};
// Splits "host" or "host:port". The host must be a name or an IPv4 address
// (letters, digits, '.', '-', '_'); the port 1 … 65535. Nothing for
// anything else.
std::optional<ServerAddress> ParseServerAddress(const std::string& text);

// $XDG_CONFIG_HOME/lumvik-repair/service.ini (~/.config/... when unset).
QString DefaultServiceSettingsPath();

// Reads and checks the three settings. On failure `error` (a fixed text of the
// catalogue) names the file and, where one is at fault, the key (and for a
// key given twice both its lines); the values are never part of it. When
// `warnings` is given it receives what does not stop the reading, for the
// caller to show: a file that others than its owner may read or change.
bool LoadServiceSettings(const QString& path, ServiceSettings& settings, QString& error,
                         QStringList* warnings = nullptr);

}  // namespace lumvik
