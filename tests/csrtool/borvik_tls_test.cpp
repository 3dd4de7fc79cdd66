// What Borvik leaves behind is what Zelmo loads: its key, with a certificate
// signed for its request, opens a TLS connection that requires a client
// certificate.
#include "appcore/startup/TDM.h"
#include "csrtool/RequestMaker.h"
#include "tests/appcore/startup/StartupTestSupport.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/TlsTestServer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelmo;

TEST(BorvikTls, KeyAndSignedRequestOpenTheStartUpTlsConnection)
{
    // The signing step below also runs the openssl program, so it must be on the path.
    ZELMO_REQUIRE_PG();
    test::prepareTestEnvironment();
    test::TlsTestServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    // The connection parameters below name a server but no port, so the test server's port goes in
    // through PGPORT, which libpq takes as its default.
    qputenv("PGPORT", QByteArray::number(server.port()));

    QTemporaryDir work;
    borvik::RequestInput in;
    in.destinationFolder = work.path() + QLatin1Char('/');
    in.baseName = QStringLiteral("borvik");
    // The server maps the certificate's common name to the login.
    in.subject = {QStringLiteral("Label"), QStringLiteral("postgres"), QStringLiteral("postgres@example.org")};
    in.passphrase = QStringLiteral("borvik phrase");
    const borvik::RequestOutcome made = borvik::RequestMaker(borvik::BorvikSettings()).make(in);
    ASSERT_TRUE(made.ok) << made.error.toStdString();

    // The support signs the request with the server's CA.
    const QString caDir = QFileInfo(server.caFile()).absolutePath();
    QProcess sign;
    // The certificate goes next to borvik.key under the same base name, the name that ssl=borvik
    // gives below. -CAcreateserial makes the serial number file when there is none yet.
    sign.start(QStringLiteral("openssl"),
               {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), made.csrPath,
                QStringLiteral("-CA"), server.caFile(), QStringLiteral("-CAkey"), caDir + QStringLiteral("/ca.key"),
                QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"),
                QStringLiteral("-out"), work.filePath(QStringLiteral("borvik.crt"))});
    // This is false after a timeout and also when openssl could not start, so the exit code is
    // read only after a finished run.
    ASSERT_TRUE(sign.waitForFinished(60000));
    ASSERT_EQ(sign.exitCode(), 0) << sign.readAllStandardError().toStdString();
    ASSERT_TRUE(QFile::copy(server.caFile(), work.filePath(QStringLiteral("rootca.crt"))));

    test::ProgramFolder folder;
    test::RecordingInteraction ui;
    // The key is encrypted, so the connection can use it only with the passphrase it was made
    // with.
    ui.passwords = {in.passphrase};
    StartupValues values = test::startupValuesFor(folder, work.path());
    TDM dm(values, ui);
    dm.DMCreate({QStringLiteral("srv=127.0.0.1"), QStringLiteral("db=postgres"), QStringLiteral("user=postgres"),
                 QStringLiteral("ssl=borvik")});
    ASSERT_TRUE(dm.isConnected()) << ui.messages.join(QLatin1Char('\n')).toStdString();
    // The view has a row for each server process, hence the filter on this connection's own. Its
    // client_dn is null without a client certificate, so the CN check proves that the certificate
    // was presented.
    const db::ResultSet ssl = dm.PgConnection1().exec(
        QStringLiteral("SELECT ssl, client_dn FROM pg_stat_ssl WHERE pid = pg_backend_pid()"));
    ASSERT_EQ(ssl.rowCount(), 1);
    EXPECT_TRUE(ssl.value(0, 0).toBool());
    EXPECT_TRUE(ssl.value(0, 1).toString().contains(QStringLiteral("CN=postgres")))
        << ssl.value(0, 1).toString().toStdString();
}
