// The demo data loads into a fresh schema and leaves the sequences ready
// for new rows.
#include "appcore/db/Connection.h"
#include "tests/support/PgTestServer.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <gtest/gtest.h>

using namespace zelmo;

// Most checks count the rows that break a rule and expect 0, so a failure reports how many rows
// are wrong.
TEST(DemoFixture, LoadsWithItsCatalogueContractsAndCodes)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection scratch;
    // The loader answers with an error text, which is empty on success. The assertion stops the
    // test here because counts over half-loaded data would only add noise.
    ASSERT_EQ(test::loadDemo(scratch.database.conninfo()), "");
    db::Connection &conn = scratch.connection;
    auto count = [&](const char *sql) { return conn.selectValue(QString::fromUtf8(sql)).toInt(); };
    EXPECT_EQ(count("SELECT count(*) FROM societes"), 2);
    EXPECT_GE(count("SELECT count(*) FROM artists"), 5);
    // Finds contracts without a sales channel; the next query does the same for contracts without
    // a default tier.
    EXPECT_EQ(count("SELECT count(*) FROM contrats c WHERE NOT EXISTS"
                    " (SELECT 1 FROM canauxvente v WHERE v.idcontrat = c.idcontrat)"),
              0);
    EXPECT_EQ(count("SELECT count(*) FROM contrats c WHERE NOT EXISTS"
                    " (SELECT 1 FROM paliers p WHERE p.idcontrat = c.idcontrat AND p.isdefault)"),
              0);
    // A NULL code gives a NULL comparison and is not counted here. The match against codes further
    // down does catch it, because no code equals NULL.
    EXPECT_EQ(count("SELECT count(*) FROM titres WHERE length(isrc) <> 12"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM supports WHERE length(codeean) <> 13"), 0);
    // Every title and release can be matched through its code.
    EXPECT_EQ(count("SELECT count(*) FROM titres t WHERE NOT EXISTS"
                    " (SELECT 1 FROM codes c WHERE c.idtitre = t.idtitre AND c.codetype = 'ISRC' AND c.code "
                    "= t.isrc)"),
              0);
    EXPECT_EQ(count("SELECT count(*) FROM supports s WHERE NOT EXISTS (SELECT 1 FROM codes c"
                    " WHERE c.idsupport = s.idsupport AND c.codetype = 'UPC' AND c.code = s.codeean)"),
              0);
    // New rows continue after the demo's keys.
    EXPECT_GT(
        conn.selectValue(QStringLiteral("INSERT INTO contrats (numero) VALUES ('new') RETURNING idcontrat"))
            .toInt(),
        6);
    // The load is expected to use one code key per title and two per release. With 10 titles and 4
    // releases the bound is 10 + 2 * 4 - 1 = 17, so the new key must be at least 18. The insert
    // touches neither counted table, so the order in which the two sides are evaluated does not
    // matter.
    EXPECT_GT(
        conn.selectValue(QStringLiteral("INSERT INTO codes (code) VALUES ('x') RETURNING idcode")).toInt(),
        count("SELECT count(*) FROM titres") + 2 * count("SELECT count(*) FROM supports") - 1);
}
