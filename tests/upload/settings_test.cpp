// The service server settings: the scrambled form, the settings file and the
// host:port split.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>

#include "tests/support/env_guard.h"
#include "tests/upload/upload_support.h"
#include "upload/service_settings.h"

namespace lumvik::upload_test {
namespace {

// Checks the stored settings from the inside out: scrambling and unscrambling of single texts, hex
// parsing, the host:port split, then LoadServiceSettings on whole files. A scrambled value is hex
// digits for a length byte, a start key and the characters, each XORed with the scrambled byte
// before it. The file tests scramble their own values, write them to a service.ini in a temporary
// folder and unscramble what was loaded. Failed loads must explain themselves without giving away
// a value and must leave the caller's settings as they were.
std::vector<uint8_t> Bytes(std::initializer_list<int> v) { return {v.begin(), v.end()}; }

TEST(ScrambledForm, EachCharacterIsKeyedByThePreviousScrambledByte)
{
    // "ab" with start key 0x10: 'a' 0x61 ^ 0x10 = 0x71, 'b' 0x62 ^ 0x71 = 0x13.
    EXPECT_EQ(ScrambleText("ab", 0x10), "02107113");
    // Unscrambling XORs with the byte before as stored, not as decoded: 0x71 ^ 0x10 = 0x61 'a',
    // then 0x13 ^ 0x71 = 0x62 'b'.
    EXPECT_EQ(UnscrambleText(Bytes({0x02, 0x10, 0x71, 0x13})), "ab");
    // A byte that unscrambles to 0 or above 127 stays one character.
    EXPECT_EQ(UnscrambleText(Bytes({0x02, 0x41, 0x41, 0xBE})), std::string("\x00\xFF", 2));
    // Length 0 followed by a start key is how an empty text is stored.
    EXPECT_EQ(UnscrambleText(Bytes({0x00, 0x5A})), "");
    // Only the characters present, whatever the length byte claims.
    EXPECT_EQ(UnscrambleText(Bytes({0x05, 0x10, 0x71})), "a");
    // With the start key missing as well the result is an empty text, not a read past the end.
    EXPECT_EQ(UnscrambleText(Bytes({0x01})), "");
}

TEST(ScrambledForm, EveryTextAndStartKeyRoundTrips)
{
    // 255 characters, the most a single length byte can count. Zero is left out here and covered
    // by the "a\0b" text, which is given its length so that the zero does not end it.
    std::string allBytes;
    for (int c = 1; c < 256; ++c)
        allBytes.push_back(static_cast<char>(c));
    const std::string texts[] = {"", "x", "ftp.service.example:2121", "p@ss word;=#,\"'\\", std::string("a\0b", 3),
                                 allBytes};
    for (const std::string& text : texts) {
        for (int key : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            const std::string hex = ScrambleText(text, static_cast<uint8_t>(key));
            // Two digits per byte, with two bytes in front of the text: "x" gives 2 * (1 + 2) = 6
            // digits.
            ASSERT_EQ(hex.size(), 2 * (text.size() + 2));
            const auto bytes = ParseHexBytes(hex);
            ASSERT_TRUE(bytes);
            EXPECT_EQ(UnscrambleText(*bytes), text) << "start key " << key;
        }
    }
    // 256 does not fit the length byte, so nothing is returned. This cannot be confused with an
    // empty text, whose scrambled form still has four digits.
    EXPECT_EQ(ScrambleText(std::string(256, 'x'), 0x10), "");
    EXPECT_EQ(ScrambleCommandOutput(std::string(256, 'x')), "");
}

TEST(ScrambledForm, CommandOutputUsesChangingStartKeys)
{
    std::set<std::string> keys;
    for (int i = 0; i < 24; ++i) {
        const std::string out = ScrambleCommandOutput("secret");
        const auto bytes = ParseHexBytes(out);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(UnscrambleText(*bytes), "secret");
        EXPECT_EQ(out.find("secret"), std::string::npos);
        // Digits 2 and 3 are the second byte, the start key; digits 0 and 1 are the length, which
        // is the same in each round.
        keys.insert(out.substr(2, 2));
    }
    // Repeated keys are allowed; only a key that stays the same through all 24 rounds fails.
    EXPECT_GT(keys.size(), 1u);
}

TEST(ScrambledForm, HexParsing)
{
    EXPECT_EQ(ParseHexBytes("00aFfF"), Bytes({0x00, 0xAF, 0xFF}));
    // An empty string is valid and gives no bytes, which differs from the nullopt that bad input
    // gives.
    EXPECT_EQ(ParseHexBytes(""), std::vector<uint8_t>{});
    // Parsing is strict: an odd digit count, a letter past F, a 0x prefix and a blank on either
    // side are each refused.
    for (const char* bad : {"0", "0G", "0x12", " 12", "12 "})
        EXPECT_FALSE(ParseHexBytes(bad)) << bad;
}

TEST(ServerAddressSetting, HostAndOptionalPort)
{
    struct Case {
        const char* text;
        std::optional<std::pair<std::string, uint16_t>> expected;
    };
    // Without a port the address gets 21. A colon must be followed by a number from 1 to 65535 and
    // nothing else, and a scheme, user, path or blank makes the whole text invalid.
    const Case cases[] = {
        {"ftp.service.example", {{"ftp.service.example", 21}}},
        {"127.0.0.1:2121", {{"127.0.0.1", 2121}}},
        {"host_1:65535", {{"host_1", 65535}}},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:", std::nullopt},
        {":21", std::nullopt},
        {"", std::nullopt},
        {"host:21x", std::nullopt},
        {"ftp://host", std::nullopt},
        {"user@host", std::nullopt},
        {"host/dir", std::nullopt},
        {"two words", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto address = ParseServerAddress(c.text);
        // ASSERT, because the checks below read c.expected whenever an address was parsed.
        ASSERT_EQ(address.has_value(), c.expected.has_value()) << c.text;
        if (address) {
            EXPECT_EQ(address->host, c.expected->first) << c.text;
            EXPECT_EQ(address->port, c.expected->second) << c.text;
        }
    }
}

// GoogleTest makes a new fixture object for each test, so each one gets its own folder and freshly
// scrambled values. As the start keys may differ from run to run, tests must compare with these
// members or with unscrambled text, never with fixed digits.
class SettingsFile : public ::testing::Test {
protected:
    // Replaces the content of the same service.ini on each call. The temporary stream is closed at
    // the end of its statement, so the file is complete when the path is returned.
    fs::path Write(const std::string& content)
    {
        const fs::path p = dir.path() / "service.ini";
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    static QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

    TempDir dir;
    const std::string host = ScrambleCommandOutput("127.0.0.1:2121");
    const std::string user = ScrambleCommandOutput("service");
    const std::string password = ScrambleCommandOutput("Vq7#tPw!9zK");
};

TEST_F(SettingsFile, ScrambledValuesComeBackAsTheirTexts)
{
    // Section headers, comments, blank lines, blanks around '=', quotes and
    // keys of no meaning here are passed over.
    for (const char* layout : {"host=%1\nuser=%2\npassword=%3\n", "password = %3\r\nuser = %2\r\nhost = %1\r\n",
                               "[General]\nhost=%1\nuser=%2\npassword=%3\n",
                               "; service server\n[server]\nhost=%1\n\n# account\n[account]\nuser=\"%2\"\n"
                               "password=%3\ncomment=x",
                               "  [server]  \n\thost\t=\t%1\nuser=%2\npassword=%3"}) {
        // The three-argument arg() fills the places by number in one pass, so a layout may put the
        // keys in any order.
        const QString text = QString::fromLatin1(layout).arg(QString::fromStdString(host),
                                                              QString::fromStdString(user),
                                                              QString::fromStdString(password));
        ServiceSettings s;
        QString error;
        ASSERT_TRUE(LoadServiceSettings(Q(Write(text.toStdString())), s, error)) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
        EXPECT_EQ(UnscrambleText(s.host), "127.0.0.1:2121");
        EXPECT_EQ(UnscrambleText(s.user), "service");
        EXPECT_EQ(UnscrambleText(s.password), "Vq7#tPw!9zK");
        // Held scrambled, exactly as the file gives it.
        EXPECT_EQ(s.password, *ParseHexBytes(password));
    }
}

TEST_F(SettingsFile, FaultsNameTheFileAndTheKeyButNoValue)
{
    const std::string hostLine = "host=" + host + "\n";
    const std::string userLine = "user=" + user + "\n";
    const std::string passwordLine = "password=" + password + "\n";
    struct Case {
        std::string what;
        std::string content;  // "<dir>": a folder in the file's place; "<none>": no file
        std::string key;      // the key the message names, empty for the file as a whole
    };
    // Entries with a key must have it quoted in the message; those without need only the file's
    // path. The loader is stricter than UnscrambleText about the length byte: one character more
    // than it counts and one fewer are both refused. The last three values are scrambled correctly
    // and fail only for the text they hold.
    const Case cases[] = {
        {"no file", "<none>", ""},
        {"a folder", "<dir>", ""},
        {"empty file", "", "host"},
        {"no password", hostLine + userLine, "password"},
        {"no user", hostLine + passwordLine, "user"},
        {"a line that is no key=value", hostLine + userLine + "password\n", ""},
        {"a line without a key", hostLine + userLine + "=" + password + "\n", ""},
        {"password in plain text", hostLine + userLine + "password=Vq7#tPw!9zK\n", "password"},
        {"odd digit count", hostLine + "user=" + user + "0\n" + passwordLine, "user"},
        {"not hexadecimal", "host=" + host.substr(0, host.size() - 2) + "GG\n" + userLine + passwordLine, "host"},
        {"only a length byte", hostLine + userLine + "password=00\n", "password"},
        {"length byte too large", hostLine + userLine + "password=" + password + "41\n", "password"},
        {"length byte too small", hostLine + userLine + "password=" + password.substr(0, password.size() - 2) + "\n",
         "password"},
        {"list value", hostLine + userLine + "password=" + password + "," + password + "\n", "password"},
        {"host with a scheme", "host=" + ScrambleText("ftp://127.0.0.1", 7) + "\n" + userLine + passwordLine, "host"},
        {"empty host", "host=" + ScrambleText("", 7) + "\n" + userLine + passwordLine, "host"},
        {"empty user", hostLine + "user=" + ScrambleText("", 7) + "\n" + passwordLine, "user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before left, be it a file or a folder; Write could not open a file
        // where a folder stands.
        fs::remove_all(dir.path() / "service.ini");
        fs::path path = dir.path() / "service.ini";
        if (c.content == "<dir>")
            fs::create_directory(path);
        else if (c.content != "<none>")
            path = Write(c.content);

        ServiceSettings s;
        // A marker that no case here would load, compared at the end of the loop to show that the
        // failed load wrote nothing to s.
        s.host = {9, 9};
        QString error;
        EXPECT_FALSE(LoadServiceSettings(Q(path), s, error));
        EXPECT_TRUE(error.contains(Q(path))) << error.toStdString();
        if (!c.key.empty()) {
            EXPECT_TRUE(error.contains("\"" + QString::fromStdString(c.key) + "\"")) << error.toStdString();
        }
        // Neither the scrambled nor the plain form may appear, since a message that quoted the
        // faulty line would give one of them away.
        EXPECT_TRUE(NowhereIn(password, {error}));
        EXPECT_TRUE(NowhereIn("Vq7#tPw!9zK", {error}));
        EXPECT_EQ(s.host, Bytes({9, 9})) << "a failed load leaves the settings alone";
    }
}

TEST_F(SettingsFile, AKeyGivenTwiceNamesBothItsLines)
{
    // Also when both values are the same, and also in different sections.
    for (const std::string& content :
         {"host=" + host + "\n[a]\nuser=" + user + "\n\npassword=" + password + "\nuser=" + user + "\n",
          "host=" + host + "\n[a]\nuser=" + user + "\npassword=" + password + "\n[b]\nuser = " +
              ScrambleCommandOutput("other") + "\n"}) {
        const fs::path path = Write(content);
        ServiceSettings s;
        QString error;
        EXPECT_FALSE(LoadServiceSettings(Q(path), s, error));
        EXPECT_TRUE(error.contains(Q(path))) << error.toStdString();
        EXPECT_TRUE(error.contains("\"user\"")) << error.toStdString();
        EXPECT_TRUE(error.contains("lines 3 and 6")) << error.toStdString();
        EXPECT_TRUE(NowhereIn(user, {error}));
    }
}

// A file others may read or change is still read, with a warning for the
// caller that names the file and the command that closes it.
TEST_F(SettingsFile, AFileOpenToOthersIsReadWithAWarning)
{
    // Written once before the loop, as some of the modes below take the owner's write permission
    // away.
    const fs::path path = Write("host=" + host + "\nuser=" + user + "\npassword=" + password + "\n");
    for (const fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write, fs::perms::owner_read,
                                 fs::perms::owner_read | fs::perms::group_read,
                                 fs::perms::owner_read | fs::perms::others_read,
                                 fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write,
                                 fs::perms::owner_read | fs::perms::others_write}) {
        // The trace shows the mode in decimal, so owner read and write, octal 600, appears as 384.
        SCOPED_TRACE(static_cast<int>(mode));
        fs::permissions(path, mode);
        // Any single group or other bit counts as open, write without read included. The first two
        // modes have none and must load without a warning.
        const bool open = (mode & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none;
        ServiceSettings s;
        QString error;
        QStringList warnings;
        EXPECT_TRUE(LoadServiceSettings(Q(path), s, error, &warnings)) << error.toStdString();
        EXPECT_EQ(UnscrambleText(s.password), "Vq7#tPw!9zK");
        ASSERT_EQ(warnings.size(), open ? 1 : 0) << warnings.join("|").toStdString();
        if (open) {
            EXPECT_TRUE(warnings[0].contains("chmod 600 " + Q(path))) << warnings[0].toStdString();
        }
    }
}

TEST(SettingsLocation, FollowsTheConfigurationFolder)
{
    TempDir dir;
    // Declared after dir, so it is destroyed first and the folder still exists for as long as the
    // guard does. No service.ini is created here: the default path is worked out whether or not
    // the file exists.
    test::EnvGuard config("XDG_CONFIG_HOME", dir.path().c_str());
    EXPECT_EQ(DefaultServiceSettingsPath(),
              QString::fromStdString((dir.path() / "lumvik-repair" / "service.ini").string()));
}

}  // namespace
}  // namespace lumvik::upload_test
