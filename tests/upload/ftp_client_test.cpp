// The FTP client against a real FTP server on loopback, and the upload's
// phases and their report with a scripted client.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "tests/upload/upload_support.h"
#include "upload/ftp_client.h"
#include "upload/memory_dump.h"

namespace lumvik::upload_test {
namespace {

// Tests the upload from two sides. The first group runs CurlFtpClient against a server on loopback
// and compares what the client reports with the files in the account's home and with the server's
// list of events, which this helper searches. The second runs UploadMemoryDump on ScriptedFtp,
// whose answers are set for each case, so that outcomes such as a Connect that succeeds without a
// connection can be played. There the lines, errors, progress positions and order of client calls
// are checked.
bool Has(const std::vector<std::string>& events, const std::string& e)
{
    return std::find(events.begin(), events.end(), e) != events.end();
}

class FtpClientTest : public ::testing::Test {
protected:
    // The port is read from the running server, so a login can only be made once the server member
    // exists.
    FtpLogin Login(const FtpAccount& a) const { return {"127.0.0.1", server.port(), a.user, a.password}; }

    FtpServer server{{kWriter, kReader}};
    RecordingUi ui;
    // Has to stand before the client, whose initializer takes a token from it. Members are
    // destroyed in reverse, so the client goes before the stop source and the server.
    std::stop_source stop;
    CurlFtpClient client{stop.get_token()};
};

// The old file is 5000000 bytes and the new one 3145745, so both appending and overwriting without
// cutting the file off would show in the comparison.
TEST_F(FtpClientTest, StoresTheBytesUnchangedInOneSession)
{
    // A file of that name is replaced, not appended to.
    std::ofstream(server.Home(kWriter.user) / "dump.bin") << std::string(5000000, 'x');
    // CR LF and lone LF bytes show a text-mode transfer.
    std::vector<uint8_t> data = RandomBytes(3 * 1024 * 1024 + 17, 7);
    data[10] = '\r';
    data[11] = '\n';
    data[20] = '\n';

    std::string error;
    ASSERT_TRUE(client.Connect(Login(kWriter), error)) << error;
    EXPECT_TRUE(client.Connected());
    ASSERT_TRUE(client.Store("dump.bin", data, &ui, error)) << error;
    EXPECT_TRUE(client.Connected());
    EXPECT_TRUE(client.Disconnect(error)) << error;
    EXPECT_FALSE(client.Connected());

    EXPECT_EQ(ReadBytes(server.Home(kWriter.user) / "dump.bin"), data);
    const auto events = server.Events();
    // Guards the range of four events below; a shorter list would be read past its end.
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 4),
              (std::vector<std::string>{"connect", "login service", "received dump.bin", "quit"}));
    // The first four events alone would not show a second connection made later.
    EXPECT_EQ(std::count(events.begin(), events.end(), "connect"), 1);

    ASSERT_FALSE(ui.positions.empty());
    EXPECT_TRUE(std::is_sorted(ui.positions.begin(), ui.positions.end()));
    EXPECT_EQ(ui.positions.back(), static_cast<int64_t>(data.size()));
}

TEST_F(FtpClientTest, AStopEndsTheStoreUnderWay)
{
    // Far more than loopback buffers hold, so the stop comes long before the end.
    const std::vector<uint8_t> data = RandomBytes(32 * 1024 * 1024, 5);
    // Asks for the stop from inside the progress report, so the test needs neither a second thread
    // nor a delay to hit the middle of the transfer.
    struct StopOnFirstBytes : ProgressSink {
        std::stop_source& source;
        int64_t last = 0;
        explicit StopOnFirstBytes(std::stop_source& s) : source(s) {}
        void SetProgressMaximum(int64_t) override {}
        void SetProgressPosition(int64_t position) override
        {
            last = position;
            // A report of 0 does not count: the stop has to fall after some bytes have moved, not
            // before the transfer starts.
            if (position > 0)
                source.request_stop();
        }
    } progress(stop);

    std::string error;
    ASSERT_TRUE(client.Connect(Login(kWriter), error)) << error;
    EXPECT_FALSE(client.Store("dump.bin", data, &progress, error));
    EXPECT_EQ(error, "The transfer was stopped");
    EXPECT_LT(progress.last, static_cast<int64_t>(data.size()));
    // The result is left unchecked, since the test makes no demand on how the session ends after a
    // stop.
    client.Disconnect(error);
    const auto file = server.Home(kWriter.user) / "dump.bin";
    // The server may or may not keep what had arrived. Both are accepted, but a file as long as
    // the data would mean the stop came to nothing.
    if (fs::exists(file)) {
        EXPECT_LT(fs::file_size(file), data.size());
    }
}

TEST_F(FtpClientTest, RefusedConnectionsReportTheClientsMessage)
{
    ClosedPort closed;
    struct Case {
        const char* what;
        FtpLogin login;
        std::optional<std::string> serverEvent;  // what the server saw, if it was reached
    };
    // The server's events pile up over the cases, so each login that reaches it uses another user
    // or password and leaves an event of its own.
    const Case cases[] = {
        {"wrong password", {"127.0.0.1", server.port(), kWriter.user, "Wr0ng-Pass!x"}, "login-failed service"},
        {"unknown user", {"127.0.0.1", server.port(), "nobody", kWriter.password}, "login-failed nobody"},
        {"nothing listening", {"127.0.0.1", closed.port(), kWriter.user, kWriter.password}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new client for each case, so that no state of an earlier refusal can carry over.
        CurlFtpClient refused;
        std::string error;
        EXPECT_FALSE(refused.Connect(c.login, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find(c.login.password), std::string::npos) << error;
        EXPECT_FALSE(refused.Connected());
        std::string storeError;
        // Without a session Store has to fail and return, also with no progress sink given.
        EXPECT_FALSE(refused.Store("x.bin", RandomBytes(10, 1), nullptr, storeError));
        // Where no server was reached there is no event to look for; instead the message must name
        // the port that was tried.
        if (c.serverEvent)
            EXPECT_TRUE(Has(server.Events(), *c.serverEvent));
        else
            EXPECT_NE(error.find(std::to_string(closed.port())), std::string::npos) << error;
    }
    EXPECT_FALSE(Has(server.Events(), "login service"));
    EXPECT_TRUE(FilesIn(server.Home(kWriter.user)).empty());
}

// The reader account can log in but not store. A refused Store must therefore fail without
// dropping the session, or Disconnect could not send the quit the server is expected to see.
TEST_F(FtpClientTest, RefusedStoreKeepsTheSessionToEndIt)
{
    std::string error;
    ASSERT_TRUE(client.Connect(Login(kReader), error)) << error;
    EXPECT_FALSE(client.Store("dump.bin", RandomBytes(100000, 3), &ui, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find(kReader.password), std::string::npos) << error;
    EXPECT_TRUE(client.Connected());
    EXPECT_TRUE(client.Disconnect(error));
    EXPECT_TRUE(Has(server.Events(), "quit"));
    EXPECT_TRUE(FilesIn(server.Home(kReader.user)).empty());
}

// ---- the upload's report, with a scripted client -------------------------------

class ScriptedFtp : public FtpClient {
public:
    // The defaults play an upload that succeeds throughout; a case changes just the answers it is
    // about.
    bool connectReturns = true;
    std::string connectError;
    // Kept apart from connectReturns, so that Connect can return true while Connected still says
    // false.
    bool connected = true;
    bool storeSucceeds = true;
    bool disconnectSucceeds = true;

    // Empty until Connect is called, which lets a test tell a missing call from a login with empty
    // fields.
    std::optional<FtpLogin> login;
    std::vector<std::string> calls;
    std::string storedName;
    std::size_t storedSize = 0;

    bool Connect(const FtpLogin& l, std::string& error) override
    {
        calls.push_back("connect");
        login = l;
        // Set whatever the result. Successful cases thus also carry an error text, and the upload
        // must go by the return value to show no error.
        error = connectError;
        return connectReturns;
    }
    bool Connected() const override { return connected; }
    bool Store(const std::string& name, std::span<const uint8_t> data, ProgressSink* progress,
               std::string& error) override
    {
        calls.push_back("store");
        storedName = name;
        storedSize = data.size();
        // One report at half the size: for 4325632 bytes the position is 2162816, a value the test
        // can find again among the positions.
        if (progress)
            progress->SetProgressPosition(static_cast<int64_t>(data.size() / 2));
        if (!storeSucceeds)
            error = "550 Not enough privileges.";
        return storeSucceeds;
    }
    bool Disconnect(std::string& error) override
    {
        calls.push_back("disconnect");
        if (!disconnectSucceeds)
            error = "gone";
        return disconnectSucceeds;
    }
};

TEST(UploadReport, EachPhaseAndItsOutcome)
{
    const QString name = QStringLiteral("0004A3B2C1D0E5F6_1.5c3_3A7F.LumvikEEFlash");
    const QString connecting = QStringLiteral("Ansluter till ftp server...");
    const QString connected = QStringLiteral("Vi är anslutna till servern");
    const QString starting = QStringLiteral("Startar filöverföring...");
    const QString uploaded = QStringLiteral("Uppladdning av data lyckat!");
    const QString fileLine = QStringLiteral("Filnamn: ") + name;
    const QString notUploaded = QStringLiteral("Kunde ej ladda upp data");
    const QString ended = QStringLiteral("FTP sessionen avslutad");
    const QString notEnded = QStringLiteral("Kunde ej avsluta FTP sessionen korrekt");
    const QString noConnection = QStringLiteral("Misslyckades att ansluta till ftp-server");

    struct Case {
        const char* what;
        bool connectReturns, connected, storeSucceeds, disconnectSucceeds;
        QStringList lines;
        QStringList errors;
        Ending result;
    };
    // The ending follows the store alone: a session that cannot be ended after a good store is
    // still Completed, and one ended properly after a refused store is Stopped. A failed Connect
    // puts the client's text among the errors, while a Connect that returns true without a
    // connection gives a line and no error.
    const Case cases[] = {
        {"uploaded", true, true, true, true, {connecting, connected, starting, uploaded, fileLine, ended}, {},
         Ending::Completed},
        {"uploaded, session not ended", true, true, true, false,
         {connecting, connected, starting, uploaded, fileLine, notEnded}, {}, Ending::Completed},
        {"store refused", true, true, false, true, {connecting, connected, starting, notUploaded, ended}, {},
         Ending::Stopped},
        {"store refused, session not ended", true, true, false, false,
         {connecting, connected, starting, notUploaded, notEnded}, {}, Ending::Stopped},
        {"connect failed", false, false, true, true, {connecting}, {"Access denied: 530"}, Ending::Stopped},
        {"connect returned unconnected", true, false, true, true, {connecting, noConnection}, {},
         Ending::Stopped},
    };

    ServiceSettings settings;
    settings.host = ScrambleBytes("127.0.0.1:2121", 0x3C);
    settings.user = ScrambleBytes("service", 0x91);
    settings.password = ScrambleBytes(kWriter.password, 0x05);
    MemoryDump dump(DumpFlashBytes(528));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only fills the context; the test never connects this device.
        LumvikDevice dev(std::make_unique<PosixSerialPort>());
        RecordingUi ui;
        const Catalogue catalogue(Language::Swedish);
        const OperationContext ctx{dev, ui, catalogue, QLocale::c(), FixedClock(45000.0)};
        ScriptedFtp ftp;
        ftp.connectReturns = c.connectReturns;
        ftp.connectError = "Access denied: 530";
        ftp.connected = c.connected;
        ftp.storeSucceeds = c.storeSucceeds;
        ftp.disconnectSucceeds = c.disconnectSucceeds;

        EXPECT_EQ(UploadMemoryDump(ctx, settings, ftp, dump, name), c.result);
        EXPECT_EQ(ui.lines, c.lines);
        EXPECT_EQ(ui.errors, c.errors);

        // Stops here if Connect was not called, as the lines below look into the optional.
        ASSERT_TRUE(ftp.login);
        EXPECT_EQ(ftp.login->host, "127.0.0.1");
        EXPECT_EQ(ftp.login->port, 2121);
        EXPECT_EQ(ftp.login->user, "service");
        EXPECT_EQ(ftp.login->password, kWriter.password);
        EXPECT_TRUE(NowhereIn(kWriter.password, ui.lines + ui.errors));

        ASSERT_FALSE(ui.positions.empty());
        EXPECT_EQ(ui.positions.front(), 0);
        if (c.connectReturns && c.connected) {
            // The disconnect is expected after a refused store too, so a session once opened is
            // ended on both paths.
            EXPECT_EQ(ftp.calls, (std::vector<std::string>{"connect", "store", "disconnect"}));
            EXPECT_EQ(ftp.storedName, name.toStdString());
            EXPECT_EQ(ftp.storedSize, 4325632u);
            EXPECT_EQ(ui.progressMaximum, 4325632);
            // The upload moved the bar, and the end put it back.
            EXPECT_NE(std::find(ui.positions.begin(), ui.positions.end(), 4325632 / 2), ui.positions.end());
            EXPECT_EQ(ui.positions.back(), 0);
        } else {
            // With no connection there is nothing to store and no session to end, and the bar is
            // never given the dump's size.
            EXPECT_EQ(ftp.calls, (std::vector<std::string>{"connect"}));
            EXPECT_EQ(ui.progressMaximum, -1);
        }
    }
}

}  // namespace
}  // namespace lumvik::upload_test
