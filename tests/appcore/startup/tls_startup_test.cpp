/*
 * Starts a TLS server for each test and runs the start-up code against it, either whole, through
 * TDM::DMCreate with a list of arguments, or in parts, through prepareTls and the certificate
 * checks. The certificate files come from the running server's folder, so SetUp has to succeed
 * before a test asks for certDir(). Prompts and messages go to a RecordingInteraction whose queued
 * passwords stand for the user's answers. Outcomes are read from it, from the StartupValues that
 * the start-up code changes and from the connection or its settings.
 */
#include "appcore/db/ConnectionSettings.h"
#include "appcore/startup/ClientCertificateCheck.h"
#include "appcore/startup/TDM.h"
#include "appcore/startup/TlsPreparation.h"
#include "tests/appcore/startup/StartupTestSupport.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/TlsTestServer.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace zelmo
{
namespace
{

using test::RecordingInteraction;
using test::TlsTestServer;

class TlsStartup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZELMO_REQUIRE_PG();
        test::prepareTestEnvironment();
        m_server = std::make_unique<TlsTestServer>();
        ASSERT_TRUE(m_server->isRunning()) << m_server->error().toStdString();
        // The arguments given to DMCreate name a host and a database but no port; libpq then takes
        // the port from PGPORT.
        qputenv("PGPORT", QByteArray::number(m_server->port()));
    }
    // The folder holding rootca.crt, client.crt and client.key.
    QString certDir() const { return QFileInfo(m_server->caFile()).absolutePath() + QLatin1Char('/'); }

    std::unique_ptr<TlsTestServer> m_server;
};

TEST_F(TlsStartup, ConnectsWithTheClientCertificateAfterAskingThePassPhrase)
{
    test::ProgramFolder folder;
    RecordingInteraction ui;
    // One answer per prompt, in order: the wrong phrase brings the prompt back and the right one
    // ends it, hence the two identical prompts expected below.
    ui.passwords = {QStringLiteral("wrong"), TlsTestServer::keyPassPhrase()};
    StartupValues values = test::startupValuesFor(folder, certDir());
    TDM dm(values, ui);
    dm.DMCreate({QStringLiteral("srv=127.0.0.1"), QStringLiteral("db=postgres"),
                 QStringLiteral("user=postgres"), QStringLiteral("ssl=client")});
    ASSERT_TRUE(dm.isConnected()) << ui.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ui.passwordPrompts,
              QStringList(2, QStringLiteral("Entrez le mot de passe de votre clé privée")));
    EXPECT_EQ(values.SslPrefix, QStringLiteral("client"));
    // The server itself is asked about this session: client_dn is filled only when the client
    // presented a certificate.
    const db::ResultSet ssl = dm.PgConnection1().exec(
        QStringLiteral("SELECT ssl, client_dn FROM pg_stat_ssl WHERE pid = pg_backend_pid()"));
    ASSERT_EQ(ssl.rowCount(), 1);
    EXPECT_TRUE(ssl.value(0, 0).toBool());
    EXPECT_FALSE(ssl.value(0, 1).toString().isEmpty());
    // verify-ca checks the server's chain against the root certificate but does not compare the
    // host name.
    EXPECT_EQ(dm.PgConnection1().settings().sslMode, QStringLiteral("verify-ca"));
    for (const QString &m : ui.messages)
        EXPECT_FALSE(m.contains(TlsTestServer::keyPassPhrase()));
}

TEST_F(TlsStartup, GivingUpOnThePassPhraseKeepsThePrefixAndTriesWithoutTheCertificate)
{
    test::ProgramFolder folder;
    RecordingInteraction ui; // no pass phrase: the prompt is cancelled
    StartupValues values = test::startupValuesFor(folder, certDir());
    TDM dm(values, ui);
    dm.DMCreate(
        {QStringLiteral("srv=127.0.0.1"), QStringLiteral("db=postgres"), QStringLiteral("ssl=client")});
    // Cancelling ends the asking after one prompt, whereas a wrong phrase leads to another.
    EXPECT_EQ(ui.passwordPrompts.size(), 1);
    EXPECT_EQ(values.SslPrefix, QStringLiteral("client"));
    // This server accepts nobody without a certificate.
    EXPECT_FALSE(dm.isConnected());
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(
        ui.messages.first().startsWith(QStringLiteral("La connexion au serveur PostgreSQL a échoué : ")));
}

TEST_F(TlsStartup, MissingFilesAreNamedAndLeaveAPlainConnection)
{
    // Each case leaves out one file, except "other prefix", where all three exist but the prefix
    // makes prepareTls look for nobody.crt.
    struct Case {
        const char *name;
        QStringList files;
        QString prefix;
        QString message; // %1: the working folder
    };
    const Case cases[] = {
        {"no CA", {"client.crt", "client.key"}, "client", "Certificat de la CA non trouvé : %1rootca.crt"},
        {"no client certificate",
         {"rootca.crt", "client.key"},
         "client",
         "Certificat personnel non trouvé : %1client.crt"},
        {"other prefix",
         {"rootca.crt", "client.crt", "client.key"},
         "nobody",
         "Certificat personnel non trouvé : %1nobody.crt"},
        {"no key", {"rootca.crt", "client.crt"}, "client", "Clé privée non trouvée : client.key"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // Copies go to a folder of their own, so the server's files stay complete for the next
        // case.
        for (const QString &n : c.files)
            QFile::copy(certDir() + n, dir.filePath(n));
        RecordingInteraction ui;
        StartupValues values;
        values.WorkingDir = dir.path() + QLatin1Char('/');
        values.SslPrefix = c.prefix;
        db::ConnectionSettings settings;
        prepareTls(values, settings, ui);
        // The message for the key has no %1, so arg() leaves it as it stands.
        EXPECT_EQ(ui.messages, QStringList{c.message.arg(values.WorkingDir)});
        // The files are looked for before the pass phrase is asked, so a missing one costs the
        // user no prompt.
        EXPECT_TRUE(ui.passwordPrompts.isEmpty());
        // The prefix is emptied here, unlike after a cancelled prompt, where it stays "client".
        EXPECT_TRUE(values.SslPrefix.isEmpty());
        EXPECT_TRUE(settings.sslMode.isEmpty());
        EXPECT_TRUE(settings.sslCert.isEmpty());
    }
}

TEST_F(TlsStartup, KeyCheck)
{
    const QString cert = certDir() + QStringLiteral("client.crt");
    const QString key = certDir() + QStringLiteral("client.key");
    EXPECT_TRUE(importClientCertificate(cert, key, TlsTestServer::keyPassPhrase()));
    EXPECT_FALSE(importClientCertificate(cert, key, QString()));
    EXPECT_FALSE(importClientCertificate(cert, key, QStringLiteral("wrong")));
    // A key that does not belong to the certificate.
    EXPECT_FALSE(importClientCertificate(certDir() + QStringLiteral("rootca.crt"), key,
                                         TlsTestServer::keyPassPhrase()));
    // An absent key file gives false, the same answer as a wrong phrase.
    EXPECT_FALSE(importClientCertificate(cert, certDir() + QStringLiteral("absent.key"), QString()));
    EXPECT_TRUE(isReadableCertificate(certDir() + QStringLiteral("rootca.crt")));
    // The key file exists, so the check must look at the content and not just at the file's
    // presence.
    EXPECT_FALSE(isReadableCertificate(key));
}

} // namespace
} // namespace zelmo
