// Closing the "Label Un" first quarter, then computing the second one from
// what the closing wrote; closings that must write nothing.
#include "royaltystatements/closing/CloseBeneficiaryAccounts.h"

#include "tests/royaltystatements/StatementFixture.h"
#include "tests/support/QStringPrinter.h"

#include "appcore/db/DbError.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace zelmo;
using namespace zelmo::royaltystatements;

namespace
{

// expectRowsMatch pairs result rows with CSV lines by position, so the order by payee and contract
// has to be complete. The date filter keeps balances of earlier closings out of the comparison.
const QString kBenefcontrats = QStringLiteral("SELECT idbeneficiaire, idcontrat, solde FROM benefcontrats "
                                              "WHERE datecloture = '2024-03-31' ORDER BY 1, 2");
// There is no date filter here, so older provisions appear too, with the release date a closing
// gave them. The coalesce turns a missing release date into an empty text, which is also what
// splitting a CSV line that ends in a comma yields.
const QString kProvisions = QStringLiteral("SELECT idcontrat, montant, coalesce(dateliberation::text, '') "
                                           "FROM provisions ORDER BY idcontrat, datecloture");
const QString kVentesprojets = QStringLiteral(
    "SELECT idprojet, idcontrat, qte FROM ventesprojets WHERE datecloture = '2024-03-31' ORDER BY 1, 2");

// Drives a statement cycle: run() fills the work tables under a calculation id, close() turns them
// into balances, provisions and project quantities, and snapshot() shows whether the closing
// tables moved. The id given to close() has to be that of the last run(), or the closing is
// refused.
class Closing : public test::LabelUnTest
{
protected:
    // Payees 1 and 2 are computed in one call, so both can then be closed under the same
    // calculation id. With `force` false, a contract already closed is not counted again from the
    // start, even when `from` is 1900-01-01; the tests pass true to compute a closed period once
    // more.
    void run(int idCalculation, bool force, const QString &from, const QString &to)
    {
        // The last argument, false, makes the setting last for the session. A transaction-local
        // value would be gone before the next statement, which is sent on its own outside any
        // transaction block.
        conn->exec(QStringLiteral("SELECT set_config('myvars.idcalculation', :id, false)"),
                   {{QStringLiteral("id"), QString::number(idCalculation)}});
        conn->exec(QStringLiteral("SELECT processdecomptesNew('{1,2}', '{}', :f, :d0, :d1)"),
                   {{QStringLiteral("f"), force}, {QStringLiteral("d0"), from}, {QStringLiteral("d1"), to}});
    }
    bool close(int idCalculation, int payee, PaymentChoice choice = PaymentChoice::ByThreshold)
    {
        // Company 1 is fixed here; a test that closes for another company calls
        // CloseBeneficiaryAccounts itself. closedTogether is read at the time of the call, so a
        // test can change it between two closings.
        return CloseBeneficiaryAccounts(*conn, idCalculation, payee, 1, choice, closedTogether,
                                        [this](const QString &line) { log << line; });
    }
    // Joins balances, provisions, project quantities and contract closing dates into one text, so
    // that "nothing was written" is a single equality. The leading letter tells the tables apart,
    // and sorting on the row text makes the result independent of the order in which the rows are
    // stored.
    QString snapshot()
    {
        return value(
            QStringLiteral("SELECT string_agg(x::text, '|' ORDER BY x::text) FROM ("
                           " SELECT 'b', idbeneficiaire, idcontrat, solde, datecloture FROM benefcontrats"
                           " UNION ALL SELECT 'p', idprov, idcontrat, montant, dateliberation FROM provisions"
                           " UNION ALL SELECT 'v', idvp, idcontrat, qte, datecloture FROM ventesprojets"
                           " UNION ALL SELECT 'c', idcontrat, 0, 0, datedernierecloture FROM contrats) x"));
    }

    // Lines pile up over successive closings, as close() does not empty the list. Tests look at
    // the last line, search the list, or clear it before comparing it whole.
    QStringList log;
    // A and B, who share C1 and C2, are closed in the same closing.
    QList<int> closedTogether{1, 2};
};

} // namespace

// Walks through a full cycle on one database: run, close, close again, recompute the closed
// quarter, compute the next one. The order matters, since the second quarter's figures rest on the
// balances, provisions and contract dates the first closing wrote.
TEST_F(Closing, FirstQuarterByThresholdThenSecondQuarterFromIt)
{
    run(7, false, QStringLiteral("1900-01-01"), QStringLiteral("2024-03-31"));
    ASSERT_TRUE(close(7, 1)) << log.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(close(7, 2)) << log.join(QLatin1Char('\n')).toStdString();
    // Compared after both closings, because the expected rows cover both payees: A on C1, C2 and
    // C3, B on C1 and C2.
    test::expectRowsMatch(*conn, kBenefcontrats, QStringLiteral("q1-closed/expected-benefcontrats.csv"));
    test::expectRowsMatch(*conn, kProvisions, QStringLiteral("q1-closed/expected-provisions.csv"));
    test::expectRowsMatch(*conn, kVentesprojets, QStringLiteral("q1-closed/expected-ventesprojets.csv"));
    // DISTINCT folds equal dates together, so a single date in the result means that no contract
    // kept an older one.
    EXPECT_EQ(
        value(QStringLiteral("SELECT string_agg(DISTINCT datedernierecloture::text, ',') FROM contrats")),
        QStringLiteral("2024-03-31"));
    EXPECT_TRUE(log.contains(QStringLiteral("Clôture du bénéficiaire A (1) pour la société Label Un (1)")));
    // C3 leaves 10.00 to pay, under the threshold of 50.00, so nothing is paid and NSolde is
    // carried whole into the next period.
    EXPECT_TRUE(log.contains(
        QStringLiteral("    contrat: 3, TotAPayer=10.00, Solde=10.00, Seuil=50.00, NSolde=10.00")));
    EXPECT_TRUE(log.contains(QStringLiteral("      Solde positif < Seuil")));
    EXPECT_TRUE(log.contains(QStringLiteral("  Nouvelle provision pour \"C1\" (1) : 8.90")));

    // Closing again replaces the rows of that date.
    ASSERT_TRUE(close(7, 1));
    ASSERT_TRUE(close(7, 2));
    // Three balances for A and two for B make 5. A second closing that added rows instead of
    // replacing them would give 10.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM benefcontrats WHERE datecloture = '2024-03-31'")),
              QStringLiteral("5"));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM ventesprojets WHERE datecloture = '2024-03-31'")),
              QStringLiteral("2"));

    // A closed period computed again on any period gives the same figures.
    run(8, true, QStringLiteral("2024-01-01"), QStringLiteral("2024-03-31"));
    // benefcontrats now also holds balances dated 2024-03-31, yet the recomputed quarter must
    // match the figures from before the closing. It therefore has to open on the earlier balances,
    // not on the ones it produced itself.
    test::expectRowsMatch(*conn, test::kPayeesQuery, QStringLiteral("q1/expected-payees.csv"));
    test::expectRowsMatch(*conn, test::kContractsQuery, QStringLiteral("q1/expected-contracts.csv"));

    // The contracts' closing date, not the 1900-01-01 passed here, decides where this run begins:
    // the first quarter's lines must not be counted a second time.
    run(9, false, QStringLiteral("1900-01-01"), QStringLiteral("2024-06-30"));
    test::expectRowsMatch(*conn, test::kLinesQuery, QStringLiteral("q2/expected-lines.csv"));
    test::expectRowsMatch(*conn, test::kContractsQuery, QStringLiteral("q2/expected-contracts.csv"));
    test::expectRowsMatch(*conn, test::kPayeesQuery, QStringLiteral("q2/expected-payees.csv"));
}

// Shows both explicit choices on the same run. Pay ignores the threshold but cannot pay a negative
// balance, and DoNotPay carries everything.
TEST_F(Closing, PayingCarriesNegativeBalancesAndPaysTheRest)
{
    run(7, false, QStringLiteral("1900-01-01"), QStringLiteral("2024-03-31"));
    ASSERT_TRUE(close(7, 1, PaymentChoice::Pay));
    // A's C1 is negative, so its -126.94 is carried unchanged. C2 and C3 drop to 0, although C3
    // alone, at 10.00, was held back by the threshold in the previous test. The balances are
    // compared as raw text here, without the 1e-9 tolerance of expectRowsMatch.
    EXPECT_EQ(
        value(QStringLiteral("SELECT string_agg(idcontrat || ':' || solde, ' ' ORDER BY idcontrat)"
                             " FROM benefcontrats WHERE idbeneficiaire = 1 AND datecloture = '2024-03-31'")),
        QStringLiteral("1:-126.94 2:0 3:0"));
    ASSERT_TRUE(close(7, 2, PaymentChoice::DoNotPay));
    // Nothing is paid to B, so 59.45 and 13.6 both stay due.
    EXPECT_EQ(
        value(QStringLiteral("SELECT string_agg(idcontrat || ':' || solde, ' ' ORDER BY idcontrat)"
                             " FROM benefcontrats WHERE idbeneficiaire = 2 AND datecloture = '2024-03-31'")),
        QStringLiteral("1:59.45 2:13.6"));
}

// Three closings that must fail for different reasons: a stale calculation id, a transaction
// already open on the connection, and a database error halfway through. One snapshot taken after
// the run serves for all of them.
TEST_F(Closing, WritesNothingForAnotherRunInsideATransactionOrOnAFailure)
{
    run(7, false, QStringLiteral("1900-01-01"), QStringLiteral("2024-03-31"));
    const QString before = snapshot();

    // The work tables hold calculation 7, so closing under id 6 would write figures other than the
    // ones the caller has seen.
    EXPECT_FALSE(close(6, 1));
    EXPECT_EQ(log.last(),
              QStringLiteral("Clôture avortée : les résultats affichés ne sont plus ceux de ce calcul"));

    conn->exec(QStringLiteral("BEGIN"));
    // The closing needs a transaction of its own to be able to undo its writes, so it refuses to
    // start inside the caller's. Just the common prefix of the message is checked.
    EXPECT_FALSE(close(7, 1));
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("Clôture avortée : ")));
    // Ends the caller's transaction; otherwise the next closing would be refused for the same
    // reason and the trigger would not be reached.
    conn->exec(QStringLiteral("ROLLBACK"));

    // A failure in the project step undoes the balances and provisions too.
    conn->execScript(QStringLiteral(
        "CREATE FUNCTION failing() RETURNS trigger LANGUAGE plpgsql AS"
        " $$BEGIN RAISE EXCEPTION 'quantités refusées'; END$$;"
        " CREATE TRIGGER failing BEFORE INSERT ON ventesprojets FOR EACH ROW EXECUTE FUNCTION failing();"));
    EXPECT_FALSE(close(7, 1));
    // The text raised by the trigger reaches the log behind the usual prefix, so the user sees the
    // database's own reason.
    EXPECT_EQ(log.last(), QStringLiteral("Clôture avortée : quantités refusées"));
    // Compared once, at the end: had one of the three attempts left a row or moved a contract's
    // date, the two texts would differ.
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Closing, OnlyTheCompanyClosedAndItsOwnThresholdAreConcerned)
{
    // A's contract with a second company, whose foreign threshold A now meets.
    conn->execScript(QStringLiteral(
        "INSERT INTO societes (idsociete, nom, seuildereglementlocal, seuildereglementetranger)"
        " VALUES (2, 'Label Deux', 1000, 5);"
        " UPDATE beneficiaires SET isetranger = true WHERE idbeneficiaire = 1;"
        " INSERT INTO contrats (idcontrat, idad, idsociete, numero, isactive, datedernierecloture)"
        " VALUES (4, 1, 2, 'C4', true, '2023-12-31');"
        " INSERT INTO liencontratbenef (idcontrat, idbeneficiaire, proratan, proratad) VALUES (4, 1, 100, "
        "100);"
        " INSERT INTO benefcontrats (idbeneficiaire, idcontrat, solde, datecloture) VALUES (1, 4, 12.5, "
        "'2023-12-31');"
        " INSERT INTO provisions (idcontrat, datecloture, montant) VALUES (4, '2023-06-30', 1);"));
    run(7, false, QStringLiteral("1900-01-01"), QStringLiteral("2024-03-31"));
    // The opening balance of 12.5 plus the earlier provision of 1 gives 13.5, all of it A's
    // because the share is 100/100. Run 7 covers A's contracts in both companies, which lets the
    // two closings below use the same id.
    EXPECT_EQ(value(QStringLiteral("SELECT solde FROM tmpbenef WHERE idcontrat = 4")),
              QStringLiteral("13.5"));

    // Closes A for company 1, although the work tables also hold the contract with company 2. The
    // checks that follow make sure C4 keeps its balance row, its closing date and its unreleased
    // provision.
    ASSERT_TRUE(close(7, 1));
    // Company 1 abroad: its foreign threshold 100 is above A's 10.00 to pay.
    EXPECT_EQ(value(QStringLiteral(
                  "SELECT solde FROM benefcontrats WHERE idcontrat = 3 AND datecloture = '2024-03-31'")),
              QStringLiteral("10"));
    // The one row is the 2023-12-31 balance inserted above; a second would mean that C4 was closed
    // along with company 1.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM benefcontrats WHERE idcontrat = 4")),
              QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("SELECT datedernierecloture FROM contrats WHERE idcontrat = 4")),
              QStringLiteral("2023-12-31"));
    EXPECT_EQ(value(QStringLiteral(
                  "SELECT coalesce(dateliberation::text, '-') FROM provisions WHERE idcontrat = 4")),
              QStringLiteral("-"));

    // Company 2: 13.50 to pay reaches its foreign threshold 5.
    ASSERT_TRUE(CloseBeneficiaryAccounts(*conn, 7, 1, 2, PaymentChoice::ByThreshold, {1},
                                         [this](const QString &line) { log << line; }));
    // The 0 shows which threshold was applied: 13.50 reaches the foreign one of 5, while the local
    // one of 1000 would have left the balance at 13.5.
    EXPECT_EQ(value(QStringLiteral(
                  "SELECT solde FROM benefcontrats WHERE idcontrat = 4 AND datecloture = '2024-03-31'")),
              QStringLiteral("0"));
    // The amount picks out the provision inserted above, whatever else the closing may have added
    // for this contract.
    EXPECT_EQ(
        value(QStringLiteral("SELECT dateliberation FROM provisions WHERE idcontrat = 4 AND montant = 1")),
        QStringLiteral("2024-03-31"));
}

TEST_F(Closing, OnlyLinesEnteredAfterTheClosedFiguresAreReportedAsLate)
{
    // Without the coalesce, an absence of late lines would come back as NULL; this way it is an
    // empty text that can be compared directly.
    const QString lateRows =
        QStringLiteral("SELECT coalesce(string_agg(msg, '|' ORDER BY idcontrat), '') FROM tmperrors"
                       " WHERE msg LIKE '%antérieures à la période%'");
    run(7, false, QStringLiteral("1900-01-01"), QStringLiteral("2024-03-31"));
    ASSERT_TRUE(close(7, 1));
    ASSERT_TRUE(close(7, 2));
    // Each closing records when its figures were computed.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM contrats c, tmpcalcul t"
                                   " WHERE c.momentdernierecloture IS NOT DISTINCT FROM t.computed")),
              QStringLiteral("3"));

    // The first quarter's lines were entered after 2024-03-31, but before
    // the figures that closed it: nothing to report.
    run(8, false, QStringLiteral("1900-01-01"), QStringLiteral("2024-06-30"));
    // Lateness is judged against the moment the closed figures were computed. Judged against the
    // end of the quarter, the fixture's first-quarter lines would all look late, having been
    // loaded long after 2024-03-31.
    EXPECT_EQ(value(lateRows), QString());

    // A first-quarter line of C3 entered now is in no figures: one row, and
    // the second quarter is computed without it.
    conn->execScript(QStringLiteral("INSERT INTO ventes (idvente, datevente, idtitre, qte, ppd, montant, "
                                  "iddistributeur, idtypedistributeur,"
                                  "                    idpays, isstream, tors)"
                                  " VALUES (40, '2024-02-10', 12, 10, 0, 3811.98, 1, 4, 250, false, 'T')"));
    run(9, false, QStringLiteral("1900-01-01"), QStringLiteral("2024-06-30"));
    // One line of 3811.98 is reported, and the checks below confirm that it stays out of tmpven
    // and leaves the second quarter's figures untouched.
    EXPECT_EQ(
        value(lateRows),
        QStringLiteral("Contrat C3 : 1 ventes (3811.98) antérieures à la période saisies après la dernière "
                       "clôture ne sont pas comptées"));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM tmpven WHERE id = 40")), QStringLiteral("0"));
    test::expectRowsMatch(*conn, test::kLinesQuery, QStringLiteral("q2/expected-lines.csv"));
    test::expectRowsMatch(*conn, test::kContractsQuery, QStringLiteral("q2/expected-contracts.csv"));
    test::expectRowsMatch(*conn, test::kPayeesQuery, QStringLiteral("q2/expected-payees.csv"));

    // A contract closed before closings recorded their moment: every line of
    // the closed period entered after its end is named, lest a late one go
    // unseen.
    conn->exec(QStringLiteral("UPDATE contrats SET momentdernierecloture = NULL WHERE idcontrat = 3"));
    run(10, false, QStringLiteral("1900-01-01"), QStringLiteral("2024-06-30"));
    // The count rises to 2 and the amount to 3891.98, that is 3811.98 for the new line plus 80.00
    // for the fixture's own first-quarter line. Without a recorded moment the two cannot be told
    // apart, so both are named.
    EXPECT_EQ(
        value(lateRows),
        QStringLiteral("Contrat C3 : 2 ventes (3891.98) antérieures à la période saisies après la dernière "
                       "clôture ne sont pas comptées"));
    // Any period taken in full: nothing is late.
    run(11, true, QStringLiteral("2024-04-01"), QStringLiteral("2024-06-30"));
    EXPECT_EQ(value(lateRows), QString());
}

// The moment a closing records has to be that of the run, not of the closing itself. Otherwise a
// line entered between the two would pass for counted and drop out of both quarters without a
// word.
TEST_F(Closing, LineEnteredBetweenTheRunAndItsClosingIsReportedAfterIt)
{
    run(7, false, QStringLiteral("1900-01-01"), QStringLiteral("2024-03-31"));
    // Imported while the statements were being checked: not in the closed figures.
    conn->execScript(QStringLiteral("INSERT INTO ventes (idvente, datevente, idtitre, qte, ppd, montant, "
                                  "iddistributeur, idtypedistributeur,"
                                  "                    idpays, isstream, tors)"
                                  " VALUES (40, '2024-03-30', 12, 1, 0, 12.5, 1, 4, 250, false, 'T')"));
    // Closing still works on the figures of run 7, which do not include the 12.50 entered since.
    ASSERT_TRUE(close(7, 1));
    ASSERT_TRUE(close(7, 2));
    run(8, false, QStringLiteral("1900-01-01"), QStringLiteral("2024-06-30"));
    EXPECT_EQ(
        value(QStringLiteral("SELECT string_agg(msg, '|') FROM tmperrors WHERE msg LIKE '%antérieures%'")),
        QStringLiteral("Contrat C3 : 1 ventes (12.50) antérieures à la période saisies après la dernière "
                       "clôture ne sont pas comptées"));
}

TEST_F(Closing, LineNoChannelRulesAddsNothingToTheProjectQuantities)
{
    // The line goes in before the run, so the run does see it. Its quantity of 1000 makes the
    // mistake plain if it were added to a project.
    conn->execScript(
        QStringLiteral("INSERT INTO ventes (idvente, datevente, idsupport, qte, ppd, montant, iddistributeur,"
                       "                    idtypedistributeur, idpays, isstream, tors)"
                       " VALUES (30, '2024-01-02', 1, 1000, 10.00, 10000.00, 1, 9, 250, false, 'S')"));
    run(7, false, QStringLiteral("1900-01-01"), QStringLiteral("2024-03-31"));
    ASSERT_TRUE(close(7, 1));
    ASSERT_TRUE(close(7, 2));
    // Same expected file as for the fixture without the extra line.
    test::expectRowsMatch(*conn, kVentesprojets, QStringLiteral("q1-closed/expected-ventesprojets.csv"));
}

// A and B share C1 and its child C2: closing one of them alone would move the
// contracts' date past the other's period for good.
TEST_F(Closing, APayeeOfASharedContractIsClosedOnlyWithTheOthers)
{
    // A third payee linked without a share has no period to lose.
    conn->execScript(QStringLiteral("INSERT INTO beneficiaires (idbeneficiaire, nom) VALUES (3, 'Sans part');"
                                  " INSERT INTO liencontratbenef (idcontrat, idbeneficiaire, proratan, "
                                  "proratad) VALUES (1, 3, 0, 100);"));
    run(7, false, QStringLiteral("1900-01-01"), QStringLiteral("2024-03-31"));
    const QString before = snapshot();
    // The placeholder takes the name of the payee left out. The refusal gives one line for each
    // shared contract, in contract order.
    const QString refusedC1 = QStringLiteral(
        "Clôture refusée : le contrat C1 est aussi celui de %1, qui n'est pas clôturé avec lui.");
    const QString refusedC2 = QStringLiteral(
        "Clôture refusée : le contrat C2 est aussi celui de %1, qui n'est pas clôturé avec lui.");

    // Each case gives the payee to close, the payees said to be closed with it, and the whole log
    // expected. In the second case the list is empty, yet B alone is named: the payee being closed
    // need not list itself. In the third, payee 3 does not stand in for A.
    const struct {
        int payee;
        QList<int> closed;
        QStringList lines;
    } refused[] = {
        {1, {1}, {refusedC1.arg(QStringLiteral("B")), refusedC2.arg(QStringLiteral("B"))}},
        {1, {}, {refusedC1.arg(QStringLiteral("B")), refusedC2.arg(QStringLiteral("B"))}},
        {2, {2, 3}, {refusedC1.arg(QStringLiteral("A")), refusedC2.arg(QStringLiteral("A"))}},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.payee);
        // The log is compared whole below, so lines from the previous case have to go first.
        log.clear();
        closedTogether = c.closed;
        EXPECT_FALSE(close(7, c.payee));
        EXPECT_EQ(log, c.lines);
        EXPECT_EQ(snapshot(), before);
    }

    // Every payee of the contracts in the same closing: as ever.
    closedTogether = {1, 2};
    ASSERT_TRUE(close(7, 1)) << log.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(close(7, 2)) << log.join(QLatin1Char('\n')).toStdString();
    test::expectRowsMatch(*conn, kBenefcontrats, QStringLiteral("q1-closed/expected-benefcontrats.csv"));
    EXPECT_EQ(
        value(QStringLiteral("SELECT string_agg(DISTINCT datedernierecloture::text, ',') FROM contrats")),
        QStringLiteral("2024-03-31"));
}

// Two workstations close A at once: the second waits for the first, then
// replaces its rows. One balance per contract, and the next quarter opens on
// one closing's balances, not on twice them.
TEST_F(Closing, TwoClosingsOfOnePayeeAtOnceWriteItsBalancesOnce)
{
    run(7, false, QStringLiteral("1900-01-01"), QStringLiteral("2024-03-31"));
    // A third session holds the contracts, so that both closings are under
    // way before either can finish.
    auto holder = otherSession();
    holder->exec(QStringLiteral("BEGIN"));
    // Locks every contract row until this session's transaction ends, which holds both closings at
    // the same point.
    holder->exec(QStringLiteral("SELECT idcontrat FROM contrats FOR UPDATE"));

    // One connection per thread, as each closing runs its own transaction. The results and logs
    // have one slot per thread too, so the threads share nothing they write to.
    std::unique_ptr<db::Connection> sessions[2] = {otherSession(), otherSession()};
    bool closed[2] = {false, false};
    QStringList logs[2];
    std::vector<std::thread> workstations;
    for (int i = 0; i < 2; ++i)
        workstations.emplace_back([&, i] {
            // closedTogether is read by both threads at once; it must not be changed before they
            // are joined.
            closed[i] =
                CloseBeneficiaryAccounts(*sessions[i], 7, 1, 1, PaymentChoice::ByThreshold, closedTogether,
                                         [&logs, i](const QString &line) { logs[i] << line; });
        });
    const QString waiting =
        QStringLiteral("SELECT count(*) FROM pg_stat_activity"
                       " WHERE wait_event_type = 'Lock' AND datname = current_database()");
    QElapsedTimer clock;
    clock.start();
    // Polls every 20 ms, for at most 20 seconds, until both closings are seen waiting for a lock.
    // Releasing the contracts earlier could let one closing finish before the other began, and the
    // test would prove nothing.
    while (value(waiting) != QStringLiteral("2") && clock.elapsed() < 20000)
        QThread::msleep(20);
    // An EXPECT rather than an ASSERT: returning from here would destroy threads that have not
    // been joined, which ends the whole program.
    EXPECT_EQ(value(waiting), QStringLiteral("2")) << "both closings wait";
    // Frees the contracts, so that one closing can go ahead and the other can follow once it is
    // done.
    holder->exec(QStringLiteral("ROLLBACK"));
    for (std::thread &t : workstations)
        t.join();
    EXPECT_TRUE(closed[0]) << logs[0].join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(closed[1]) << logs[1].join(QLatin1Char('\n')).toStdString();

    // B is closed on the fixture's own connection, once both threads are over, so that the tables
    // hold the complete quarter the CSV files describe.
    ASSERT_TRUE(close(7, 2)) << log.join(QLatin1Char('\n')).toStdString();
    test::expectRowsMatch(*conn, kBenefcontrats, QStringLiteral("q1-closed/expected-benefcontrats.csv"));
    test::expectRowsMatch(*conn, kProvisions, QStringLiteral("q1-closed/expected-provisions.csv"));
    test::expectRowsMatch(*conn, kVentesprojets, QStringLiteral("q1-closed/expected-ventesprojets.csv"));
    run(9, false, QStringLiteral("1900-01-01"), QStringLiteral("2024-06-30"));
    // Doubled balances for A would show here, as the second quarter opens on what the first
    // closing left.
    test::expectRowsMatch(*conn, test::kPayeesQuery, QStringLiteral("q2/expected-payees.csv"));

    // Whatever still raced past the lock: a second balance of one payee,
    // contract and closing date is refused.
    EXPECT_THROW(
        conn->exec(QStringLiteral("INSERT INTO benefcontrats (idbeneficiaire, idcontrat, solde, datecloture)"
                                  " SELECT idbeneficiaire, idcontrat, solde, datecloture FROM benefcontrats"
                                  " WHERE datecloture = '2024-03-31' LIMIT 1")),
        db::DbError);
}

// A contract deleted between the run and its closing gets no balance.
TEST_F(Closing, AContractDeletedSinceTheRunStopsTheClosing)
{
    run(7, false, QStringLiteral("1900-01-01"), QStringLiteral("2024-03-31"));
    // The work tables still hold C3 from run 7, so the closing has to compare them with the
    // contracts that exist now.
    conn->execScript(QStringLiteral("DELETE FROM liencontratbenef WHERE idcontrat = 3;"
                                    " DELETE FROM contrats WHERE idcontrat = 3"));
    EXPECT_FALSE(close(7, 1));
    EXPECT_EQ(log.last(), QStringLiteral("Clôture avortée : contrat(s) supprimé(s) depuis le calcul : 3"));
    // C1 and C2 still exist but get no balance either: the closing is abandoned as a whole.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM benefcontrats WHERE datecloture = '2024-03-31'")),
              QStringLiteral("0"));
}
