// The calculation server code on the "Label Un" fixture: the figures worked
// out by hand, the invariants of a run, and the runs that must change nothing.
#include "appcore/db/QueryHelpers.h"
#include "appcore/services/Castings.h"

#include "tests/royaltystatements/StatementFixture.h"
#include "tests/support/QStringPrinter.h"

#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace zelmo;

namespace
{

// Runs the calculation inside PostgreSQL and checks the work tables it leaves: sale lines in
// tmpven, contracts in tmpctr, payees in tmpbenef and complaints in tmperrors. A test first
// changes the fixture's data where it needs to, rebuilds the castings if releases were added, then
// calls runNew() or runQ1() and compares queries with literals or CSV files. A new run replaces
// the results of the one before, so a test that compares two runs saves the first as text. The
// last test works on the demo data over a connection of its own.
class StatementEngine : public test::LabelUnTest
{
protected:
    // Payees come as a PostgreSQL array literal such as {1,2}, and the second argument of the
    // server function stays an empty array. The values are bound by name; an error on the server
    // comes back as db::DbError, which the failure tests rely on.
    void runNew(const QString &payees, bool force, const QString &from, const QString &to)
    {
        conn->exec(QStringLiteral("SELECT processdecomptesNew(:p, :c, :f, :d0, :d1)"),
                   {{QStringLiteral("p"), payees},
                    {QStringLiteral("c"), QStringLiteral("{}")},
                    {QStringLiteral("f"), force},
                    {QStringLiteral("d0"), from},
                    {QStringLiteral("d1"), to}});
    }
    void runQ1()
    {
        // The run stamps these payees and dates into tmpcalcul, where the invariants test reads
        // them back; change both together.
        runNew(QStringLiteral("{1,2}"), false, QStringLiteral("1900-01-01"), QStringLiteral("2024-03-31"));
    }
};

} // namespace

TEST_F(StatementEngine, FirstQuarterGivesTheFiguresWorkedOutByHand)
{
    runQ1();
    // The three comparisons go from detail to total: lines, then contracts, then payees. The first
    // one to fail is the nearest to the cause.
    test::expectRowsMatch(*conn, test::kLinesQuery, QStringLiteral("q1/expected-lines.csv"));
    test::expectRowsMatch(*conn, test::kContractsQuery, QStringLiteral("q1/expected-contracts.csv"));
    test::expectRowsMatch(*conn, test::kPayeesQuery, QStringLiteral("q1/expected-payees.csv"));
    // The split sale: its rows add up to the sale, each counting its own units.
    EXPECT_EQ(value(QStringLiteral("SELECT sum(qte) || '/' || sum(montant) || '/' || max(cumulventes)"
                                   " FROM tmpven WHERE id = 4")),
              QStringLiteral("30/300/1020"));
    // The provision is found by its amount, so the test does not depend on the key it was given.
    EXPECT_EQ(value(QStringLiteral("SELECT idprovision FROM tmpctr WHERE idcontrat = 1")),
              value(QStringLiteral("SELECT idprov FROM provisions WHERE montant = 7.5")));
    EXPECT_EQ(value(QStringLiteral(
                  "SELECT string_agg(idbeneficiaire || ':' || brutp || ':' || soldectr, ' ' ORDER BY 1)"
                  " FROM tmplistebenefs")),
              QStringLiteral("1:73.06:-116.94 2:63.05:73.05"));
    // 900 is the project's count before this quarter's sales; the split sale above takes the
    // counter to 1020 from there.
    EXPECT_EQ(value(QStringLiteral("SELECT totalventes FROM tmpprojets WHERE id = 1 AND idcontrat = 1")),
              QStringLiteral("900"));
}

TEST_F(StatementEngine, ProjectsHeldInPartNameTheirTitles)
{
    // C1 holds T1 to T5 of P1's eleven titles; C2 holds both titles of P2;
    // C3's title has no project.
    runQ1();
    // The text id and the coalesce calls are needed because joining with a null in SQL gives null,
    // and string_agg would then silently leave out C3's row and the projects without titles.
    EXPECT_EQ(
        value(QStringLiteral("SELECT string_agg(idcontrat || ':' || coalesce(id::text, '-') || ':' || nom"
                             " || ':' || coalesce(titles, '(null)'), '|' ORDER BY idcontrat, id)"
                             " FROM tmpprojets")),
        QStringLiteral("1:1:P1:T1, T2, T3, T4, T5|2:2:P2:(null)|3:-:(sans projet):(null)"));

    // By name, each title once, whatever the links; a project held whole names none.
    conn->execScript(QStringLiteral("UPDATE titres SET nom = 'Aube' WHERE idtitre = 4;"
                                  " INSERT INTO titrecontrat (idtitre, idcontrat, ratio) VALUES (4, 1, 50);"
                                  " DELETE FROM titrecontrat WHERE idtitre = 14;"));
    // Title 4 is now linked to C1 twice and renamed, so it must show once and sort first. Taking
    // away T14 leaves C2 with one of P2's two titles, which turns a project held whole into one
    // held in part.
    runQ1();
    // The filter on id leaves out C3's row, which has no project.
    EXPECT_EQ(value(QStringLiteral("SELECT string_agg(idcontrat || ':' || coalesce(titles, '(null)'), '|'"
                                   " ORDER BY idcontrat, id) FROM tmpprojets WHERE id IS NOT NULL")),
              QStringLiteral("1:Aube, T1, T2, T3, T5|2:T13"));
}

TEST_F(StatementEngine, RunNamesItsPayeesAndContractsUnlessProgressIsSilenced)
{
    struct Case {
        const char *config;
        bool payeesAndContracts, statuses;
    };
    // The first setting silences only the payee and contract names; the second silences everything
    // and wins whatever the first says.
    for (const Case &c : {Case{"false, false", true, true}, Case{"true, false", false, true},
                          Case{"false, true", false, false}, Case{"true, true", false, false}}) {
        SCOPED_TRACE(c.config);
        conn->exec(
            QStringLiteral("UPDATE config SET (debug_decomptes_noprogress, debug_decomptes_completelysilent)"
                           " = (%1)")
                .arg(QLatin1String(c.config)));
        QStringList notices;
        // The handler is set after the update of config, so only notices of the run are collected.
        conn->setNoticeHandler([&notices](const db::Notice &n) { notices << n.message; });
        runQ1();
        // The handler holds a reference to the local list, so it must be removed before this turn
        // of the loop ends.
        conn->setNoticeHandler({});
        // The anchor matters: without it "maxbenef: 7" or "progressctr: 12" would match as well.
        const QStringList named = notices.filter(QRegularExpression(QStringLiteral("^(benef|ctr): ")));
        if (c.payeesAndContracts)
            EXPECT_EQ(named, QStringList({QStringLiteral("benef: Bénéficiaires A, B"),
                                          QStringLiteral("ctr: Contrats C1, C2, C3")}));
        else
            EXPECT_TRUE(named.isEmpty()) << named.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(notices.filter(QRegularExpression(QStringLiteral("^status: "))).size() > 0, c.statuses);
        // Complete silence covers every kind of notice, not just the prefixes tested above.
        if (!c.statuses) {
            EXPECT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char('|')).toStdString();
        }
    }
}

// Eight names of ten characters and seven separators of two make 94; a ninth would make 106. The
// label is not counted, as it would already take the eight past 100. The label is singular for one
// name and plural for more, and the closing word follows the number left over: "42 autres" but "1
// autre".
TEST_F(StatementEngine, NameListsShowWhatFitsAndCountTheRest)
{
    EXPECT_EQ(value(QStringLiteral("SELECT decomptesnamelist('Contrat', 'Contrats', ARRAY['C1'])")),
              QStringLiteral("Contrat C1"));
    // An empty list gives no label either, so nothing is announced.
    EXPECT_EQ(value(QStringLiteral("SELECT decomptesnamelist('Contrat', 'Contrats', '{}')")), QString());
    // Fifty names of ten characters: eight fit in a hundred, with their separators.
    EXPECT_EQ(
        value(QStringLiteral("SELECT decomptesnamelist('Contrat', 'Contrats',"
                             " (SELECT array_agg('Contrat-' || lpad(g::text, 2, '0') ORDER BY g)"
                             "  FROM generate_series(1, 50) g))")),
        QStringLiteral("Contrats Contrat-01, Contrat-02, Contrat-03, Contrat-04, Contrat-05, Contrat-06,"
                       " Contrat-07, Contrat-08 et 42 autres"));
    // A name longer than the width alone still shows.
    EXPECT_EQ(value(QStringLiteral("SELECT decomptesnamelist('B', 'Bs', ARRAY[repeat('x', 150), 'y'])")),
              QStringLiteral("Bs ") + QString(150, QLatin1Char('x')) + QStringLiteral(" et 1 autre"));
}

// Each query counts the rows that break a rule, so the expected answer is 0. For the netting rule,
// balances of 30 and -100 make a group of -70: 0 and -70 pass, while 30 and -100 fail although
// they add up, because 30 has the opposite sign to the group.
TEST_F(StatementEngine, InvariantsHoldOnEveryContractAndGroup)
{
    runQ1();
    // brut = sum of brutad; droits = brut - retours + ppr - totalsdrm.
    EXPECT_EQ(
        value(QStringLiteral(
            "SELECT count(*) FROM tmpctr c WHERE abs(c.brut - coalesce((SELECT sum(brutad) FROM tmpven v"
            " WHERE v.idcontrat = c.idcontrat), 0)) > 1e-9"
            " OR abs(c.retours - coalesce((SELECT sum(retours) FROM tmpven v WHERE v.idcontrat = "
            "c.idcontrat), 0)) > 1e-9")),
        QStringLiteral("0"));
    // droits is the whole contract's figure repeated on each payee's row, so it is compared before
    // any split; benefshare holds the payee's part. The tolerance is 1e-9 because nothing is
    // rounded to the cent yet.
    EXPECT_EQ(
        value(QStringLiteral("SELECT count(*) FROM tmpbenef b JOIN tmpctr c USING (idcontrat)"
                             " WHERE abs(b.droits - (c.brut - c.retours + c.ppr - c.totalsdrm)) > 1e-9")),
        QStringLiteral("0"));
    // solde = soldepre + benefshare + mvts to the cent.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM tmpbenef"
                                   " WHERE abs(solde - (soldepre + benefshare + mvts)) > 0.001")),
              QStringLiteral("0"));
    // Every group: the netted balances sum to the balances, each 0 or of the group's sign.
    EXPECT_EQ(
        value(QStringLiteral(
            "SELECT count(*) FROM tmpbenef b JOIN (SELECT idbeneficiaire, idsoc, lettrage, sum(solde) s,"
            " sum(nsolde) n FROM tmpbenef GROUP BY 1, 2, 3) g USING (idbeneficiaire, idsoc, lettrage)"
            " WHERE abs(g.s - g.n) > 0.001 OR (b.nsolde <> 0 AND sign(b.nsolde) <> sign(g.s))")),
        QStringLiteral("0"));
    // A run writes the work tables and its own stamp.
    EXPECT_EQ(value(QStringLiteral(
                  "SELECT forcedatedebut || ' ' || datemin || ' ' || datemax || ' ' || payees::text"
                  " FROM tmpcalcul")),
              QStringLiteral("false 1900-01-01 2024-03-31 {1,2}"));
}

// Equal dumps show that a run starts from empty tables and numbers its rows afresh, rather than
// adding to what it finds.
TEST_F(StatementEngine, SameCallTwiceGivesIdenticalTablesAndKeys)
{
    runQ1();
    const QString first = test::dumpWorkTables(*conn);
    runQ1();
    EXPECT_EQ(test::dumpWorkTables(*conn), first);
}

TEST_F(StatementEngine, OldEngineAgreesAndOnePayeeAloneGetsTheSameRows)
{
    runQ1();
    const QString newEngine = test::dumpWorkTables(*conn);
    // Payee 1's rows are saved as text now, because the later runs overwrite tmpbenef.
    const QString aRows =
        value(QStringLiteral("SELECT string_agg(x::text, '|' ORDER BY idcontrat) FROM"
                             " (SELECT idcontrat, soldepre, benefshare, mvts, solde, nsolde, lettrage"
                             "  FROM tmpbenef WHERE idbeneficiaire = 1) x"));
    // The old entry point takes its payees from tmplistebenefs, filled between preparedb() and the
    // calculation. Payee 2 is listed twice and out of order on purpose: the result must still
    // equal that of {1,2}.
    conn->execScript(QStringLiteral("BEGIN; SELECT preparedb();"
                                  " INSERT INTO tmplistebenefs (idbeneficiaire) VALUES (2), (1), (2);"
                                  " SELECT processdecomptes(false, '1900-01-01', '2024-03-31'); COMMIT;"));
    EXPECT_EQ(test::dumpWorkTables(*conn), newEngine);

    // Running payee 1 alone must not change its amounts or its group letter, even where a contract
    // also concerns someone else.
    runNew(QStringLiteral("{1}"), false, QStringLiteral("1900-01-01"), QStringLiteral("2024-03-31"));
    EXPECT_EQ(value(QStringLiteral("SELECT string_agg(x::text, '|' ORDER BY idcontrat) FROM"
                                   " (SELECT idcontrat, soldepre, benefshare, mvts, solde, nsolde, lettrage"
                                   "  FROM tmpbenef WHERE idbeneficiaire = 1) x")),
              aRows);
    // Payee 2's rows from the run before must be gone, not merely left alone.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM tmpbenef WHERE idbeneficiaire <> 1")),
              QStringLiteral("0"));
}

TEST_F(StatementEngine, FailingRunLeavesThePreviousResults)
{
    runQ1();
    const QString before = test::dumpWorkTables(*conn);
    // The trigger makes the run fail part way, at its first contract row. It belongs to the table,
    // so it fires only as long as a run refills tmpctr instead of dropping and creating it again.
    conn->execScript(QStringLiteral(
        "CREATE FUNCTION failing() RETURNS trigger LANGUAGE plpgsql AS"
        " $$BEGIN RAISE EXCEPTION 'panne de test'; END$$;"
        " CREATE TRIGGER failing BEFORE INSERT ON tmpctr FOR EACH ROW EXECUTE FUNCTION failing();"));
    try {
        runQ1();
        FAIL() << "the run should fail";
    } catch (const db::DbError &e) {
        // The text raised on the server arrives bare, with no severity in front.
        EXPECT_EQ(e.message(), QStringLiteral("panne de test"));
    }
    // The call is a single statement, so PostgreSQL undoes whatever it had emptied or written
    // before the error.
    EXPECT_EQ(test::dumpWorkTables(*conn), before);
}

TEST_F(StatementEngine, SecondRunIsRefusedWhileOneHoldsTheLock)
{
    runQ1();
    const QString before = test::dumpWorkTables(*conn);
    // The lock has to be held by another session, hence a second connection with the same
    // settings.
    db::Connection other(conn->settings());
    other.connect();
    // The transaction stays open so that the lock outlives the statement that takes it.
    other.exec(QStringLiteral("BEGIN"));
    other.exec(QStringLiteral("SELECT decompteslock()"));
    try {
        // The refusal must come at once. The lock is released further down on this same thread, so
        // a run that waited for it would hang the test.
        runNew(QStringLiteral("{1}"), false, QStringLiteral("1900-01-01"), QStringLiteral("2024-03-31"));
        FAIL() << "the run should be refused";
    } catch (const db::DbError &e) {
        // Only the start is compared, because the message goes on to name whoever launched the
        // other run.
        EXPECT_TRUE(
            e.message().startsWith(QStringLiteral("Un calcul de décomptes est déjà en cours (lancé par ")))
            << e.message().toStdString();
    }
    // Ends the other session's transaction, and with it the lock.
    other.exec(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(test::dumpWorkTables(*conn), before);
}

TEST_F(StatementEngine, EachPriceBaseChannelChoiceAbatementAndCampaignGivesItsAmount)
{
    conn->execScript(test::readFixtureText(QStringLiteral("price-cases/fixture.sql")));
    // Payee 3 runs alone and from 1 January, so the expected file holds the lines of these cases
    // only.
    runNew(QStringLiteral("{3}"), false, QStringLiteral("2024-01-01"), QStringLiteral("2024-03-31"));
    test::expectRowsMatch(
        *conn,
        QStringLiteral("SELECT id, idcontrat, brut, brutad, taux, ajustsup, prixu, libellecanal"
                       " FROM tmpven ORDER BY id"),
        QStringLiteral("price-cases/expected-lines.csv"));
    // The whole of tmperrors is read, so an unexpected complaint about another contract would fail
    // here as surely as a missing one.
    EXPECT_EQ(value(QStringLiteral("SELECT string_agg(typ || ':' || idcontrat, ' ') FROM tmperrors")),
              QStringLiteral("CTR:22"));
    // Exactly these four lines carry the mark; one more or one less changes the joined text.
    EXPECT_EQ(
        value(QStringLiteral("SELECT string_agg(id::text, ',' ORDER BY id) FROM tmpven WHERE pubindicator")),
        QStringLiteral("127,128,129,130"));
}

TEST_F(StatementEngine, TiersScopeAndCrossCollateralisation)
{
    conn->execScript(test::readFixtureText(QStringLiteral("tier-cases/fixture.sql")));
    runNew(QStringLiteral("{4}"), false, QStringLiteral("2024-01-01"), QStringLiteral("2024-03-31"));
    // Past the tenth limit the tenth tier holds; a channel without the tier
    // benefit counts at the first tier's rate; one that does not count stays
    // at the counter's tier. A sale from a counter below zero counts in full
    // from the first tier; a limit below the one before leaves its tier empty.
    test::expectRowsMatch(
        *conn,
        QStringLiteral("SELECT id, idcontrat, numpalier, qte, brutad, cumulventes, qteeqtoadd"
                       " FROM tmpven ORDER BY idcontrat, numpalier, id"),
        QStringLiteral("tier-cases/expected-lines.csv"));
    // The child whose master the payee is not linked to stands alone with
    // its own letter; a positive group is netted to the cent by largest remainder.
    test::expectRowsMatch(
        *conn, QStringLiteral("SELECT idcontrat, solde, nsolde, lettrage FROM tmpbenef ORDER BY idcontrat"),
        QStringLiteral("tier-cases/expected-payees.csv"));
    // The count is limited to contract 34 and must be exactly 1, so a complaint repeated for each
    // line would fail.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM tmperrors WHERE typ = 'CTR' AND idcontrat = 34")),
              QStringLiteral("1"));
}

TEST_F(StatementEngine, FractionalCastingsFromTheRebuildRunToTheEndWithTheirShares)
{
    // R5 holds T1, T6, T7: C1 has 1 title of 3. R6 holds twelve titles: C1
    // has 5 (T1 to T5), C2 has 2 (T13, T14). Neither project escalates.
    conn->execScript(QStringLiteral(
        "INSERT INTO supports (idsupport, nom, ref, idprojet, idtypesupport, iscoffret)"
        " VALUES (5, 'R5', 'REF-R5', 2, 1, false), (6, 'R6', 'REF-R6', 2, 1, false);"
        " INSERT INTO titresupport (idsupport, idtitre) VALUES (5, 1), (5, 6), (5, 7);"
        " INSERT INTO titresupport (idsupport, idtitre) SELECT 6, i FROM generate_series(1, 10) i;"
        " INSERT INTO titresupport (idsupport, idtitre) VALUES (6, 13), (6, 14);"
        " INSERT INTO ventes (idvente, datevente, idsupport, qte, ppd, montant, iddistributeur,"
        "                     idtypedistributeur, idpays, isstream, tors)"
        " VALUES (20, '2024-03-05', 5, 7, 10.00, 70.00, 1, 1, 250, false, 'S'),"
        "        (21, '2024-03-06', 6, 7, 10.00, 70.00, 1, 1, 250, false, 'S');"));
    // The new releases have no castings until the rebuild, so it must come after the inserts and
    // before the run.
    QueryHelpers helpers(*conn);
    RecalculCastings(helpers);
    // The full digits are checked before the run, so that it really starts from unrounded shares:
    // 100/3 and 500/12 as double precision prints them. T6 and T7 belong to no contract here,
    // which leaves C1 alone on R5.
    ASSERT_EQ(
        value(QStringLiteral("SELECT string_agg(idcontrat || ':' || proratan::text, ' ' ORDER BY 1)"
                             " FROM castings WHERE idsupport = 5 OR (idsupport = 6 AND idcontrat = 1)")),
        QStringLiteral("1:33.333333333333336 1:41.666666666666664"));

    runQ1();
    // 70 at C1's 10 % is 7: a third is 2.3333, five twelfths 2.9167; C2's
    // 8 % is 5.6, a sixth of it 0.9333. The exact share stays in the
    // numeric columns, the text shows four decimals at most.
    test::expectRowsMatch(
        *conn,
        QStringLiteral("SELECT id, idcontrat, prorata, proratan, proratad, brutad FROM tmpven WHERE id >= 20"
                       " ORDER BY id, idcontrat"),
        QStringLiteral("fractional-castings/expected-lines.csv"));
    // The two sales bring C1 7/3 + 35/12 = 5.25 of this total.
    EXPECT_EQ(value(QStringLiteral("SELECT brut FROM tmpctr WHERE idcontrat = 1")),
              QStringLiteral("137.6605"));
    // The lines of the contract's whole releases still read as before.
    EXPECT_EQ(value(QStringLiteral("SELECT string_agg(DISTINCT prorata, ' ') FROM tmpven WHERE id < 20"
                                   " AND idcontrat = 1 AND uniqueobjectid LIKE 'S%'")),
              QStringLiteral("100/100 50/100"));
}

TEST_F(StatementEngine, ShareTextAlwaysFitsItsColumn)
{
    struct Case {
        const char *n, *d, *text;
    };
    // Figures are rounded to four decimals and lose their trailing zeros. The long pair would read
    // 123456.7891/987654.322, 22 characters, and becomes its quotient as a percentage. The last
    // case, a 1 with 25 zeros, is cut to 20 characters.
    for (const Case &c :
         {Case{"100.0/3", "100", "33.3333/100"}, Case{"500.0/12", "100", "41.6667/100"},
          Case{"50", "100", "50/100"}, Case{"1", "3", "1/3"}, Case{"0.00004", "100", "0/100"},
          // Too long as two figures: as a percentage; absurd: cut.
          Case{"123456.78912", "987654.32198", "12.5/100"},
          Case{"98765432109876543", "1", "98765432109876500/1"}, Case{"1e25", "1", "10000000000000000000"}}) {
        // The figures are pasted in as SQL so that the server does the division, and the brackets
        // make the cast apply to the whole quotient. Passing through double precision keeps 15
        // significant digits, which is why 98765432109876543 comes back ending in 500.
        EXPECT_EQ(value(QStringLiteral("SELECT decomptesproratatext((%1)::double precision::numeric,"
                                       " (%2)::double precision::numeric)")
                            .arg(QLatin1String(c.n), QLatin1String(c.d))),
                  QLatin1String(c.text))
            << c.n << "/" << c.d;
    }
}

TEST_F(StatementEngine, LineNoChannelRulesEarnsNothingAndCrossesNoTier)
{
    // 1 000 units of R1 sold through ringtones, a type C1 has no channel
    // for, before every other sale of the quarter.
    conn->execScript(
        QStringLiteral("INSERT INTO ventes (idvente, datevente, idsupport, qte, ppd, montant, iddistributeur,"
                       "                    idtypedistributeur, idpays, isstream, tors)"
                       " VALUES (30, '2024-01-02', 1, 1000, 10.00, 10000.00, 1, 9, 250, false, 'S')"));
    // If the 1 000 units counted, the project's counter would start the quarter's other sales at
    // 1900 instead of 900 and move them to other tiers.
    runQ1();
    // Leaving out sale 30 allows the comparison with the same file as the plain first quarter, so
    // the columns and the order must stay those of that file.
    test::expectRowsMatch(*conn,
                          QStringLiteral("SELECT id, idcontrat, numpalier, brutad FROM tmpven WHERE id <> 30"
                                         " ORDER BY idcontrat, id, numpalier"),
                          QStringLiteral("q1/expected-lines.csv"));
    test::expectRowsMatch(*conn, test::kContractsQuery, QStringLiteral("q1/expected-contracts.csv"));
    // The line is kept, at the first tier, with no amount and no units to add; the counter still
    // stands at 900.
    EXPECT_EQ(
        value(QStringLiteral("SELECT numpalier || '/' || brutad || '/' || qteeqtoadd || '/' || cumulventes"
                             " FROM tmpven WHERE id = 30")),
        QStringLiteral("1/0/0/900"));
    // These are the units that did count: from 900 the counter reaches 1027, with nothing from
    // sale 30.
    EXPECT_EQ(
        value(QStringLiteral("SELECT sum(qteeqtoadd) FROM tmpven WHERE idcontrat = 1 AND idprojet = 1")),
        QStringLiteral("127"));
    // The complaint gives the number of lines and their sales amount, so the money left out can be
    // seen.
    EXPECT_EQ(value(QStringLiteral("SELECT msg FROM tmperrors WHERE typ = 'CTR' AND idcontrat = 1")),
              QStringLiteral("Contrat C1 : 1 lignes de ventes (10000.00) sans canal de vente, comptées 0"));
}

TEST_F(StatementEngine, DebugHoldsTheLastRunsPhasesOnly)
{
    runQ1();
    // ser gives the order in which the phases were written; only the texts are taken here.
    const QString phases = value(QStringLiteral("SELECT string_agg(t, '|' ORDER BY ser) FROM debug"));
    EXPECT_TRUE(phases.startsWith(QStringLiteral("decomptes: Préparation des tables|")))
        << phases.toStdString();
    runQ1();
    // The same text, not the text twice: the second run's phases replace the first's.
    EXPECT_EQ(value(QStringLiteral("SELECT string_agg(t, '|' ORDER BY ser) FROM debug")), phases);
    conn->execScript(QStringLiteral("BEGIN; SELECT preparedb();"
                                  " INSERT INTO tmplistebenefs (idbeneficiaire) VALUES (1);"
                                  " SELECT processdecomptes(false, '1900-01-01', '2024-03-31'); COMMIT;"));
    // The old entry point with one payee goes through the same phases, so they depend neither on
    // the way in nor on the number of payees.
    EXPECT_EQ(value(QStringLiteral("SELECT string_agg(t, '|' ORDER BY ser) FROM debug")), phases);

    // A failed run leaves the rows of the run before it.
    const QString before = value(QStringLiteral("SELECT string_agg(ser || t, '|' ORDER BY ser) FROM debug"));
    // Since ser is part of the text saved just before, rows written again under new numbers would
    // show as a difference, even with the same phases.
    conn->execScript(QStringLiteral(
        "CREATE FUNCTION failing() RETURNS trigger LANGUAGE plpgsql AS"
        " $$BEGIN RAISE EXCEPTION 'panne de test'; END$$;"
        " CREATE TRIGGER failing BEFORE INSERT ON tmpctr FOR EACH ROW EXECUTE FUNCTION failing();"));
    // The phases this run wrote before failing are undone with the rest of the call, so debug
    // cannot tell how far it got.
    EXPECT_THROW(runQ1(), db::DbError);
    EXPECT_EQ(value(QStringLiteral("SELECT string_agg(ser || t, '|' ORDER BY ser) FROM debug")), before);
}

// Uses no fixture class because it needs the demo data instead of "Label Un"; the scratch schema
// and its connection last as long as the test.
TEST(StatementEngineOnTheDemo, CompilationSaleAfterTheCastingsRebuildRuns)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection scratch;
    // loadDemo() answers with a text that is empty on success, so a failed load shows its message
    // here.
    ASSERT_EQ(test::loadDemo(scratch.database.conninfo()), std::string());
    db::Connection &conn = scratch.connection;
    // One download of the compilation, whose three titles belong to three contracts.
    const int sale =
        conn.selectValue(QStringLiteral("INSERT INTO ventes (datevente, idsupport, qte, ppd, montant,"
                                        " iddistributeur, idtypedistributeur, idpays, isstream, tors)"
                                        " VALUES ('2024-02-01', 7, 1, 9.99, 9.99, 1, 4, 250, false,"
                                        " 'S') RETURNING idvente"))
            .toInt();
    // The castings are rebuilt as a user would do it, which gives each contract a third in double
    // precision rather than a rounded figure.
    QueryHelpers helpers(conn);
    RecalculCastings(helpers);
    conn.exec(
        QStringLiteral("SELECT processdecomptesNew('{1,2,3,4}', '{}', false, '1900-01-01', '2024-03-31')"));
    // The sale is picked by the key its insert returned, as the demo has other sales of this
    // release. Each contract must have its row, with the share shortened in the text and whole in
    // proratan.
    EXPECT_EQ(conn.selectValue(
                      QStringLiteral("SELECT string_agg(idcontrat || ' ' || prorata || ' ' || proratan, '|'"
                                     " ORDER BY idcontrat) FROM tmpven WHERE id = :sale"),
                      {{QStringLiteral("sale"), sale}})
                  .toString(),
              QStringLiteral("1 33.3333/100 33.333333333333336|2 33.3333/100 33.333333333333336|"
                             "3 33.3333/100 33.333333333333336"));
}
