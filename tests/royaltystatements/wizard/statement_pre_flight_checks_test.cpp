// The statement checks of the shipped "PreFlightChecks.xml", on "Label Un".
#include "appcore/rules/RuleChecker.h"
#include "tests/royaltystatements/StatementFixture.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace zelmo;

namespace
{

// Each call to results() loads the rules and runs them again on the current data, so a test can
// compare counts before and after changing rows. Counts are keyed by check name.
class StatementPreFlightChecks : public test::LabelUnTest
{
protected:
    QHash<QString, qint64> results()
    {
        test::RecordingInteraction interaction;
        RuleChecker checker;
        checker.setup(*conn, test::resourcePath(QStringLiteral("PreFlightChecks.xml")), QString(), -1,
                      nullptr);
        // A failed run is recorded but does not stop the method, which still returns whatever rows
        // the checker holds.
        EXPECT_TRUE(checker.runTests());
        QHash<QString, qint64> r;
        for (const RuleTestRow &row : checker.tests())
            r[row.test.name] = row.result;
        return r;
    }
};

// These names must equal those in the XML to the letter, and their order is the order of
// expected[] below.
const char *const kChecks[] = {
    "Parts des bénéficiaires incomplètes", "Contrats enfants sans le bénéficiaire du maître",
    "Bénéficiaires d'un contrat clôturés à des dates différentes", "Mouvements sans date d'état",
    "Contrats à paliers sur des projets sans paliers"};

} // namespace

TEST_F(StatementPreFlightChecks, TheFixtureIsCleanAndEachFaultIsCounted)
{
    const QHash<QString, qint64> clean = results();
    // The default of -1 makes a renamed or missing check fail here; a default of 0 would pass as a
    // clean result.
    for (const char *check : kChecks)
        EXPECT_EQ(clean.value(QString::fromUtf8(check), -1), 0) << check;

    // The DELETE feeds two checks at once: C1 drops to 50 %, which joins C3 in the first count,
    // and B remains on C2 without being on its master, which is the second.
    conn->execScript(QStringLiteral(
        "UPDATE liencontratbenef SET proratan = 40 WHERE idcontrat = 3;"           // 40 % on C3
        "DELETE FROM liencontratbenef WHERE idcontrat = 1 AND idbeneficiaire = 2;" // C1 loses B, C2 keeps B
        "INSERT INTO benefcontrats (idbeneficiaire, idcontrat, solde, datecloture) VALUES (1, 2, 0, "
        "'2023-12-31');"
        "INSERT INTO mvtsfin (idbeneficiaire, idcontrat, montant, dateope) VALUES (1, 1, 10, '2024-01-05');"
        "UPDATE projets SET gererpaliers = false WHERE idprojet = 1;"));
    const QHash<QString, qint64> faults = results();
    const qint64 expected[] = {2, 1, 1, 1, 1}; // C1 (50 %) and C3; B on C2; C2's payees; one line; C1 on P1
    // The bound has to follow both arrays when a check is added.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(faults.value(QString::fromUtf8(kChecks[i]), -1), expected[i]) << kChecks[i];
}
