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

TEST(DatabaseSecrets, UsersReachTheKeyOnlyThroughTheFunction)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection db;
    const QString role = QStringLiteral("zelmo_clerk_%1").arg(QCoreApplication::applicationPid());
    db.connection.execText(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(role));
    db.connection.execText(QStringLiteral("SET ROLE %1").arg(role));
    EXPECT_THROW(db.connection.execText(QStringLiteral("SELECT keybytes FROM secretkey")), db::DbError);
    db.connection.execText(QStringLiteral("RESET ROLE; SET ROLE %1").arg(role));
    DatabaseSecrets secrets(db.connection);
    const QString stored = secrets.protect(QStringLiteral("s3cret"));
    EXPECT_EQ(secrets.reveal(stored), QStringLiteral("s3cret"));
    db.connection.execText(QStringLiteral("RESET ROLE; DROP OWNED BY %1; DROP ROLE %1").arg(role));
}
