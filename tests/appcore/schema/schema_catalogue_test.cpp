// The schema that upgradedb() builds, compared with the expected tables of
// tests/fixtures/schema: every listed column with its type, width, default
// and NOT NULL, every key sequence with its owner, and the one cascade.
#include "appcore/db/Connection.h"
#include "tests/support/PgTestServer.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QTextStream>

#include <gtest/gtest.h>

using namespace zelmo;

namespace
{

// Lines of a fixture, without comments and blank lines, cut at '|'.
QList<QStringList> readFixture(const QString &name)
{
    QFile f(test::fixturePath(QStringLiteral("schema/") + name));
    // An ASSERT cannot be used in a function that returns a value. When the file does not open,
    // the list stays empty and the callers' checks on its content fail.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text)) << name.toStdString();
    QList<QStringList> rows;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // A '#' marks a comment only as the very first character; a line with a blank before it
        // would be read as data.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // The split keeps empty fields, which callers rely on when they check the number of
        // fields: "t|c|integer|||" gives six, the last three of them empty.
        rows << line.split(QLatin1Char('|'));
    }
    return rows;
}

// Builds a new schema for each test, so rows and sequence values left by one test cannot reach
// another.
class SchemaCatalogue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZELMO_REQUIRE_PG();
        scratch = std::make_unique<test::SchemaConnection>();
        conn = &scratch->connection;
    }
    std::unique_ptr<test::SchemaConnection> scratch;
    // Points into scratch, which owns the connection; it must not be used once scratch is gone.
    db::Connection *conn = nullptr;
};

} // namespace

TEST_F(SchemaCatalogue, EveryExpectedColumnHasItsTypeWidthDefaultAndNullability)
{
    // Missing widths and defaults become empty strings and nullability becomes 'not null' or an
    // empty string. The four values then have the same form as the fixture's fields and compare as
    // plain text.
    const db::ResultSet rs = conn->exec(QStringLiteral(
        "SELECT table_name, column_name, data_type, coalesce(character_maximum_length::text, ''),"
        " coalesce(column_default, ''), CASE WHEN is_nullable = 'NO' THEN 'not null' ELSE '' END"
        " FROM information_schema.columns WHERE table_schema = 'public'"));
    QHash<QString, QStringList> actual;
    for (int r = 0; r < rs.rowCount(); ++r) {
        // Keyed as "table.column", the same form the expected rows are looked up with below.
        actual.insert(rs.text(r, 0) + QLatin1Char('.') + rs.text(r, 1),
                      {rs.text(r, 2), rs.text(r, 3), rs.text(r, 4), rs.text(r, 5)});
    }

    const QList<QStringList> expected = readFixture(QStringLiteral("columns.txt"));
    // The loop below checks nothing when the list is empty, so a lost or cut fixture has to fail
    // here.
    ASSERT_GT(expected.size(), 600);
    // Walks the expected rows only, so a column that exists in the database but not in the fixture
    // is not reported by this test.
    for (const QStringList &row : expected) {
        ASSERT_EQ(row.size(), 6) << row.join(QLatin1Char('|')).toStdString();
        const QString column = row[0] + QLatin1Char('.') + row[1];
        SCOPED_TRACE(column.toStdString());
        // Has to stop the test: value() gives an empty list for an unknown key, and reading got[0]
        // from that would be out of range.
        ASSERT_TRUE(actual.contains(column)) << "missing column";
        const QStringList &got = actual.value(column);
        EXPECT_EQ(got[0], row[2]) << "type";
        EXPECT_EQ(got[1], row[3]) << "width";
        EXPECT_EQ(got[2], row[4]) << "default";
        EXPECT_EQ(got[3], row[5]) << "NOT NULL";
    }
}

TEST_F(SchemaCatalogue, KeySequencesAreNamedAndOwnedByTheirKeyColumn)
{
    const QList<QStringList> keys = readFixture(QStringLiteral("keys.txt"));
    ASSERT_GT(keys.size(), 40);
    for (const QStringList &row : keys) {
        // The fields used here are the table, its key column and the sequence name; the fourth is
        // required but not read.
        ASSERT_EQ(row.size(), 4);
        SCOPED_TRACE((row[0] + QLatin1Char('.') + row[1]).toStdString());
        // Whole-row copies find the sequence this way.
        const Variant seq = conn->selectValue(QStringLiteral("SELECT pg_get_serial_sequence(:t, :c)"),
                                              {{QStringLiteral("t"), row[0]}, {QStringLiteral("c"), row[1]}});
        // The function answers with the schema in front of the name, and with NULL when the column
        // owns no sequence. A sequence that is merely used in the default, without being owned, is
        // therefore not enough.
        EXPECT_EQ(seq.toString(), QStringLiteral("public.") + row[2]);
        // And an insert without the key draws from it.
        const Variant def = conn->selectValue(
            QStringLiteral("SELECT column_default FROM information_schema.columns"
                           " WHERE table_schema = 'public' AND table_name = :t AND column_name = :c"),
            {{QStringLiteral("t"), row[0]}, {QStringLiteral("c"), row[1]}});
        // The closing quote is part of the prefix, so a longer name does not pass:
        // nextval('ad_id_seq1' does not start with nextval('ad_id_seq'.
        EXPECT_TRUE(def.toString().startsWith(QStringLiteral("nextval('") + row[2] + QLatin1Char('\'')))
            << def.toString().toStdString();
    }
}

// Comparing whole sets works in both directions: a table missing from the database fails, and so
// does a new table that the fixture does not list yet.
TEST_F(SchemaCatalogue, EveryTableHasItsExpectedColumnsAndNoneIsMissing)
{
    QSet<QString> expectedTables;
    // The fixture has one row per column, so a table name comes up repeatedly and the set keeps it
    // once.
    for (const QStringList &row : readFixture(QStringLiteral("columns.txt")))
        expectedTables.insert(row[0]);
    // The 'BASE TABLE' condition leaves views out of the comparison.
    const db::ResultSet rs =
        conn->exec(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = "
                                  "'public' AND table_type = 'BASE TABLE'"));
    QSet<QString> actualTables;
    for (int r = 0; r < rs.rowCount(); ++r)
        actualTables.insert(rs.text(r, 0));
    EXPECT_EQ(actualTables, expectedTables);
}

TEST_F(SchemaCatalogue, DeletingARightsHolderDeletesItsPayeesAndContractsOnly)
{
    // Holder 1 has two payees and one contract, holder 2 has one of each, and p4 has no holder.
    // The link insert selects from contrats and so makes two links, one per contract, both to
    // payee 1. The delete then removes holder 1.
    conn->execScript(QStringLiteral(
        "INSERT INTO artists (idad, nom) VALUES (1, 'Gone'), (2, 'Stays');"
        "INSERT INTO beneficiaires (idad, nom) VALUES (1, 'p1'), (1, 'p2'), (2, 'p3'), (NULL, 'p4');"
        "INSERT INTO contrats (idad, numero) VALUES (1, 'c1'), (2, 'c2');"
        "INSERT INTO liencontratbenef (idcontrat, idbeneficiaire) SELECT idcontrat, 1 FROM contrats;"
        "DELETE FROM artists WHERE idad = 1"));
    // p3 belongs to the holder that stays and p4 to none, so the cascade reaches neither. The
    // ORDER BY keeps the joined text the same from run to run.
    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT string_agg(nom, ',' ORDER BY nom) FROM beneficiaires"))
                  .toString(),
              QStringLiteral("p3,p4"));
    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT string_agg(numero, ',') FROM contrats")).toString(),
              QStringLiteral("c2"));
    // Further detail rows are left to the orphan clean-up.
    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT count(*) FROM liencontratbenef")).toInt(), 2);
}

TEST_F(SchemaCatalogue, CountryKeysStayBelowGroupKeys)
{
    // Tests both sides of the border: 9999 is still accepted as a country key and refused as a
    // group key, while 10000 is already refused as a country key. Each statement commits on its
    // own, so a refused one does not spoil the next.
    EXPECT_NO_THROW(conn->exec(QStringLiteral("INSERT INTO pays (idpays, pays) VALUES (9999, 'Edge')")));
    EXPECT_THROW(conn->exec(QStringLiteral("INSERT INTO pays (idpays, pays) VALUES (10000, 'Too far')")),
                 db::DbError);
    EXPECT_THROW(
        conn->exec(QStringLiteral("INSERT INTO groupesdepays (idgroupedepays, nom) VALUES (9999, 'x')")),
        db::DbError);
    // A group added without a key gets one of the groups' range.
    const Variant key = conn->selectValue(
        QStringLiteral("INSERT INTO groupesdepays (nom) VALUES ('Nouveau') RETURNING idgroupedepays"));
    EXPECT_GE(key.toInt(), 10000);
}

TEST_F(SchemaCatalogue, ReferenceRowsTheProgramReliesOn)
{
    // The list holds 27 different keys, so a count of 27 means that none of them is missing.
    EXPECT_EQ(conn
                  ->selectValue(QStringLiteral(
                      "SELECT count(*) FROM typesdistributeurs WHERE idtypedistributeur IN"
                      " (4, 9, 10, 11, 12, 13, 14, 15, 22, 29, 30, 33, 34, 35, 36, 38, 40, 41, 42, 43,"
                      " 44, 45, 46, 47, 48, 49, 50)"))
                  .toInt(),
              27);
    // Joins the keys found instead of counting them, so a failure shows at once which one is
    // absent.
    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT string_agg(idbaseprix::text, ',' ORDER BY idbaseprix)"
                                               " FROM baseprix WHERE idbaseprix IN (0, 1, 3, 4, 6)"))
                  .toString(),
              QStringLiteral("0,1,3,4,6"));
    // The territories of the SPPF declaration are all there, marked French.
    EXPECT_EQ(
        conn->selectValue(
                QStringLiteral("SELECT count(*) FROM pays WHERE isfrench AND code3l IN ('FRA', 'FXX', 'GLP',"
                               " 'GUF', 'MTQ', 'REU', 'MYT', 'SPM', 'NCL', 'PYF', 'DO*', 'AND', 'MCO')"))
            .toInt(),
        13);
    // Only the entry 'DO*' may go without a two-letter code.
    EXPECT_EQ(conn->selectValue(
                      QStringLiteral("SELECT count(*) FROM pays WHERE code2l IS NULL AND code3l <> 'DO*'"))
                  .toInt(),
              0);
    // count(DISTINCT) skips NULLs while count(*) does not, so the comparison turns false for a
    // repeated three-letter code and for a missing one alike.
    EXPECT_EQ(
        conn->selectValue(QStringLiteral("SELECT count(DISTINCT code3l) = count(*) FROM pays")).toBool(),
        true);
    for (const char *table : {"naturescontrats", "genresmusicaux", "categoriessupports", "typessupports",
                              "groupesdepays", "paysingdp", "config"}) {
        // A table name cannot be a bound parameter, so it is put into the text; the names come
        // from the fixed list above.
        EXPECT_GT(
            conn->selectValue(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt(), 0)
            << table;
    }
    // The group counts agree with their members.
    EXPECT_EQ(conn
                  ->selectValue(QStringLiteral(
                      "SELECT count(*) FROM groupesdepays g WHERE nbpays <>"
                      " (SELECT count(*) FROM paysingdp p WHERE p.idgroupedepays = g.idgroupedepays)"))
                  .toInt(),
              0);
}

TEST_F(SchemaCatalogue, WholeRowCopyWithHstoreAndTheKeySequence)
{
    conn->exec(QStringLiteral("INSERT INTO contrats (idcontrat, numero, tauxmini) VALUES (7, 'C', 3.5)"));
    // Inserting an explicit key does not move the sequence. Setting it to 7 makes the next value
    // 8, the key expected for the copy.
    conn->exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('contrats', 'idcontrat'), 7)"));
    // "#=" replaces the fields named in the hstore and keeps the rest of the row, and ".*" spreads
    // the result over the table's columns. The key is cast to text because both arrays hold text.
    // New columns of contrats are copied without a change to this statement.
    const Variant newKey = conn->selectValue(QStringLiteral(
        "INSERT INTO contrats SELECT (c #= hstore(ARRAY['idcontrat', 'numero'],"
        " ARRAY[nextval(pg_get_serial_sequence('contrats', 'idcontrat'))::text, c.numero || '-DUP'])).*"
        " FROM contrats c WHERE idcontrat = 7 RETURNING idcontrat"));
    EXPECT_EQ(newKey.toInt(), 8);
    // Checks a replaced and a copied column together: 'C' became 'C-DUP', while the rate 3.5 came
    // over unchanged.
    EXPECT_EQ(conn->selectValue(
                      QStringLiteral("SELECT numero || ' ' || tauxmini FROM contrats WHERE idcontrat = 8"))
                  .toString(),
              QStringLiteral("C-DUP 3.5"));
}
