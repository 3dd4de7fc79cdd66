#include "appcore/db/DbError.h"
#include "appcore/secrets/DatabaseSecrets.h"
#include "tests/support/SchemaSetup.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace zelmo;

TEST(DatabaseSecrets, ProtectsAndRevealsWithTheDatabasesKey)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection db;
    DatabaseSecrets secrets(db.connection);
    const QString password = QStringLiteral("pâss wörd \"1\"");
    const QString stored = secrets.protect(password);
    EXPECT_TRUE(stored.startsWith(QLatin1String("dbenc1:")));
    EXPECT_FALSE(stored.contains(QStringLiteral("pâss")));
    EXPECT_NE(secrets.protect(password), stored); // a fresh IV each time
    EXPECT_EQ(secrets.reveal(stored), password);
    EXPECT_EQ(DatabaseSecrets(db.connection).reveal(stored), password);

    // Clear values read unchanged; damaged text or another database's value does not reveal.
    EXPECT_EQ(secrets.reveal(QStringLiteral("typed in clear")), QStringLiteral("typed in clear"));
    EXPECT_EQ(secrets.protect(QString()), QString());
    // A character in the middle: near the end Base64 may only change padding bits.
    QString damaged = stored;
    const qsizetype middle = stored.size() / 2;
    damaged[middle] = stored.at(middle) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_FALSE(secrets.reveal(damaged));
    // Databases copied from one template share its key: this one gets its own.
    test::SchemaConnection other;
    other.connection.exec(QStringLiteral("UPDATE secretkey SET keybytes = sha256('another database')"));
    EXPECT_FALSE(DatabaseSecrets(other.connection).reveal(stored));
}

// The key is for the owner role and the login roles that belong to it (the
// program's users): another login role of the same server is refused it.
TEST(DatabaseSecrets, OnlyTheProgramsRolesReachTheKey)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection db;
    const qint64 pid = QCoreApplication::applicationPid();
    const QString stranger = QStringLiteral("zelmo_stranger_%1").arg(pid);
    const QString clerk = QStringLiteral("zelmo_clerk_%1").arg(pid);
    db.connection.execScript(QStringLiteral("CREATE ROLE %1 LOGIN; CREATE ROLE %2 LOGIN; GRANT %3 TO %2")
                               .arg(stranger, clerk, test::pgServer().user));
    const QString stored = DatabaseSecrets(db.connection).protect(QStringLiteral("s3cret"));
    {
        db::ConnectionSettings settings = test::programSettings(db.database.name());
        settings.user = stranger;
        db::Connection other(settings);
        other.connect();
        for (const char *sql : {"SELECT programsecretkey()", "SELECT keybytes FROM secretkey"}) {
            try {
                other.execScript(QString::fromLatin1(sql));
                ADD_FAILURE() << sql << " ran for a role outside the program";
            } catch (const db::DbError &e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("permission denied")))
                    << e.message().toStdString();
            }
        }
        EXPECT_FALSE(DatabaseSecrets(other).reveal(stored));
        EXPECT_THROW(DatabaseSecrets(other).protect(QStringLiteral("x")), db::DbError);
    }
    {
        // The program's login role still reads the key: a company's SMTP
        // password stored by the owner comes back, and one it stores reads back.
        db::ConnectionSettings settings = test::programSettings(db.database.name());
        settings.user = clerk;
        db::Connection own(settings);
        own.connect();
        DatabaseSecrets secrets(own);
        EXPECT_EQ(secrets.reveal(stored), QStringLiteral("s3cret"));
        EXPECT_EQ(DatabaseSecrets(db.connection).reveal(secrets.protect(QStringLiteral("autre"))),
                  QStringLiteral("autre"));
    }
    db.connection.execScript(
        QStringLiteral("DROP OWNED BY %1, %2; DROP ROLE %1; DROP ROLE %2").arg(stranger, clerk));
}
