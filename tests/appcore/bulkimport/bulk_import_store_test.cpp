/*
 * Checks an import store against a real PostgreSQL schema, and on its own the spool that holds
 * rows between post() and the load. An import runs as start(), any number of post() calls, then
 * stop(), all inside one transaction, so it is kept whole or leaves nothing. The tests cover the
 * successful path, a load the server refuses, a stop without success, a store destroyed while open
 * and a start that fails. The last two push enough rows to pass the spool's memory limit.
 */
#include "appcore/bulkimport/BulkImportStore.h"
#include "appcore/db/DbError.h"
#include "tests/support/SchemaSetup.h"

#include <gtest/gtest.h>

using namespace zelmo;
using zelmo::bulkimport::BulkImportStore;
using zelmo::bulkimport::BulkRowSpool;

namespace
{

qint64 count(db::Connection &conn, const QString &sql)
{
    return conn.selectValue(sql).toInt64();
}

} // namespace

TEST(BulkImportStore, StoresTheImportAndItsRowsTogether)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection db;
    BulkImportStore store(db.connection);
    // start() opens the transaction and stop(true) commits it; the two inTransaction() checks pin
    // down both ends.
    store.start(QStringLiteral("/data/ventes.xlsx"), QStringLiteral("Feuil1"));
    EXPECT_TRUE(db.connection.inTransaction());
    store.post(1, QStringLiteral(R"({"a":"1"})"));
    // In this raw string the tab is the two characters backslash and t, and the backslash is
    // written twice, as JSON requires.
    store.post(2, QStringLiteral(R"({"a":"tab\there, back\\slash"})"));
    store.stop(true);
    EXPECT_FALSE(db.connection.inTransaction());

    const db::ResultSet imp =
        db.connection.exec(QStringLiteral("SELECT idimport, type, filename, tabname FROM imports"));
    ASSERT_EQ(imp.rowCount(), 1);
    EXPECT_EQ(imp.value(0, 0).toInt(), store.idImport());
    EXPECT_EQ(imp.text(0, 1), QStringLiteral("BulkImport"));
    EXPECT_EQ(imp.text(0, 2), QStringLiteral("/data/ventes.xlsx"));
    EXPECT_EQ(imp.text(0, 3), QStringLiteral("Feuil1"));

    const db::ResultSet rows = db.connection.exec(
        QStringLiteral("SELECT idimport, rownumber, data FROM bulkdata ORDER BY rownumber"));
    // The rows are sorted by number, so index 1 is row 2, the one with the escapes.
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.value(1, 0).toInt(), store.idImport());
    EXPECT_EQ(rows.value(1, 1).toInt(), 2);
    // The COPY text format must not have eaten the JSON's own escapes.
    EXPECT_EQ(rows.text(1, 2), QStringLiteral(R"({"a":"tab\there, back\\slash"})"));
    // Here the server parses the JSON, so the escapes are resolved: the expected text holds a real
    // tab and a single backslash.
    EXPECT_EQ(
        db.connection.selectValue(QStringLiteral("SELECT data::json->>'a' FROM bulkdata WHERE rownumber = 2"))
            .toString(),
        QStringLiteral("tab\there, back\\slash"));
}

// A load refused in the middle (a NUL is no valid text for the server)
// leaves neither the imports row nor any bulkdata row, and says why.
TEST(BulkImportStore, FailedLoadLeavesNothing)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection db;
    BulkImportStore store(db.connection);
    store.start(QStringLiteral("f.csv"), QString());
    store.post(1, QStringLiteral(R"({"a":"1"})"));
    // The NUL is added as a QChar between two pieces of text. The bad row stands between two good
    // ones, so a partial load would show up in the counts below.
    store.post(2, QStringLiteral("{\"a\":\"x") + QChar(0) + QStringLiteral("\"}"));
    store.post(3, QStringLiteral(R"({"a":"3"})"));
    try {
        // post() takes the bad row without complaint; the refusal comes out of stop(), even though
        // it was asked to commit.
        store.stop(true);
        ADD_FAILURE() << "the load should have failed";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Enregistrement des lignes")))
            << e.message().toStdString();
    }
    // After the failure the store has closed its own transaction, and the caller has nothing left
    // to roll back.
    EXPECT_FALSE(store.isActive());
    EXPECT_FALSE(db.connection.inTransaction());
    EXPECT_EQ(count(db.connection, QStringLiteral("SELECT count(*) FROM imports")), 0);
    EXPECT_EQ(count(db.connection, QStringLiteral("SELECT count(*) FROM bulkdata")), 0);

    // The connection is fit for the next import.
    store.start(QStringLiteral("f.csv"), QString());
    // A count of 1 at the end also shows that rows 1 and 3 of the failed import were not carried
    // over into this one.
    store.post(1, QStringLiteral(R"({"a":"1"})"));
    store.stop(true);
    EXPECT_EQ(count(db.connection, QStringLiteral("SELECT count(*) FROM bulkdata")), 1);
}

TEST(BulkImportStore, StopWithoutSuccessRollsBack)
{
    ZELMO_REQUIRE_PG();
    // The connection lives outside both blocks, so its state can still be checked once each store
    // is gone.
    test::SchemaConnection db;
    {
        BulkImportStore store(db.connection);
        store.start(QStringLiteral("f.csv"), QString());
        store.post(1, QStringLiteral(R"({"a":"1"})"));
        store.stop(false);
        EXPECT_FALSE(db.connection.inTransaction());
    }
    {
        // Dropped while open: rolled back as well.
        BulkImportStore store(db.connection);
        // No stop() follows: the destructor at the end of the block has to end the transaction.
        store.start(QStringLiteral("g.csv"), QString());
    }
    EXPECT_FALSE(db.connection.inTransaction());
    EXPECT_EQ(count(db.connection, QStringLiteral("SELECT count(*) FROM imports")), 0);
}

// A file name longer than imports.filename: the start fails, its
// transaction is closed and the import cannot go on.
TEST(BulkImportStore, FailedStartIsRolledBack)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection db;
    BulkImportStore store(db.connection);
    EXPECT_THROW(store.start(QString(201, QLatin1Char('x')), QString()), db::DbError);
    EXPECT_FALSE(store.isActive());
    EXPECT_FALSE(db.connection.inTransaction());
    // A post() after a failed start() throws, so rows cannot pile up for an import that does not
    // exist.
    EXPECT_THROW(store.post(1, QStringLiteral("{}")), db::DbError);
    EXPECT_EQ(count(db.connection, QStringLiteral("SELECT count(*) FROM imports")), 0);

    // Inside a transaction left open, the end could not be a real commit.
    db.connection.exec(QStringLiteral("BEGIN"));
    // start() refuses to join a transaction it did not open. The caller's transaction is left for
    // the caller to end, here with ROLLBACK.
    EXPECT_THROW(store.start(QStringLiteral("f.csv"), QString()), db::DbError);
    EXPECT_FALSE(store.isActive());
    db.connection.exec(QStringLiteral("ROLLBACK"));
}

// Rows past the memory limit go through the temporary file and come back
// in order, whole.
TEST(BulkRowSpool, SpillsToAFileAndReadsBackInOrder)
{
    // The limit of 100 is far below what 500 rows need, as each text has at least 10 characters.
    BulkRowSpool spool(100);
    QStringList sent;
    for (int i = 1; i <= 500; ++i) {
        // The run of x goes from 0 to 36 characters, so record lengths keep changing, and the é
        // takes two bytes in UTF-8: a reader that mixed up characters and bytes would lose its
        // place.
        const QString text = QStringLiteral("{\"n\":\"%1 é\"}").arg(QString(i % 37, QLatin1Char('x')));
        sent << text;
        spool.append(i, text);
    }
    QStringList back;
    int expected = 1;
    spool.forEach([&](int n, const QString &text) {
        EXPECT_EQ(n, expected++);
        back << text;
    });
    EXPECT_EQ(back, sent);
    // Reading the rows back does not use up the count.
    EXPECT_EQ(spool.count(), 500);
}

TEST(BulkImportStore, ManyRowsThroughTheSpoolFile)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection db;
    // The small limit sends these 2000 rows through the file within a complete import.
    BulkImportStore store(db.connection, 1024);
    store.start(QStringLiteral("big.csv"), QString());
    for (int i = 1; i <= 2000; ++i)
        store.post(i, QStringLiteral("{\"n\":\"%1\"}").arg(i));
    store.stop(true);
    // Each row carries its own number in the JSON, so a row paired with the wrong text would be
    // missing from the count.
    EXPECT_EQ(
        count(db.connection, QStringLiteral("SELECT count(*) FROM bulkdata WHERE (data::json->>'n')::int = "
                                            "rownumber")),
        2000);
}
