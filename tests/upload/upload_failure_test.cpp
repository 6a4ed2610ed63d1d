// A failed connection to the service server explained for a user, against a
// real FTP server on loopback: a sentence in the catalogue's language that
// names the server by host and port, then the FTP client's own message,
// never the password or the user name.

#include <gtest/gtest.h>

#include "tests/upload/upload_support.h"
#include "upload/ftp_client.h"
#include "upload/memory_dump.h"
#include "upload/upload_failure.h"

namespace lumvik::upload_test {
namespace {

// A user name that no sentence of the texts holds, so a leak shows.
const FtpAccount kTechnician{"tekniker7", "Tq9!xLm#2v", "elradfmwMT"};

TEST(UploadFailure, RefusedConnectionAndLoginAreExplainedInBothLanguages)
{
    FtpServer server({kTechnician});
    ClosedPort closed;
    const std::string wrongPassword = "Wr0ng-Pass!x";
    struct Case {
        const char* what;
        uint16_t port;
        std::string password;
        FtpFailure failure;
        const char* swedish;
        const char* english;
    };
    const Case cases[] = {
        {"nobody listens", closed.port(), kTechnician.password, FtpFailure::CouldNotConnect,
         "Kunde inte ansluta till serviceservern %1.", "Could not connect to the service server %1."},
        {"wrong password", server.port(), wrongPassword, FtpFailure::LoginRefused,
         "Serviceservern %1 nekade inloggningen (fel användarnamn eller lösenord).",
         "The service server %1 refused the login (user name or password wrong)."},
    };
    const MemoryDump dump(DumpFlashBytes(528));
    const QString name = QStringLiteral("0004A3B2C1D0E5F6_1.5c3_3A7F.LumvikEEFlash");

    for (const Case& c : cases) {
        for (const Language language : {Language::Swedish, Language::English}) {
            SCOPED_TRACE(std::string(c.what) + (language == Language::English ? ", English" : ", Swedish"));
            const std::string address = "127.0.0.1:" + std::to_string(c.port);
            ServiceSettings settings;
            settings.host = ScrambleBytes(address, 0x3C);
            settings.user = ScrambleBytes(kTechnician.user, 0x91);
            settings.password = ScrambleBytes(c.password, 0x05);
            LumvikDevice dev(std::make_unique<PosixSerialPort>());
            RecordingUi ui;
            const Catalogue catalogue(language);
            const OperationContext ctx{dev, ui, catalogue, QLocale::c(), FixedClock(45000.0)};
            CurlFtpClient ftp;

            EXPECT_EQ(UploadMemoryDump(ctx, settings, ftp, dump, name, true), Ending::Stopped);
            EXPECT_EQ(ftp.LastFailure(), c.failure);
            ASSERT_EQ(ui.errors.size(), 1);
            const QString& text = ui.errors[0];
            const QString sentence =
                QString::fromUtf8(language == Language::English ? c.english : c.swedish).arg(QString::fromStdString(address));
            const QString detail = language == Language::English ? QStringLiteral("Technical details: ")
                                                                 : QStringLiteral("Teknisk information: ");
            EXPECT_TRUE(text.startsWith(sentence + QStringLiteral("\n\n") + detail)) << text.toStdString();
            EXPECT_GT(text.size(), sentence.size() + 2 + detail.size()) << "the client's message is missing";
            EXPECT_TRUE(NowhereIn(c.password, ui.errors + ui.lines));
            EXPECT_TRUE(NowhereIn(kTechnician.user, ui.errors));
        }
    }
    EXPECT_TRUE(FilesIn(server.Home(kTechnician.user)).empty());
}

}  // namespace
}  // namespace lumvik::upload_test
