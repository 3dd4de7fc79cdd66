/*
 * Runs CloneContrat against a scratch PostgreSQL database and reads the outcome back with SQL. The
 * fixture seeds one contract with rows in its child tables and one nearly empty contract, and
 * `scalar` and `count` fetch single values for the checks. The first test clones the full
 * contract, then the copy, then the unnumbered contract. The second installs a trigger that makes
 * the clone fail, first with no transaction open and then inside one held by the caller. Messages
 * shown to the user collect in `ui`, so a success must leave it empty and each failure must add
 * one.
 */
#include "appcore/db/Query.h"
#include "appcore/db/TransactionGuard.h"
#include "entitylists/CloneContrat.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::entitylists;

namespace
{

class CloneContratTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZELMO_REQUIRE_PG();
        scratch = std::make_unique<test::SchemaConnection>();
        conn = &scratch->connection;
        // Contract 12 has two tiers and three channels, one on each tier and one on none, so a
        // wrong tier link and a lost NULL both show. Inserting explicit ids does not advance a
        // serial sequence, hence the two setval calls: without them generated ids would start low
        // and could run into the seeded ones.
        conn->execScript(QStringLiteral(
            "INSERT INTO artists (idad, nom) VALUES (1, 'Anna');"
            "INSERT INTO beneficiaires (idbeneficiaire, idad, nom) VALUES (1, 1, 'Zoé'), (2, 1, 'Yves');"
            "INSERT INTO contrats (idcontrat, idad, numero, datedernierecloture, momentdernierecloture, "
            "date_saisie,"
            " pctretours) VALUES (12, 1, 'C12', '2024-06-30', '2024-07-02 10:00', '2020-01-01', 7.5),"
            " (13, 1, NULL, NULL, NULL, NULL, 0);"
            "INSERT INTO paliers (idpalier, idcontrat, isdefault, name, qtep1) VALUES (501, 12, true, 'P1', "
            "10),"
            "  (502, 12, false, 'P2', 20);"
            "INSERT INTO canauxvente (idcontrat, idpalier, coeff, libelle) VALUES (12, 501, 1, 'a'), "
            "  (12, 502, 2, 'b'), (12, NULL, 3, 'c');"
            "INSERT INTO equivalences (idcontrat, idtypesupport, coeff) VALUES (12, 1, 0.5);"
            "INSERT INTO lienscontratscategories (idcontrat, idcategoriesupport, abattement) VALUES (12, 1, "
            "10);"
            "INSERT INTO liencontratbenef (idcontrat, idbeneficiaire) VALUES (12, 1), (12, 2);"
            "INSERT INTO titres (idtitre, nom) VALUES (1, 'T');"
            "INSERT INTO supports (idsupport, nom) VALUES (1, 'S');"
            "INSERT INTO titrecontrat (idtitre, idcontrat) VALUES (1, 12);"
            "INSERT INTO castings (idcontrat, idsupport) VALUES (12, 1);"
            "SELECT setval(pg_get_serial_sequence('contrats','idcontrat'), 100);"
            "SELECT setval(pg_get_serial_sequence('paliers','idpalier'), 600);"));
    }

    Variant scalar(const QString &sql, int id = 0)
    {
        db::Query q(*conn);
        q.setSql(sql);
        // Binds the id only when the statement names :id, so the same helper also serves
        // statements without a parameter.
        if (q.hasParam(QStringLiteral("id")))
            q.bind(QStringLiteral("id"), Variant(id));
        q.open();
        return q.firstValue();
    }
    int count(const char *table, int idcontrat)
    {
        // A table name cannot be a bound parameter, so it is spliced into the text; only the id is
        // bound.
        return scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE idcontrat=:id").arg(QLatin1String(table)),
                      idcontrat)
            .toInt();
    }

    std::unique_ptr<test::SchemaConnection> scratch;
    // Points into `scratch`, so it is valid only as long as that object lives.
    db::Connection *conn = nullptr;
    test::RecordingInteraction ui;
};

} // namespace

TEST_F(CloneContratTest, ACopyHasItsOwnNumberTiersAndChildRowsButNoTitlesOrReleases)
{
    const std::optional<int> copy = CloneContrat(*conn, 12, ui);
    ASSERT_TRUE(copy.has_value()) << ui.messages.join('\n').toStdString();
    EXPECT_NE(*copy, 12);
    EXPECT_EQ(scalar("SELECT numero FROM contrats WHERE idcontrat=:id", *copy).toString(), "C12-DUP");
    // Contract 12 has both closing values set, so NULL here means the copy starts without a
    // closing.
    EXPECT_TRUE(scalar("SELECT datedernierecloture FROM contrats WHERE idcontrat=:id", *copy).isNull());
    EXPECT_TRUE(scalar("SELECT momentdernierecloture FROM contrats WHERE idcontrat=:id", *copy).isNull());
    // The original's date_saisie is 2020-01-01, so a copied date would be years off; less than 60
    // seconds from the server's own clock means a new one was set.
    EXPECT_TRUE(scalar("SELECT abs(extract(epoch FROM now() - date_saisie)) < 60 FROM contrats "
                       "WHERE idcontrat=:id",
                       *copy)
                    .toBool());
    EXPECT_EQ(scalar("SELECT pctretours FROM contrats WHERE idcontrat=:id", *copy).toDouble(), 7.5);
    // Compares with the original's counts, which are 1, 3, 1, 2 and 2 in this order, so no loop
    // passes on empty tables.
    for (const char *table :
         {"equivalences", "canauxvente", "lienscontratscategories", "liencontratbenef", "paliers"})
        EXPECT_EQ(count(table, *copy), count(table, 12)) << table;
    // Contract 12 has one row in each of these two tables, so zero shows that they were left out.
    EXPECT_EQ(count("titrecontrat", *copy), 0);
    EXPECT_EQ(count("castings", *copy), 0);
    // Every channel of the copy with a tier points to a tier of the copy, the
    // tier that matches its original's.
    EXPECT_EQ(
        scalar("SELECT count(*) FROM canauxvente cv LEFT JOIN paliers p ON p.idpalier=cv.idpalier "
               "WHERE cv.idcontrat=:id AND cv.idpalier IS NOT NULL AND p.idcontrat IS DISTINCT FROM :id",
               *copy)
            .toInt(),
        0);
    // The check above would still pass if the copy's two tiers were swapped. Naming the tier of
    // each channel catches that: a must be on P1, b on P2, and c must still have none.
    EXPECT_EQ(
        scalar("SELECT string_agg(cv.libelle || '=' || coalesce(p.name, '-'), ',' ORDER BY cv.libelle) "
               "FROM canauxvente cv LEFT JOIN paliers p ON p.idpalier=cv.idpalier WHERE cv.idcontrat=:id",
               *copy)
            .toString(),
        "a=P1,b=P2,c=-");
    // The original is untouched.
    EXPECT_EQ(
        scalar("SELECT count(*) FROM canauxvente WHERE idcontrat=12 AND idpalier IN (501, 502)").toInt(), 2);

    // The suffix is added to whatever number the source has, so cloning C12-DUP gives C12-DUP-DUP.
    const std::optional<int> copyOfCopy = CloneContrat(*conn, *copy, ui);
    ASSERT_TRUE(copyOfCopy.has_value());
    EXPECT_EQ(scalar("SELECT numero FROM contrats WHERE idcontrat=:id", *copyOfCopy).toString(),
              "C12-DUP-DUP");
    // A contract without number keeps none.
    const std::optional<int> unnumbered = CloneContrat(*conn, 13, ui);
    ASSERT_TRUE(unnumbered.has_value());
    EXPECT_TRUE(scalar("SELECT numero FROM contrats WHERE idcontrat=:id", *unnumbered).isNull());
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_FALSE(conn->inTransaction());
}

TEST_F(CloneContratTest, AFailureIsShownAndUndoneAloneOrInsideTheCallersTransaction)
{
    // The trigger raises on the first row inserted into paliers, which makes the clone fail inside
    // the database with a known text.
    conn->execScript(QStringLiteral(
        "CREATE FUNCTION refusetiers() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "RAISE EXCEPTION 'paliers refusés'; END $$;"
        "CREATE TRIGGER refusetiers BEFORE INSERT ON paliers FOR EACH ROW EXECUTE FUNCTION refusetiers();"));
    // Two at this point, contracts 12 and 13; a higher count later would mean that a failed clone
    // left its contract row behind.
    const int before = scalar("SELECT count(*) FROM contrats").toInt();
    EXPECT_FALSE(CloneContrat(*conn, 12, ui).has_value());
    ASSERT_EQ(ui.messages.size(), 1);
    // The message opens with the function's name and the server's text; the statement that failed
    // must appear in it as well.
    EXPECT_TRUE(ui.messages[0].startsWith("CloneContrat: paliers refusés\n")) << ui.messages[0].toStdString();
    EXPECT_TRUE(ui.messages[0].contains("INSERT INTO paliers"));
    EXPECT_EQ(scalar("SELECT count(*) FROM contrats").toInt(), before);
    EXPECT_FALSE(conn->inTransaction());

    // Inside a caller's transaction: the caller is told, its earlier work stays
    // and its transaction is still usable.
    db::TransactionGuard caller(*conn);
    // Written but not committed when the clone fails. PostgreSQL refuses further statements in a
    // transaction after an error until it is rolled back, at least to a savepoint, so the queries
    // below succeed only if the clone undid just its own part.
    conn->exec(QStringLiteral("INSERT INTO artists (idad, nom) VALUES (2, 'Boris')"));
    EXPECT_FALSE(CloneContrat(*conn, 12, ui).has_value());
    // The list still holds the message of the first failure, so two means one new message.
    EXPECT_EQ(ui.messages.size(), 2);
    EXPECT_TRUE(conn->inTransaction());
    EXPECT_EQ(scalar("SELECT count(*) FROM artists WHERE idad=2").toInt(), 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM contrats").toInt(), before);
    caller.commit();
    // Read again after the commit, to show that the caller's row was really kept.
    EXPECT_EQ(scalar("SELECT count(*) FROM artists WHERE idad=2").toInt(), 1);
}
