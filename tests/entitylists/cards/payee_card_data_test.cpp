/*
 * Checks a payee card's data object: copying the contract behind one of the payee's links, doing
 * nothing when there is no contract to copy, and limiting the length of a link's sort text. Each
 * test seeds a new connection with the same payees and contracts, opens the card on one payee,
 * then opens the link dataset. The current row of that dataset decides which contract is copied.
 * The recorded messages let a test show that an action ran without telling the user anything.
 */
#include "appcore/data/Dataset.h"
#include "appcore/data/ResultRowSource.h"
#include "entitylists/PayeeCardData.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zelmo;
using entitylists::PayeeCardData;

namespace
{

// Payee 1 shares contract 1 (with a tier and a channel) with payee 2;
// contract 2 is not his.
const char *kPayees = R"(
INSERT INTO beneficiaires (idbeneficiaire, nom) VALUES (1, 'Dubois'), (2, 'Gratteurs SARL');
INSERT INTO contrats (idcontrat, numero, lettrage) VALUES (1, 'C-1', 'A'), (2, 'C-2', 'B');
INSERT INTO liencontratbenef (idcontrat, idbeneficiaire, proratan, proratad) VALUES (1, 1, 1, 2), (1, 2, 1, 2);
INSERT INTO paliers (idpalier, idcontrat, isdefault, name) VALUES (1, 1, true, 'Default');
INSERT INTO canauxvente (idcanalvente, idcontrat, idpalier, libelle) VALUES (1, 1, 1, 'France');
SELECT setval('beneficiaires_id_seq', 10), setval('paliers_idpalier_seq', 10),
       setval('canauxvente_id_seq', 10), setval(pg_get_serial_sequence('contrats', 'idcontrat'), 10);
)";

// Takes the connection as an argument because these tests have no fixture. It returns the first
// column of each row as text.
QStringList column(db::Connection &c, const char *sql)
{
    const db::ResultSet r = c.exec(QString::fromUtf8(sql));
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.value(i, 0).toString();
    return out;
}

} // namespace

// The focused link's contract is copied with its payee links, tier and
// channel; the contract list and the payee's links follow the copy.
TEST(PayeeCardData, CopiesTheFocusedLinksContract)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::SchemaConnection scratch;
    db::Connection &c = scratch.connection;
    c.execScript(QString::fromUtf8(kPayees));
    PayeeCardData data(c);
    data.open(1);
    data.readContractList();
    data.qLienContratBenef->open();
    ASSERT_EQ(data.qLienContratBenef->rowCount(), 1);
    // The contract list is not limited to the payee: contract 2 is in it although payee 1 has no
    // link to it.
    EXPECT_EQ(data.qContrats->rowCount(), 2);
    data.qLienContratBenef->setCurrentRow(0);

    const std::optional<int> copy = data.cloneFocusedContract();
    // When no copy is made, the failure text carries the recorded messages, which may hold the
    // reason.
    ASSERT_TRUE(copy.has_value()) << ui.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ui.messages.isEmpty());
    // The copy's number is the original plus "-DUP". Payee 2's link is copied as well, though the
    // card is open on payee 1. C-2 has no link, so the join leaves it out.
    EXPECT_EQ(column(c, "SELECT c.numero || ':' || l.idbeneficiaire FROM liencontratbenef l "
                        "JOIN contrats c USING (idcontrat) ORDER BY c.numero, l.idbeneficiaire"),
              (QStringList{"C-1:1", "C-1:2", "C-1-DUP:1", "C-1-DUP:2"}));
    // The copy's channel points to the copy's own tier.
    EXPECT_EQ(
        column(c,
               "SELECT (p.idcontrat = k.idcontrat)::text FROM canauxvente k JOIN paliers p USING (idpalier) "
               "WHERE k.idcontrat <> 1"),
        QStringList{"true"});
    // Neither dataset is reopened by the test, so the copy itself must refresh both: links go from
    // 1 to 2, contracts from 2 to 3.
    EXPECT_EQ(data.qLienContratBenef->rowCount(), 2);
    EXPECT_EQ(data.qContrats->rowCount(), 3);
}

// No focused link, or a link without its contract yet: nothing is copied.
TEST(PayeeCardData, NothingToCopyWithoutAContract)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::SchemaConnection scratch;
    db::Connection &c = scratch.connection;
    c.execScript(QString::fromUtf8(kPayees));
    PayeeCardData data(c);
    data.open(2);
    data.qLienContratBenef->open();
    // Payee 2 does have a link to contract 1, but insert() focuses a new link with no contract.
    // Falling back to the other link would show as a third contract in the count below.
    data.qLienContratBenef->insert();
    EXPECT_FALSE(data.cloneFocusedContract().has_value());
    data.qLienContratBenef->cancel();
    EXPECT_EQ(column(c, "SELECT count(*) FROM contrats"), QStringList{"2"});
    // Having nothing to copy is not reported as an error.
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('|')).toStdString();
}

// The "Tri" column of a link holds two characters at most.
TEST(PayeeCardData, ALinksSortOrderHoldsTwoCharacters)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection scratch;
    db::Connection &c = scratch.connection;
    c.execScript(QString::fromUtf8(kPayees));
    PayeeCardData data(c);
    data.open(1);
    data.qLienContratBenef->open();
    data.qLienContratBenef->edit();
    data.qLienContratBenef->setFieldValue(QStringLiteral("sortorder"), Variant(QStringLiteral("abc")));
    // The refused post leaves the link in edit, so the next value is set without calling edit()
    // again.
    EXPECT_THROW(data.qLienContratBenef->post(), std::runtime_error);
    data.qLienContratBenef->setFieldValue(QStringLiteral("sortorder"), Variant(QStringLiteral("ab")));
    data.qLienContratBenef->post();
    // Payee 1 has a single link, so one row is expected.
    EXPECT_EQ(column(c, "SELECT sortorder FROM liencontratbenef WHERE idbeneficiaire = 1"),
              QStringList{"ab"});
}
