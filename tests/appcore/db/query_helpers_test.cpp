/*
 * Runs QueryHelpers on a scratch PostgreSQL database, with a recorder in place of the user
 * dialogs, so a test can check both the outcome and the messages shown. Errors take different
 * routes: some helpers show the error and return false or an empty value, ExecRequeteP shows it
 * and throws, and doPrepareRequeteP throws without showing. Tests that need tables create them on
 * their own connection. The later tests cover catalogue lookups, settings written by two sessions
 * at once and the life of a session variable.
 */
#include "appcore/db/DbError.h"
#include "appcore/db/QueryHelpers.h"
#include "appcore/db/TransactionGuard.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/ScratchConnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace zelmo;
using namespace zelmo::db;
using zelmo::test::RecordingInteraction;
using zelmo::test::ScratchConnection;

namespace
{

// Construction order matters: the base provides connection first, then interaction is built, then
// dm receives both. Moving dm above interaction would hand it an object not yet constructed.
struct HelpersFixture : ScratchConnection {
    RecordingInteraction interaction;
    QueryHelpers dm{connection, interaction};
};

TEST(QueryHelpersTest, ExecRequeteShowsOneErrorAndTheNextStatementRuns)
{
    ZELMO_REQUIRE_PG();
    HelpersFixture f;
    const QString bad = QStringLiteral("INSERT INTO nowhere VALUES (1)");
    EXPECT_FALSE(f.dm.ExecRequete(bad));
    ASSERT_EQ(f.interaction.messages.size(), 1);
    EXPECT_EQ(f.interaction.messages[0], QStringLiteral("Erreur SQL\r\n") + bad +
                                             QStringLiteral("\r\nrelation \"nowhere\" does not exist"));
    EXPECT_TRUE(f.dm.ExecRequete(QStringLiteral("CREATE TABLE t (v int)")));
    // The count stays at 1, which shows that the success added no message and that the failed
    // statement did not block the session.
    EXPECT_EQ(f.interaction.messages.size(), 1);
}

TEST(QueryHelpersTest, ParameterListErrorsHaveTheirExactTexts)
{
    ZELMO_REQUIRE_PG();
    HelpersFixture f;
    const QString sql = QStringLiteral("SELECT :a, :b");
    try {
        // Two names against one value: the counts are compared before anything is sent.
        f.dm.ExecRequeteP(sql, {"a", "b"}, {1});
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("ExecRequete: Nombre de paramètres incohérent SELECT :a, :b"));
    }
    ASSERT_EQ(f.interaction.messages.size(), 1);
    EXPECT_EQ(f.interaction.messages[0],
              QStringLiteral("Erreur SQL\r\nSELECT :a, :b\r\nExecRequete: Nombre de paramètres incohérent "
                             "SELECT :a, :b"));

    try {
        // The index in the message counts from zero, so paramValues[1] is the date, the second
        // value. The integer before it is accepted.
        f.dm.doPrepareRequeteP(sql, {"a", "b"}, {1, Variant::fromDate(45000)});
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("doPrepareRequeteP: paramValues[1] : type inconnu Date"));
    }
    // The counts agree this time, but "c" is not a marker of the statement and :b gets no value.
    EXPECT_THROW(f.dm.doPrepareRequeteP(sql, {"a", "c"}, {1, 2}), DbError);
    // The mismatch is refused by OpenRequeteP and SelectValue too, shown, not thrown.
    EXPECT_FALSE(f.dm.OpenRequeteP(sql, {"a"}, {}));
    // Starting from true proves that SelectValue itself clears the flag on failure.
    bool ok = true;
    EXPECT_TRUE(f.dm.SelectValue(sql, {}, {1}, &ok).isEmpty());
    EXPECT_FALSE(ok);
    // One message each from ExecRequeteP, OpenRequeteP and SelectValue makes three. The two
    // doPrepareRequeteP calls added none.
    EXPECT_EQ(f.interaction.messages.size(), 3);
}

TEST(QueryHelpersTest, Int64OutsideThirtyTwoBitsIsRefused)
{
    ZELMO_REQUIRE_PG();
    HelpersFixture f;
    const QString sql = QStringLiteral("SELECT :v");
    try {
        // 3,000,000,000 is above 2,147,483,647, the largest 32-bit integer. The value is refused
        // with a Range error instead of being cut to its low bits.
        f.dm.doPrepareRequeteP(sql, {"v"}, {qint64(3'000'000'000)});
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Range);
    }
    // Both ends of the 32-bit range are still accepted.
    EXPECT_EQ(f.dm.SelectValue(sql, {"v"}, {qint64(2'147'483'647)}), Variant(2147483647));
    EXPECT_EQ(f.dm.SelectValue(sql, {"v"}, {qint64(-2'147'483'648LL)}).toInt64(), -2147483648LL);
    // Money binds exactly (numeric), not through a float.
    EXPECT_EQ(f.dm.SelectValue(QStringLiteral("SELECT :m * 3"), {"m"}, {Money::fromRaw(123400)}).toMoney(),
              Money::fromRaw(370200));
    EXPECT_TRUE(f.interaction.messages.isEmpty());
}

TEST(QueryHelpersTest, SelectValueNoRowGivesNullAndFailureGivesEmpty)
{
    ZELMO_REQUIRE_PG();
    HelpersFixture f;
    bool ok = false;
    // The flag tells the two outcomes apart: no row is a success with a null value, a failed
    // statement gives an empty value and false.
    EXPECT_TRUE(f.dm.SelectValue(QStringLiteral("SELECT 1 WHERE false"), {}, {}, &ok).isNull());
    EXPECT_TRUE(ok);
    // The literal 'x' is read as an integer because the other operand is one, so the server
    // rejects the statement.
    const Variant v = f.dm.SelectValue(QStringLiteral("SELECT :a::int + 'x'"), {"a"}, {1}, &ok);
    EXPECT_TRUE(v.isEmpty());
    EXPECT_FALSE(ok);
    ASSERT_EQ(f.interaction.messages.size(), 1);
    // The message quotes the statement as the caller wrote it, with :a and not $1.
    EXPECT_TRUE(
        f.interaction.messages[0].startsWith(QStringLiteral("Erreur SQL\r\nSELECT :a::int + 'x'\r\n")));

    // The opened rows stay available through qAlter() after the call returns.
    ASSERT_TRUE(f.dm.OpenRequeteP(QStringLiteral("SELECT g FROM generate_series(1, :n) g"), {"n"}, {3}));
    EXPECT_EQ(f.dm.qAlter().result().rowCount(), 3);
}

TEST(QueryHelpersTest, ExecRequetePLetsTheCallerRollBack)
{
    ZELMO_REQUIRE_PG();
    HelpersFixture f;
    f.connection.exec(QStringLiteral("CREATE TABLE t (v int PRIMARY KEY)"));
    try {
        // The second insert repeats the key and throws before commit() is reached. Unwinding
        // destroys tx before the handler runs, so the first insert is rolled back as well and the
        // final count is 0.
        TransactionGuard tx(f.connection);
        f.dm.ExecRequeteP(QStringLiteral("INSERT INTO t VALUES (:v)"), {"v"}, {1});
        f.dm.ExecRequeteP(QStringLiteral("INSERT INTO t VALUES (:v)"), {"v"}, {1});
        tx.commit();
        FAIL();
    } catch (const DbError &e) {
        // 23505 is PostgreSQL's code for a unique violation; callers can test it without reading
        // the message text.
        EXPECT_EQ(e.sqlState(), QStringLiteral("23505"));
    }
    EXPECT_EQ(f.interaction.messages.size(), 1);
    EXPECT_EQ(f.connection.selectValue(QStringLiteral("SELECT count(*) FROM t")).toInt(), 0);
}

TEST(QueryHelpersTest, TableExistsComparesTheExactNameWithoutCase)
{
    ZELMO_REQUIRE_PG();
    HelpersFixture f;
    f.connection.execScript(QStringLiteral("CREATE TABLE \"Castings\" (id int CONSTRAINT castings_pk PRIMARY KEY); "
                                     "CREATE VIEW v_castings AS SELECT 1"));
    struct Case {
        const char *name;
        bool exists;
    };
    // "cast_ngs" and "cast%" would match Castings if the name were used as a LIKE pattern, so they
    // prove a plain comparison. The view shows that only tables count.
    for (const Case c : {Case{"castings", true}, Case{"CASTINGS", true}, Case{"cast_ngs", false},
                         Case{"cast%", false}, Case{"v_castings", false}, Case{"", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.dm.TableExists(QString::fromLatin1(c.name)), c.exists);
    }
    // The table still exists, but the lookup is limited to the schema set here.
    f.dm.setSchema(QStringLiteral("other"));
    EXPECT_FALSE(f.dm.TableExists(QStringLiteral("castings")));

    // The table name is passed as SQL would write it, with quotes, because unquoted it would fold
    // to lower case. A missing constraint is an ordinary false, while a missing table throws,
    // without a message being shown.
    EXPECT_TRUE(f.dm.ConstraintExists(QStringLiteral("\"Castings\""), QStringLiteral("castings_pk")));
    EXPECT_FALSE(f.dm.ConstraintExists(QStringLiteral("\"Castings\""), QStringLiteral("other")));
    EXPECT_THROW(f.dm.ConstraintExists(QStringLiteral("nosuchtable"), QStringLiteral("x")), DbError);
    EXPECT_TRUE(f.interaction.messages.isEmpty());
}

TEST(QueryHelpersTest, SettingsUpsertFromTwoConnections)
{
    ZELMO_REQUIRE_PG();
    HelpersFixture f;
    f.connection.exec(QStringLiteral("CREATE TABLE settings (token text PRIMARY KEY, value text)"));
    // A second session on the same settings is needed, since one session cannot wait on its own
    // uncommitted row. Both helpers share one recorder, so the last check covers messages from
    // either.
    Connection other(f.connection.settings());
    other.connect();
    QueryHelpers otherDm(other, f.interaction);

    const QString token = QStringLiteral("0000003B97FFF000.postgres.skinname");
    EXPECT_FALSE(f.dm.SettingExists(token));
    EXPECT_EQ(f.dm.GetSetting(token), QString());

    // Both sessions write the same new token, the first one still uncommitted.
    {
        TransactionGuard tx(f.connection);
        f.dm.SetSetting(token, QStringLiteral("Blue"));
        std::thread writer(
            [&] { otherDm.SetSetting(token, QStringLiteral("Black")); }); // waits on the row lock
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // The commit must come before the join: the writer waits for this transaction to end, so
        // joining first would hang the test. The pause gives the writer time to reach that wait;
        // should it arrive later, "Black" is still written last.
        tx.commit();
        writer.join();
    }
    EXPECT_EQ(f.dm.GetSetting(token), QStringLiteral("Black"));
    f.dm.SetSetting(token, QStringLiteral("Green"));
    EXPECT_EQ(otherDm.GetSetting(token), QStringLiteral("Green"));
    // Four writes from two sessions left one row: a known token is updated, not inserted again.
    EXPECT_EQ(f.connection.selectValue(QStringLiteral("SELECT count(*) FROM settings")).toInt(), 1);

    // Tokens are exact, and a NULL value reads as "".
    EXPECT_FALSE(f.dm.SettingExists(token.toUpper()));
    f.connection.exec(QStringLiteral("INSERT INTO settings VALUES ('nullvalue', NULL)"));
    EXPECT_TRUE(f.dm.SettingExists(QStringLiteral("nullvalue")));
    // A NULL value and an absent token read the same; SettingExists tells them apart.
    EXPECT_EQ(f.dm.GetSetting(QStringLiteral("nullvalue")), QString());
    EXPECT_TRUE(f.interaction.messages.isEmpty());
}

TEST(QueryHelpersTest, SkipAuditSurvivesCommitAndIsUnsetAfterReconnect)
{
    ZELMO_REQUIRE_PG();
    HelpersFixture f;
    // The second argument makes current_setting return NULL for an unknown name instead of raising
    // an error.
    const QString read = QStringLiteral("SELECT current_setting('myvars.skipaudit', true)");
    {
        TransactionGuard tx(f.connection);
        // Set inside the transaction yet still present after it: the value belongs to the session.
        // A transaction-local setting would be gone at commit.
        f.dm.SkipAuditOn();
        tx.commit();
    }
    EXPECT_EQ(f.connection.selectValue(read).toString(), QStringLiteral("TRUE"));
    {
        // Leaving the scope sets FALSE; it does not restore the TRUE that was there before.
        SkipAuditScope scope(f.dm);
        EXPECT_EQ(f.connection.selectValue(read).toString(), QStringLiteral("TRUE"));
    }
    EXPECT_EQ(f.connection.selectValue(read).toString(), QStringLiteral("FALSE"));
    // Turned on again first, so that an unset value afterwards can only come from the new session.
    f.dm.SkipAuditOn();
    f.connection.reconnect();
    const Variant after = f.connection.selectValue(read);
    EXPECT_TRUE(after.isNull() || after.toString().isEmpty()) << after.toString().toStdString();
}

} // namespace
