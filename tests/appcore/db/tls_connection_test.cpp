/*
 * Connects to a TLS server started for the test, with a client certificate whose private key is
 * encrypted. It first proves that the full settings give an encrypted session, then changes copies
 * of those settings one part at a time and expects the connection to be refused.
 */
#include "appcore/db/Connection.h"
#include "tests/support/PgTestServer.h"
#include "tests/support/TlsTestServer.h"

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::db;

namespace
{

TEST(TlsConnectionTest, ClientCertificateWithEncryptedKey)
{
    ZELMO_REQUIRE_PG();
    test::TlsTestServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();

    ConnectionSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = server.port();
    s.user = QStringLiteral("postgres");
    s.database = QStringLiteral("postgres");
    // verify-ca checks that the server certificate comes from the given authority but does not
    // compare the host name, so the numeric address is no obstacle.
    s.sslMode = QStringLiteral("verify-ca");
    s.sslRootCert = server.caFile();
    s.sslCert = server.clientCertFile();
    s.sslKey = server.clientKeyFile();
    s.sslPassword = test::TlsTestServer::keyPassPhrase();

    Connection c(s);
    c.connect();
    // The server's own record of this session is asked first, so usesTls() is checked against an
    // independent source.
    EXPECT_TRUE(
        c.selectValue(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")).toBool());
    EXPECT_TRUE(c.usesTls());

    // A wrong or missing pass phrase is a connection error, never a prompt.
    for (const QString &phrase : {QStringLiteral("wrong"), QString()}) {
        ConnectionSettings bad = s;
        bad.sslPassword = phrase;
        Connection refused(bad);
        try {
            refused.connect();
            ADD_FAILURE() << "connected with pass phrase '" << phrase.toStdString() << "'";
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), DbError::Kind::Connection);
            // The error text may reach a screen or a log, so the real pass phrase must not appear
            // in it.
            EXPECT_FALSE(e.message().contains(test::TlsTestServer::keyPassPhrase()));
        }
    }

    // Without the client certificate the server refuses the session.
    ConnectionSettings noCert = s;
    noCert.sslCert.clear();
    noCert.sslKey = server.caFile() + QStringLiteral(".absent");
    Connection anonymous(noCert);
    EXPECT_THROW(anonymous.connect(), DbError);
}

} // namespace
