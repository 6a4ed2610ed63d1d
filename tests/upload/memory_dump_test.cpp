// The memory dump from end to end: a virtual unit in process, the device
// object, and a real FTP server on loopback.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>

#include "sim/dump_file.h"
#include "sim/unit_state.h"
#include "tests/support/operation_rig.h"
#include "tests/upload/upload_support.h"
#include "upload/memory_dump.h"
#include "upload/service_dump.h"

namespace lumvik::upload_test {
namespace {

// Runs the whole dump: the operation connects to a simulated unit, reads its ID, EEPROM and flash,
// and stores the result on an FTP server. The tests compare the stored file with the unit's
// memory, and follow the run through the lines shown, the letters the unit heard and the server's
// events. Failures are brought in at each stage, to check that the run stops there and the unit is
// let go. The constants are the Swedish lines the runs are expected to show.
const QString kConnected = QStringLiteral("Lumvik, Firmware 1.5, ansluten...");
const QString kFetchingId = QStringLiteral("Hämtar ID...");
const QString kId = QStringLiteral("ID: 0004A3B2C1D0E5F6");
const QString kReadingEeprom = QStringLiteral("Läser EEPROM...");
const QString kReadingFlash = QStringLiteral("Läser Flash...");
const QString kConnecting = QStringLiteral("Ansluter till ftp server...");
const QString kServerConnected = QStringLiteral("Vi är anslutna till servern");
const QString kStarting = QStringLiteral("Startar filöverföring...");
const QString kUploaded = QStringLiteral("Uppladdning av data lyckat!");
const QString kNotUploaded = QStringLiteral("Kunde ej ladda upp data");
const QString kEnded = QStringLiteral("FTP sessionen avslutad");

// The last four digits vary with the second of the run, so only their form is fixed; version and
// release are those Unit sets.
const QRegularExpression kNameForm(QStringLiteral("^[0-9A-F]{16}_1\\.5c3_[0-9A-F]{4}\\.LumvikEEFlash$"));

// A Lumvik 1.5, release c 3, id 0004A3B2C1D0E5F6, its flash full of noise.
sim::UnitState Unit(uint8_t identByte4, bool hasTripLog)
{
    sim::UnitState s = sim::MakeLumvik(1, 5, identByte4, hasTripLog);
    const uint8_t id[8] = {0xF6, 0xE5, 0xD0, 0xC1, 0xB2, 0xA3, 0x04, 0x00};
    // Lowest byte first, so the name and the ID line show these bytes in reverse.
    std::copy(std::begin(id), std::end(id), s.idBlock.begin());
    // Past the eight id bytes: it must not turn up in the ID or the file name.
    s.idBlock[8] = 0x42;
    // The seed depends on the ident byte, so units of different kinds hold different noise.
    s.flash = RandomBytes(s.flash.size(), identByte4 + 11u);
    // Neighbouring bytes differ (3, 10, 17 and so on), so an EEPROM part shifted by a byte would
    // not compare equal.
    for (std::size_t i = 0; i < s.eeprom.size(); ++i)
        s.eeprom[i] = static_cast<uint8_t>(i * 7 + 3);
    s.eeprom[sim::kEepromReleaseKind] = 'c';
    s.eeprom[sim::kEepromReleaseNumber] = 3;
    // Has to come after the last change to the EEPROM, or the check bytes would belong to the
    // earlier content.
    sim::FixEepromCheckBytes(s);
    return s;
}

std::vector<uint8_t> Concat(std::initializer_list<const std::vector<uint8_t>*> parts)
{
    std::vector<uint8_t> out;
    // Takes pointers because an initializer list of vectors would copy each one, up to 16 MiB of
    // flash, before joining them.
    for (const auto* p : parts)
        out.insert(out.end(), p->begin(), p->end());
    return out;
}

// The password is separate from the account so that a test can pair a valid user with a wrong one.
ServiceSettings SettingsFor(uint16_t port, const FtpAccount& account, const std::string& password)
{
    ServiceSettings s;
    s.host = ScrambleBytes("127.0.0.1:" + std::to_string(port), 0xA5);
    s.user = ScrambleBytes(account.user, 0x17);
    s.password = ScrambleBytes(password, 0xC3);
    return s;
}

// A unit in process and a real FTP server on loopback.
class DumpRig : public test::InProcessRig {
public:
    // The base class, with the unit and device, is built before the server, and the server is
    // taken down first.
    explicit DumpRig(sim::UnitState state) : test::InProcessRig(std::move(state)), server({kWriter, kReader}) {}

    Outcome Run(const ServiceSettings& settings) { return RunMemoryDump(Context(), settings); }
    ServiceSettings Settings(const FtpAccount& account) const { return SettingsFor(server.port(), account, account.password); }

    // The letters the unit heard after the connect's verified EEPROM read.
    std::string LettersAfterConnect() const
    {
        const std::string all = sim::LettersOf(unit->Log(), true);
        // Cuts after the first g, which belongs to the connect. What follows is the dump's own
        // traffic, such as igeeeb; without a g the whole log is returned, so a run that failed
        // early still shows.
        const std::size_t g = all.find('g');
        return g == std::string::npos ? all : all.substr(g + 1);
    }
    std::vector<std::string> Files(const FtpAccount& a) const { return FilesIn(server.Home(a.user)); }

    // Everything the run showed and what the client said: no password anywhere.
    ::testing::AssertionResult NoPasswordShown() const
    {
        // Checks the errors as well as the lines, since the client's own message ends up there.
        // The first password found is returned as the failure.
        for (const auto* p : {&kWriter.password, &kReader.password, &kWrongPassword})
            if (auto r = NowhereIn(*p, ui.lines + ui.errors); !r)
                return r;
        return ::testing::AssertionSuccess();
    }

    static inline const std::string kWrongPassword = "Wr0ng-Pass!x";

    FtpServer server;
};

TEST(DumpOperation, UnitWith528BytePagesEndsUpOnTheServer)
{
    DumpRig rig(Unit(0x00, true));
    // Copied before the run, so the stored file is compared with the memory as it was at the
    // start.
    const sim::UnitState state = rig.unit->StateCopy();
    TempDir config;
    const fs::path settingsFile = config.path() / "service.ini";
    // This test goes in through a settings file, so reading the file and unscrambling its values
    // are covered too.
    std::ofstream(settingsFile) << "host=" << ScrambleCommandOutput("127.0.0.1:" + std::to_string(rig.server.port()))
                                << "\nuser=" << ScrambleCommandOutput(kWriter.user)
                                << "\npassword=" << ScrambleCommandOutput(kWriter.password) << "\n";

    // Ending::Completed alone does not prove the content; the file is compared byte by byte
    // further down.
    EXPECT_EQ(RunMemoryDumpFromSettings(rig.Context(), QString::fromStdString(settingsFile.string())),
              Ending::Completed);

    const auto files = rig.Files(kWriter);
    ASSERT_EQ(files.size(), 1u);
    const QString name = QString::fromStdString(files[0]);
    EXPECT_TRUE(kNameForm.match(name).hasMatch()) << files[0];
    EXPECT_TRUE(name.startsWith(QStringLiteral("0004A3B2C1D0E5F6_")));

    EXPECT_EQ(rig.ui.lines, (QStringList{kConnected, kFetchingId, kId, kReadingEeprom, QStringLiteral("Page size =528"),
                                         kReadingFlash, kConnecting, kServerConnected, kStarting, kUploaded,
                                         QStringLiteral("Filnamn: ") + name, kEnded}));
    EXPECT_TRUE(rig.ui.errors.isEmpty()) << rig.ui.errors.join('|').toStdString();

    // This unit's EEPROM has 128 bytes, but the dump keeps 256 for it. The rest must be zero:
    // 4325376 + 128 + 128 = 4325632.
    const std::vector<uint8_t> zeros(128, 0);
    const std::vector<uint8_t> expected = Concat({&state.flash, &state.eeprom, &zeros});
    ASSERT_EQ(expected.size(), 4325632u);
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of bytes.
    EXPECT_TRUE(ReadBytes(rig.server.Home(kWriter.user) / files[0]) == expected);

    // One session: connected, logged in, stored, quit.
    const auto events = rig.server.Events();
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 4),
              (std::vector<std::string>{"connect", "login service", "received " + files[0], "quit"}));

    // The flash from address 0 in 4096-byte reads, then the unit let go.
    const std::string letters = rig.LettersAfterConnect();
    // 4325376 / 4096 = 1056 flash reads, after one ID and one EEPROM read; the b at the end lets
    // the unit go.
    EXPECT_EQ(letters, "ig" + std::string(1056, 'e') + "b");
    EXPECT_FALSE(rig.device->isConnected());

    // The bar follows the upload to the dump's size and ends at 0.
    EXPECT_EQ(rig.ui.progressMaximum, 4325632);
    // The full size has to be among the positions, because the last one is 0 again and would not
    // show that the bar got there.
    EXPECT_NE(std::find(rig.ui.positions.begin(), rig.ui.positions.end(), 4325632), rig.ui.positions.end());
    EXPECT_EQ(rig.ui.positions.back(), 0);
    EXPECT_TRUE(rig.NoPasswordShown());
}

TEST(DumpOperation, Unit128MbitWithoutTripLogAndWithBadCheckBytesIsDumpedWhole)
{
    sim::UnitState state = Unit(sim::kIdent4Flash128, false);
    // Makes sure that byte 140, changed below, exists: a unit with a trip log has only 128 bytes.
    ASSERT_EQ(state.eeprom.size(), 256u);
    // Block D (128-158) is one the connect does not verify: its check byte is wrong.
    state.eeprom[140] ^= 0xFF;
    // The rig gets a copy, so the state here stays as the reference for the expected file.
    DumpRig rig(state);
    // And the dump's own EEPROM read arrives with block A damaged: it is taken
    // as it comes, without verification.
    rig.unit->SetFaults({.rules = {sim::FaultRule::Corrupt('g', 10, 0xFF, 2)}});

    EXPECT_EQ(rig.Run(rig.Settings(kWriter)), Ending::Completed);

    // The page size line is the fifth and the upload's success the tenth, as in the full list of
    // the test above.
    EXPECT_EQ(rig.ui.lines.value(4), QStringLiteral("Page size =4096"));
    EXPECT_EQ(rig.ui.lines.value(9), kUploaded);
    const auto files = rig.Files(kWriter);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(kNameForm.match(QString::fromStdString(files[0])).hasMatch()) << files[0];

    // 32 MiB of flash: the upper half read with 24-bit addresses, so the flash twice.
    std::vector<uint8_t> eepromAsRead = state.eeprom;
    // The same change the fault rule makes to the second g answer. The first g is the connect's
    // verified read, which has to arrive intact for the run to get this far.
    eepromAsRead[10] ^= 0xFF;
    // 4096 x 8192 = 33554432 bytes, twice the 16 MiB that 24 bits can address, and 256 bytes of
    // EEPROM fill the rest without padding.
    const std::vector<uint8_t> expected = Concat({&state.flash, &state.flash, &eepromAsRead});
    ASSERT_EQ(expected.size(), 33554688u);
    const std::vector<uint8_t> file = ReadBytes(rig.server.Home(kWriter.user) / files[0]);
    EXPECT_EQ(file.size(), expected.size());
    EXPECT_TRUE(file == expected);

    const auto log = rig.unit->Log();
    std::vector<uint32_t> addresses;
    // Requests the unit ignored are left out, so the indexes below count the reads it accepted.
    for (const auto& c : log)
        if (c.letter == 'e' && c.ignored == sim::Ignored::No)
            addresses.push_back(c.address);
    ASSERT_EQ(addresses.size(), 8192u);
    // Read 4095 starts at 4095 x 4096 = 0xFFF000. The next would be 0x1000000, which loses its top
    // bit in 24 bits and starts again at 0.
    EXPECT_EQ(addresses[4095], 0xFFF000u);
    EXPECT_EQ(addresses[4096], 0u);
    EXPECT_EQ(addresses[8191], 0xFFF000u);
    EXPECT_TRUE(rig.NoPasswordShown());
}

// A dump as the operation stores it, read back by the client's reader and
// played by the virtual unit: the same memory, firmware and ID, and the
// played unit dumps to the same bytes.
TEST(DumpOperation, StoredDumpReadsBackAndPlaysTheSameUnit)
{
    const sim::UnitState state = Unit(sim::kIdent4Flash64, true);
    DumpRig rig(state);
    ASSERT_EQ(rig.Run(rig.Settings(kWriter)), Ending::Completed);
    const auto files = rig.Files(kWriter);
    ASSERT_EQ(files.size(), 1u);
    const fs::path stored = rig.server.Home(kWriter.user) / files[0];

    ServiceDump dump;
    std::string error;
    ASSERT_TRUE(ReadServiceDumpFile(stored, dump, error)) << error;
    EXPECT_EQ(dump.geometry.flashPageSize, 1056);
    EXPECT_TRUE(dump.flash == state.flash);
    // Compares only as many bytes as the unit's EEPROM has; the dump's image is longer and ends in
    // padding.
    EXPECT_TRUE(std::equal(state.eeprom.begin(), state.eeprom.end(), dump.eeprom.bytes.begin()));
    EXPECT_TRUE(dump.eepromChecksAgree);
    // The fields below come from the file's name, so a name that was not understood ends the test
    // here.
    ASSERT_TRUE(dump.name);
    EXPECT_EQ(dump.name->deviceId, 0x0004A3B2C1D0E5F6u);
    EXPECT_EQ(dump.name->firmwareMajor, 1);
    EXPECT_EQ(dump.name->firmwareMinor, 5);
    EXPECT_EQ(dump.name->releaseKind, 'c');
    EXPECT_EQ(dump.name->releaseNumber, 3);

    const auto played = sim::LoadUnitFromDump(stored, &error);
    ASSERT_TRUE(played) << error;
    EXPECT_TRUE(played->flash == state.flash);
    EXPECT_EQ(played->eeprom, state.eeprom);
    EXPECT_EQ(played->ident, state.ident);
    // Only the eight id bytes can come back, since the name carries no more of the block; the 0x42
    // behind them is not compared.
    EXPECT_TRUE(std::equal(state.idBlock.begin(), state.idBlock.begin() + 8, played->idBlock.begin()));

    DumpRig again(*played);
    ASSERT_EQ(again.Run(again.Settings(kWriter)), Ending::Completed);
    const auto second = again.Files(kWriter);
    ASSERT_EQ(second.size(), 1u);
    // 16 id digits, an underscore, 1.5 and c3 make 22 characters. The random part after them may
    // differ between the two runs.
    EXPECT_EQ(second[0].substr(0, 22), files[0].substr(0, 22));  // ID and firmware
    EXPECT_TRUE(ReadBytes(again.server.Home(kWriter.user) / second[0]) == ReadBytes(stored));
}

TEST(DumpOperation, NavimotraIsRefusedBeforeAnything)
{
    // The connect itself succeeds and shows its line; the refusal comes after it, so the test also
    // checks that the device is disconnected again.
    DumpRig rig(sim::MakeNavimotra(2, 5, sim::UsbIdentity::Own, true));

    EXPECT_EQ(rig.Run(rig.Settings(kWriter)), Ending::Stopped);

    EXPECT_EQ(rig.ui.lines,
              (QStringList{QStringLiteral("Navimotra, Firmware 2.5, ansluten..."),
                           QStringLiteral("Det här programmet stödjer inte Navimotra, vänligen använd Navimotra "
                                          "Updater istället")}));
    EXPECT_TRUE(rig.server.Events().empty());
    EXPECT_FALSE(rig.device->isConnected());
}

TEST(DumpOperation, UnitFailuresStopWithTheirLineAndLetTheUnitGo)
{
    struct Case {
        const char* what;
        sim::FaultRule fault;
        QStringList tail;     // the lines after the connection line
        std::string letters;  // what the unit heard after the connect, as a pattern
    };
    // The last argument picks which request is refused. For g it is the second, as the first is
    // the connect's; for e it is the third, so two flash reads succeed and the unit hears igeee.
    const Case cases[] = {
        {"identification block", sim::FaultRule::Nak('i', 0x01), {kFetchingId, QStringLiteral("Kan ej hämta enhetens ID")},
         "i"},
        {"EEPROM", sim::FaultRule::Nak('g', 0x01, 2),
         {kFetchingId, kId, kReadingEeprom, QStringLiteral("Kan ej läsa från Lumvik's seriella eeprom")}, "ig"},
        {"flash", sim::FaultRule::Nak('e', 0x01, 3),
         {kFetchingId, kId, kReadingEeprom, QStringLiteral("Page size =528"), kReadingFlash,
          QStringLiteral("Kan ej läsa flashminnet.")},
         "igeee"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DumpRig rig(Unit(0x00, true));
        rig.unit->SetFaults({.rules = {c.fault}});

        EXPECT_EQ(rig.Run(rig.Settings(kWriter)), Ending::Stopped);

        EXPECT_EQ(rig.ui.lines, QStringList{kConnected} + c.tail);
        EXPECT_TRUE(rig.ui.errors.isEmpty());
        // Nothing more is read after the failure (a status request may follow a
        // refusal), and the unit is let go.
        std::string heard = rig.LettersAfterConnect();
        // Status requests are dropped before comparing, because their number is not what this test
        // is about.
        heard.erase(std::remove(heard.begin(), heard.end(), 'c'), heard.end());
        EXPECT_EQ(heard, c.letters + "b");
        EXPECT_FALSE(rig.device->isConnected());
        // The server is contacted only when the whole memory has been read, so a failed read
        // leaves it without a single event.
        EXPECT_TRUE(rig.server.Events().empty());
    }
}

TEST(DumpOperation, ServerNotReachedGoesToTheErrorDisplayAlone)
{
    ClosedPort closed;
    struct Case {
        const char* what;
        bool closedPort;
        std::string password;
    };
    const Case cases[] = {
        {"wrong password", false, DumpRig::kWrongPassword},
        {"nothing listening", true, kWriter.password},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DumpRig rig(Unit(0x00, false));
        // In the closed-port case the rig's server still runs, which lets the test show that
        // nothing reached it.
        const uint16_t port = c.closedPort ? closed.port() : rig.server.port();

        EXPECT_EQ(rig.Run(SettingsFor(port, kWriter, c.password)), Ending::Stopped);

        // Seven lines end with the attempt to connect. No line tells of the failure; its text
        // appears only among the errors.
        EXPECT_EQ(rig.ui.lines.size(), 7);
        EXPECT_EQ(rig.ui.lines.value(5), kReadingFlash);
        EXPECT_EQ(rig.ui.lines.value(6), kConnecting);
        // Ends the test if there is no error, as the next line reads the first one.
        ASSERT_EQ(rig.ui.errors.size(), 1);
        EXPECT_FALSE(rig.ui.errors[0].trimmed().isEmpty());
        EXPECT_TRUE(rig.NoPasswordShown());
        EXPECT_TRUE(rig.Files(kWriter).empty());
        EXPECT_FALSE(rig.device->isConnected());
        const auto events = rig.server.Events();
        if (c.closedPort)
            EXPECT_TRUE(events.empty());
        else
            EXPECT_NE(std::find(events.begin(), events.end(), "login-failed service"), events.end());
    }
}

TEST(DumpOperation, RefusedStoreIsReportedAndTheSessionStillEnded)
{
    DumpRig rig(Unit(0x00, true));

    // The reader account can log in but not store, so the refusal comes after a good connection.
    EXPECT_EQ(rig.Run(rig.Settings(kReader)), Ending::Stopped);

    ASSERT_EQ(rig.ui.lines.size(), 11);
    // Skips the six lines from the connection to the flash reading, which other tests cover, and
    // compares the five about the upload.
    EXPECT_EQ(rig.ui.lines.mid(6),
              (QStringList{kConnecting, kServerConnected, kStarting, kNotUploaded, kEnded}));
    EXPECT_FALSE(rig.ui.lines.contains(kUploaded));
    EXPECT_TRUE(rig.ui.errors.isEmpty());
    EXPECT_TRUE(rig.Files(kReader).empty());
    const auto events = rig.server.Events();
    EXPECT_NE(std::find(events.begin(), events.end(), "quit"), events.end());
    // The bar has to go back to 0 after a refused store as well.
    EXPECT_EQ(rig.ui.positions.back(), 0);
    EXPECT_TRUE(rig.NoPasswordShown());
}

TEST(DumpOperation, MissingSettingsStopBeforeTheUnitIsTouched)
{
    DumpRig rig(Unit(0x00, true));
    TempDir config;
    const fs::path incomplete = config.path() / "service.ini";
    // Host and user are present and valid, so the missing password is the only reason to stop.
    std::ofstream(incomplete) << "host=" << ScrambleCommandOutput("127.0.0.1") << "\nuser="
                              << ScrambleCommandOutput("service") << "\n";
    const fs::path absent = config.path() / "elsewhere" / "service.ini";

    // For the incomplete file the message must name the key as well as the path; for the absent
    // one only the path is required.
    const std::pair<fs::path, QString> cases[] = {{incomplete, QStringLiteral("\"password\"")}, {absent, QString()}};
    for (const auto& [path, key] : cases) {
        // The rig is shared by both cases, and old errors would upset the count. Lines are not
        // cleared, so the check after the loop covers both runs.
        rig.ui.errors.clear();
        const QString p = QString::fromStdString(path.string());
        EXPECT_EQ(RunMemoryDumpFromSettings(rig.Context(), p), Ending::Stopped);
        ASSERT_EQ(rig.ui.errors.size(), 1);
        EXPECT_TRUE(rig.ui.errors[0].contains(p)) << rig.ui.errors[0].toStdString();
        EXPECT_TRUE(rig.ui.errors[0].contains(key)) << rig.ui.errors[0].toStdString();
    }
    EXPECT_TRUE(rig.ui.lines.isEmpty());
    // An empty log means that not even the connect was tried: the settings are read before the
    // unit is addressed.
    EXPECT_TRUE(rig.unit->Log().empty());
    EXPECT_FALSE(rig.device->isConnected());
    EXPECT_TRUE(rig.server.Events().empty());
}

}  // namespace
}  // namespace lumvik::upload_test
