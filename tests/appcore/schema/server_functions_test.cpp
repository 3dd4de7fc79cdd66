// The server functions the program calls: fixsequence, onlyascii (with
// unaccent), arrondis and preparedb.
#include "appcore/db/Connection.h"
#include "tests/support/PgTestServer.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

using namespace zelmo;

namespace
{

// Gives each test a schema of its own, so the tests can move sequences and fill tables freely.
class ServerFunctions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZELMO_REQUIRE_PG();
        scratch = std::make_unique<test::SchemaConnection>();
        conn = &scratch->connection;
    }
    // Returns the server's answer as text, so the expected values below also fix its format, such
    // as "0.00" against "0".
    QString value(const QString &sql, const db::Params &params = {})
    {
        return conn->selectValue(sql, params).toString();
    }

    std::unique_ptr<test::SchemaConnection> scratch;
    db::Connection *conn = nullptr;
};

} // namespace

// Rows are put in every table with keys above their sequence (as an import
// with its own keys would), then the repair moves each sequence past them.
TEST_F(ServerFunctions, FixsequenceOverEveryTableLeavesEachSequencePastTheHighestKey)
{
    // Finds the keyed tables from the catalogue instead of a fixed list: a column counts as a key
    // when its default draws from a sequence. New tables are covered without a change here.
    const db::ResultSet keyed = conn->exec(QStringLiteral(
        "SELECT c.table_name, c.column_name, pg_get_serial_sequence(c.table_name, c.column_name)"
        " FROM information_schema.columns c JOIN information_schema.tables t"
        "   ON t.table_schema = c.table_schema AND t.table_name = c.table_name AND t.table_type = 'BASE "
        "TABLE'"
        " WHERE c.table_schema = 'public' AND c.column_default LIKE 'nextval(%'"));
    // With no tables found the loops would pass without testing anything.
    ASSERT_GT(keyed.rowCount(), 40);
    for (int r = 0; r < keyed.rowCount(); ++r) {
        const QString table = keyed.text(r, 0), key = keyed.text(r, 1);
        // The other NOT NULL columns without default get a plain value.
        const db::ResultSet required = conn->exec(
            QStringLiteral("SELECT column_name, data_type FROM information_schema.columns"
                           " WHERE table_schema = 'public' AND table_name = :t AND is_nullable = 'NO'"
                           " AND column_default IS NULL AND column_name <> :k"),
            {{QStringLiteral("t"), table}, {QStringLiteral("k"), key}});
        // Reading last_value does not move the sequence. If it stands at 27, the row gets the key
        // 527 and the sequence stays at 27, which is the state to be repaired.
        QStringList columns{key},
            values{QStringLiteral("(SELECT last_value + 500 FROM %1)").arg(keyed.text(r, 2))};
        for (int i = 0; i < required.rowCount(); ++i) {
            columns << required.text(i, 0);
            const QString type = required.text(i, 1);
            // Picks a literal by type: false for booleans, 'x' for text and both character types,
            // 0 for the rest. A new required column that does not accept 0 needs a case of its own
            // here.
            values << (type == QLatin1String("boolean") ? QStringLiteral("false")
                       : type.startsWith(QLatin1String("char")) || type == QLatin1String("text")
                           ? QStringLiteral("'x'")
                           : QStringLiteral("0"));
        }
        // Table and column names cannot be bound, so they are put into the text. The three texts
        // are replaced in one pass, which leaves any percent sign inside them alone.
        conn->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(table, columns.join(QLatin1Char(',')), values.join(QLatin1Char(','))));
    }

    // Takes all base tables, including those without a key sequence, for which the repair must not
    // fail either.
    const db::ResultSet tables =
        conn->exec(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = "
                                  "'public' AND table_type = 'BASE TABLE'"));
    for (int r = 0; r < tables.rowCount(); ++r)
        ASSERT_NO_THROW(
            conn->exec(QStringLiteral("SELECT fixsequence(:t)"), {{QStringLiteral("t"), tables.text(r, 0)}}))
            << tables.text(r, 0).toStdString();

    for (int r = 0; r < keyed.rowCount(); ++r) {
        const QString table = keyed.text(r, 0), key = keyed.text(r, 1);
        SCOPED_TRACE(table.toStdString());
        // The value drawn here is not stored in a row, so it does not change the maximum read
        // next.
        const qint64 next =
            conn->selectValue(QStringLiteral("SELECT nextval('%1')").arg(keyed.text(r, 2))).toInt64();
        const qint64 max =
            conn->selectValue(QStringLiteral("SELECT max(%1) FROM %2").arg(key, table)).toInt64();
        // Equality excludes a sequence left behind as well as one moved too far: after the key 527
        // the next value has to be 528.
        EXPECT_EQ(next, max + 1);
    }
}

TEST_F(ServerFunctions, FixsequenceNeverMovesASequenceBackAndRefusesAnUnknownTable)
{
    // The sequence is set far above the one key inserted below it. A repair that simply used the
    // maximum would go back to 12 and give out 13; the expected 901 shows that 900 was kept.
    conn->exec(QStringLiteral("SELECT setval('ad_id_seq', 900)"));
    conn->exec(QStringLiteral("INSERT INTO artists (idad, nom) VALUES (12, 'x')"));
    conn->exec(QStringLiteral("SELECT fixsequence('artists')"));
    EXPECT_EQ(value(QStringLiteral("SELECT nextval('ad_id_seq')")), QStringLiteral("901"));
    // Tables without a key sequence are left alone.
    EXPECT_NO_THROW(
        conn->execScript(QStringLiteral("SELECT fixsequence('ltfields'); SELECT fixsequence('settings')")));
    // A mistyped table name has to raise an error, so that it is not mistaken for a table without
    // a sequence.
    EXPECT_THROW(conn->exec(QStringLiteral("SELECT fixsequence('nosuchtable')")), db::DbError);
}

TEST_F(ServerFunctions, CountryTextsFoldToOneForm)
{
    // The order of the calls matters. unaccent turns "é" into "e" first; onlyascii alone would
    // drop the letter, as the "Cte" made from "Côte" below shows.
    const QString fold = QStringLiteral("SELECT lower(onlyascii(unaccent(:x)))");
    for (const char *text : {"Réunion", "REUNION", "réunion", "RÉUNION"})
        EXPECT_EQ(value(fold, {{QStringLiteral("x"), QString::fromUtf8(text)}}), QStringLiteral("reunion"))
            << text;
    // Characters that unaccent cannot bring back to ASCII are dropped.
    EXPECT_EQ(value(QStringLiteral("SELECT onlyascii(:x)"),
                    {{QStringLiteral("x"), QString::fromUtf8("Côte 東京 d'Ivoire ✓")}}),
              QStringLiteral("Cte  d'Ivoire "));
    // NULL stays NULL and does not become an empty text.
    EXPECT_TRUE(conn->selectValue(QStringLiteral("SELECT onlyascii(NULL)")).isNull());
}

TEST_F(ServerFunctions, ArrondisAgreesWithTheClientRoundingOnTheSharedCases)
{
    QFile f(test::fixturePath(QStringLiteral("rounding/cases.csv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&f);
    // The first line holds the column titles.
    in.readLine();
    int cases = 0;
    while (!in.atEnd()) {
        const QStringList row = in.readLine().split(QLatin1Char(','));
        // Passes over lines without two fields, such as an empty last line.
        if (row.size() < 2)
            continue;
        ++cases;
        SCOPED_TRACE(row[0].toStdString());
        // The amount is bound as text and cast by the server, so it never passes through a binary
        // float on its way. The double precision check below formats its result with to_char,
        // since the plain text of a double drops trailing zeros and would give 0.3 for 0.30.
        EXPECT_EQ(value(QStringLiteral("SELECT arrondis(CAST(:a AS numeric))::text"),
                        {{QStringLiteral("a"), row[0]}}),
                  row[1]);
        // Amounts held as double precision (sums of float columns).
        EXPECT_EQ(value(QStringLiteral(
                            "SELECT to_char(arrondis(CAST(:a AS double precision)), 'FM9999999999990.00')"),
                        {{QStringLiteral("a"), row[0]}}),
                  row[1]);
    }
    // A file with nothing but its title line would otherwise pass without a single comparison.
    EXPECT_GT(cases, 10);
}

TEST_F(ServerFunctions, ArrondisOfNullIsZeroAndMoreDecimalsGoThroughFourFirst)
{
    // The result follows the argument's type: numeric comes back with two decimals. The untyped
    // NULL and the integer below come back without them, in the same form as double precision.
    EXPECT_EQ(value(QStringLiteral("SELECT arrondis(NULL::numeric)::text")), QStringLiteral("0.00"));
    EXPECT_EQ(value(QStringLiteral("SELECT arrondis(NULL::double precision)::text")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT arrondis(NULL)::text")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT arrondis(7)::text")), QStringLiteral("7"));
    // 1.00499 is 1.0050 at four decimals, a tie that goes to the even cent.
    EXPECT_EQ(value(QStringLiteral("SELECT arrondis(1.00499)::text")), QStringLiteral("1.00"));
    // 1.01499 becomes 1.0150 at four decimals. The tie lies between 1.01 and 1.02 and goes up,
    // because 2 is the even cent.
    EXPECT_EQ(value(QStringLiteral("SELECT arrondis(1.01499)::text")), QStringLiteral("1.02"));
    // The sum is 0.305, again a tie once it is cut to 0.3050, and the even cent is 0.30. As a
    // double it prints as 0.3.
    EXPECT_EQ(value(QStringLiteral(
                  "SELECT arrondis(sum(x))::text FROM (VALUES (0.1::float8), (0.2), (0.005)) v(x)")),
              QStringLiteral("0.3"));
}

TEST_F(ServerFunctions, PreparedbEmptiesTheStatementWorkTables)
{
    // Puts one row into each of the six work tables, so that emptying them can be seen, and one
    // into debug, which has to survive.
    conn->execScript(QStringLiteral(
        "INSERT INTO tmplistebenefs (idbeneficiaire) VALUES (1); INSERT INTO tmpbenef (idbeneficiaire) "
        "VALUES (1);"
        "INSERT INTO tmpctr (idcontrat) VALUES (1); INSERT INTO tmpven (id, titles) VALUES (1, 'a');"
        "INSERT INTO tmpprojets (id, titles) VALUES (1, 'a'); INSERT INTO tmperrors (idvente, typ) VALUES "
        "(1, 'ERR');"
        "INSERT INTO debug (dt, t) VALUES (now(), 'kept')"));
    conn->exec(QStringLiteral("SELECT preparedb()"));
    // Counts cannot be negative, so a sum of 0 means that each of the six tables is empty.
    EXPECT_EQ(
        value(QStringLiteral("SELECT (SELECT count(*) FROM tmplistebenefs) + (SELECT count(*) FROM tmpbenef)"
                             " + (SELECT count(*) FROM tmpctr) + (SELECT count(*) FROM tmpven)"
                             " + (SELECT count(*) FROM tmpprojets) + (SELECT count(*) FROM tmperrors)")),
        QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM debug")), QStringLiteral("1"));
    // The row inserted above had already drawn a key from this sequence. Getting 1 again shows
    // that preparedb() restarts the numbering and does not just delete the rows.
    EXPECT_EQ(value(QStringLiteral("INSERT INTO tmpven (id) VALUES (2) RETURNING idtmpven")),
              QStringLiteral("1"));
}
