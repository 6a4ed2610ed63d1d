/*
 * Loads the server's host, user and password from a key=value file and converts text to and from
 * its scrambled form. A scrambled value is a length byte, a start key and then the text, each byte
 * of it XORed with the scrambled byte or start key before it; in the file this is written as hex
 * digits. LoadServiceSettings splits the file with ReadKeyValueLines, then decodes and checks the
 * values but hands them on scrambled, so whoever needs the text calls UnscrambleText.
 */
#include "upload/service_settings.h"

#include "core/catalogue.h"
#include "device/hex_text.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <map>
#include <random>

namespace lumvik {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsHostCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

}  // namespace

std::string UnscrambleText(std::span<const uint8_t> scrambled)
{
    std::string text;
    if (scrambled.size() < 2)
        return text;
    const std::size_t n = std::min<std::size_t>(scrambled[0], scrambled.size() - 2);
    text.reserve(n);
    uint8_t key = scrambled[1];
    for (std::size_t i = 0; i < n; ++i) {
        const uint8_t s = scrambled[2 + i];
        text.push_back(static_cast<char>(s ^ key));
        // The next key is the scrambled byte, not the plain one. With the hex bytes 02 10 51 13,
        // 51 ^ 10 gives 41 (A) and 13 ^ 51 gives 42 (B).
        key = s;
    }
    return text;
}

std::vector<uint8_t> ScrambleBytes(const std::string& text, uint8_t startKey)
{
    // The length has to fit one byte; a longer text gives an empty result, and so an empty string
    // from ScrambleText.
    if (text.size() > 255)
        return {};
    std::vector<uint8_t> out;
    out.reserve(text.size() + 2);
    out.push_back(static_cast<uint8_t>(text.size()));
    out.push_back(startKey);
    uint8_t key = startKey;
    for (char c : text) {
        const uint8_t s = static_cast<uint8_t>(static_cast<uint8_t>(c) ^ key);
        out.push_back(s);
        key = s;
    }
    return out;
}

std::string ScrambleText(const std::string& text, uint8_t startKey)
{
    std::string hex;
    for (uint8_t b : ScrambleBytes(text, startKey)) {
        hex.push_back(kHexDigits[b >> 4]);
        hex.push_back(kHexDigits[b & 0x0F]);
    }
    return hex;
}

std::string ScrambleCommandOutput(const std::string& text)
{
    std::random_device device;
    // A start key drawn per call makes the same text usually come out differently; it travels as
    // the second byte, so unscrambling needs no other input.
    return ScrambleText(text, static_cast<uint8_t>(device() & 0xFF));
}

// An empty text gives an empty vector, not nullopt, so callers have to check the size before they
// look at the length byte.
std::optional<std::vector<uint8_t>> ParseHexBytes(const std::string& hex)
{
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigitValue(hex[i]);
        const int lo = HexDigitValue(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return bytes;
}

std::optional<ServerAddress> ParseServerAddress(const std::string& text)
{
    ServerAddress address;
    std::string host = text;
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos) {
        host = text.substr(0, colon);
        const std::string port = text.substr(colon + 1);
        // Five digits at most keep `value` below 100000, far from overflow. A second colon lands
        // in the port text and is refused as a non-digit.
        if (port.empty() || port.size() > 5)
            return std::nullopt;
        uint32_t value = 0;
        for (char c : port) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + static_cast<uint32_t>(c - '0');
        }
        if (value == 0 || value > 65535)
            return std::nullopt;
        address.port = static_cast<uint16_t>(value);
    }
    if (host.empty())
        return std::nullopt;
    for (char c : host)
        if (!IsHostCharacter(c))
            return std::nullopt;
    address.host = host;
    return address;
}

QString DefaultServiceSettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/lumvik-repair/service.ini");
}

namespace {

struct SettingLine {
    std::string value;
    int line = 0;
};

// The key=value lines of a settings file, by key. Blank lines, comments
// (";" or "#") and section headers ("[server]") are passed over; a key given
// twice or a line of another form ends the reading with `error` set.
std::optional<std::map<std::string, SettingLine>> ReadKeyValueLines(const QByteArray& content, const QString& where,
                                                                  QString& error)
{
    const auto text = [](Msg msg) { return Catalogue::Swedish(msg); };
    std::map<std::string, SettingLine> entries;
    int number = 0;
    for (const QByteArray& raw : content.split('\n')) {
        // Blank and comment lines count too, so the numbers in messages match the lines of the
        // file.
        ++number;
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']'))
            continue;
        // The first '=' splits the line, so later ones belong to the value. A comment behind a
        // value is not cut off and makes the hex decoding fail.
        const qsizetype eq = line.indexOf('=');
        const QByteArray key = eq > 0 ? line.left(eq).trimmed() : QByteArray();
        if (key.isEmpty()) {
            error = text(Msg::SettingsNotKeyValueLines).arg(where);
            return std::nullopt;
        }
        QByteArray value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        // try_emplace keeps the first entry when a key is repeated, so `at` still gives the line
        // of its first use.
        const auto [at, added] = entries.try_emplace(key.toStdString(), SettingLine{value.toStdString(), number});
        if (!added) {
            error = text(Msg::SettingsKeyTwice)
                        .arg(QString::fromUtf8(key), where, QString::number(at->second.line), QString::number(number));
            return std::nullopt;
        }
    }
    return entries;
}

}  // namespace

bool LoadServiceSettings(const QString& path, ServiceSettings& settings, QString& error, QStringList* warnings)
{
    const auto text = [](Msg msg) { return Catalogue::Swedish(msg); };
    const QString where = text(Msg::SettingsFileNamed).arg(path);
    const QFileInfo info(path);
    if (!info.exists()) {
        error = text(Msg::SettingsFileMissing).arg(where);
        return false;
    }
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        error = text(Msg::SettingsFileUnreadable).arg(where);
        return false;
    }
    // The password's scrambled form is no secret from a reader of the file.
    struct stat st {};
    // Asks the opened file, not the path, so the mode is that of the file being read. 077 covers
    // group and others: 0600 passes, 0644 adds a warning, and the loading goes on.
    if (warnings && ::fstat(file.handle(), &st) == 0 && (st.st_mode & 077) != 0)
        warnings->append(text(Msg::SettingsOpenToOthers).arg(where, path));

    const auto entries = ReadKeyValueLines(file.readAll(), where, error);
    if (!entries)
        return false;

    ServiceSettings loaded;
    const struct {
        const char* key;
        std::vector<uint8_t>* value;
    } keys[] = {{"host", &loaded.host}, {"user", &loaded.user}, {"password", &loaded.password}};

    for (const auto& k : keys) {
        const QString key = QString::fromLatin1(k.key);
        const auto found = entries->find(k.key);
        if (found == entries->end()) {
            error = text(Msg::SettingsKeyMissing).arg(key, where);
            return false;
        }
        const auto bytes = ParseHexBytes(found->second.value);
        if (!bytes || bytes->size() < 2) {
            error = text(Msg::SettingsKeyNotScrambled).arg(key, where);
            return false;
        }
        // The value 02105113 has 4 bytes and a length byte of 2, so it fits. One cut short is
        // caught here; UnscrambleText would shorten the text without a word.
        if (bytes->size() != static_cast<std::size_t>((*bytes)[0]) + 2) {
            // The lengths stay out of the message: one of them is the password's.
            error = text(Msg::SettingsKeyDamaged).arg(key, where);
            return false;
        }
        *k.value = *bytes;
    }

    if (!ParseServerAddress(UnscrambleText(loaded.host))) {
        error = text(Msg::SettingsHostNotAServer).arg(where);
        return false;
    }
    // Byte 0 is the text's length, and the loop above made sure it exists. An empty password is
    // accepted.
    if (loaded.user[0] == 0) {
        error = text(Msg::SettingsUserEmpty).arg(where);
        return false;
    }

    // Assigned after the last check, so a refused file leaves the caller's `settings` unchanged.
    settings = std::move(loaded);
    return true;
}

}  // namespace lumvik
