/*
 * Exercises a contract card's data object against a PostgreSQL schema, checking what a save stores
 * and what a refused save leaves behind. The fixture gives each test its own connection seeded
 * with one contract. The tests then act in the order a window would: open a key, put a dataset
 * into insert or edit, set fields, call postEdits. Results are read back with plain SQL on the
 * same connection, so they show the stored rows and not the card's buffers. Contract, tiers and
 * channels are separate datasets of one object, saved by the same postEdits.
 */
#include "appcore/data/Dataset.h"
#include "entitylists/ContractCardData.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zelmo;
using entitylists::ContractCardData;

namespace
{

// The contract card's rules on its data alone, with no window: contract 1
// has its default tier and a channel.
class ContractCardDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stands ahead of the first connection, since all that follows needs a PostgreSQL server.
        ZELMO_REQUIRE_PG();
        scratch = std::make_unique<test::SchemaConnection>();
        // Inserting explicit keys does not advance a sequence. The setval calls move the sequences
        // to 100, so the keys generated by the tests start above that and cannot collide with the
        // seeded 1.
        c().execScript(QStringLiteral(
            "INSERT INTO artists (idad, nom) VALUES (1, 'Dubois'), (2, 'Les Gratteurs');"
            "INSERT INTO contrats (idcontrat, idad, numero) VALUES (1, 1, 'C-1');"
            "INSERT INTO paliers (idpalier, idcontrat, isdefault, name) VALUES (1, 1, true, 'Default');"
            "INSERT INTO canauxvente (idcanalvente, idcontrat, idpays, idbaseprix, coeff, libelle)"
            " VALUES (1, 1, 250, 0, 12.5, 'France');"
            "SELECT setval('canauxvente_id_seq', 100), setval('paliers_idpalier_seq', 100),"
            " setval('contrats_id_seq', 100);"));
    }

    db::Connection &c() { return scratch->connection; }
    // Gives the first column of each row as text, in query order. No rows gives an empty list, so
    // comparing with a one-element list also proves that exactly one row matched.
    QStringList column(const char *sql)
    {
        const db::ResultSet r = c().exec(QString::fromUtf8(sql));
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.value(i, 0).toString();
        return out;
    }

    // Filled in SetUp, after the server check. Card objects are locals of a test body, so they are
    // gone before the fixture releases the connection they use.
    std::unique_ptr<test::SchemaConnection> scratch;
};

} // namespace

// A new contract gets the contract defaults and is written with exactly one
// "Default" tier; a later save writes none again.
TEST_F(ContractCardDataTest, ANewContractIsWrittenWithItsDefaultTier)
{
    ContractCardData data(c());
    // Key -1 stands for no contract yet. Opening on it is not a creation: that begins with
    // insert() on qContrats and ends once the save succeeds.
    data.open(-1);
    EXPECT_FALSE(data.isCreation());
    EXPECT_EQ(data.contractKey(), -1);
    data.qContrats->insert();
    EXPECT_TRUE(data.isCreation());
    data.qContrats->setFieldValue(QStringLiteral("idad"), Variant(2));
    data.qContrats->setFieldValue(QStringLiteral("numero"), Variant(QStringLiteral("C-NEW")));
    data.postEdits();
    EXPECT_FALSE(data.isCreation());
    EXPECT_GT(data.contractKey(), 0);
    // concat_ws skips NULLs, so a default that was not written shortens the text: without
    // equivstream it would read "100,t,6,0,0,2". It prints a boolean as "t".
    EXPECT_EQ(
        column("SELECT concat_ws(',', baseredevance, isactive, equivstream, nbmoisreintegrationreserves, "
               "tauxcotisationsdrmfr, tauxcotisationsdrmetr, idad) FROM contrats WHERE numero='C-NEW'"),
        QStringList({"100,t,0,6,0,0,2"}));
    // Joining with || casts the boolean to text, hence "true" here and not "t".
    EXPECT_EQ(column("SELECT p.name || ':' || p.isdefault FROM paliers p JOIN contrats c USING (idcontrat) "
                     "WHERE c.numero='C-NEW'"),
              QStringList({"Default:true"}));
    // The tier list follows the new contract.
    ASSERT_EQ(data.qPaliers->rowCount(), 1);
    EXPECT_EQ(data.qPaliers->value(0, QStringLiteral("name")).toString(), QStringLiteral("Default"));
    // mayDeleteFocusedTier judges the current row, so the row has to be set before asking.
    data.qPaliers->setCurrentRow(0);
    EXPECT_FALSE(data.mayDeleteFocusedTier()) << "the default tier stays";
    data.qPaliers->insert();
    data.qPaliers->setFieldValue(QStringLiteral("name"), Variant(QStringLiteral("Export")));
    data.postEdits();
    ASSERT_EQ(data.qPaliers->rowCount(), 2);
    data.qPaliers->setCurrentRow(1);
    EXPECT_TRUE(data.mayDeleteFocusedTier());

    // The contract now exists, so this save is an update. Sorting by idpalier gives the order of
    // creation, and a second default tier would show up as a third entry.
    data.qContrats->edit();
    data.qContrats->setFieldValue(QStringLiteral("territoire"), Variant(QStringLiteral("Monde")));
    data.postEdits();
    EXPECT_EQ(column("SELECT p.name || ':' || p.isdefault FROM paliers p JOIN contrats c USING (idcontrat) "
                     "WHERE c.numero='C-NEW' ORDER BY p.idpalier"),
              QStringList({"Default:true", "Export:false"}));
}

// An existing contract opened on the card is no creation: its save adds no tier.
TEST_F(ContractCardDataTest, AnExistingContractWritesNoTier)
{
    ContractCardData data(c());
    data.open(1);
    EXPECT_EQ(data.contractKey(), 1);
    data.qContrats->edit();
    data.qContrats->setFieldValue(QStringLiteral("territoire"), Variant(QStringLiteral("Europe")));
    data.postEdits();
    EXPECT_FALSE(data.isCreation());
    // The one tier counted is the seeded one.
    EXPECT_EQ(column("SELECT count(*) FROM paliers WHERE idcontrat = 1"), QStringList({"1"}));
    EXPECT_EQ(column("SELECT territoire FROM contrats WHERE idcontrat = 1"), QStringList({"Europe"}));
}

// The contract and its default tier stand or fall together; cancelling
// leaves nothing pending.
TEST_F(ContractCardDataTest, AFailingDefaultTierLeavesNoContract)
{
    // The trigger is created after SetUp has stored its tier, so only later inserts into paliers
    // fail, here the default tier of the new contract.
    c().execScript(QStringLiteral("CREATE FUNCTION refuse_tier() RETURNS trigger LANGUAGE plpgsql AS $$ "
                            "BEGIN RAISE EXCEPTION 'palier refusé'; END $$;"
                            "CREATE TRIGGER refuse_tier BEFORE INSERT ON paliers FOR EACH ROW "
                            "EXECUTE FUNCTION refuse_tier();"));
    ContractCardData data(c());
    data.open(-1);
    data.qContrats->insert();
    data.qContrats->setFieldValue(QStringLiteral("numero"), Variant(QStringLiteral("C-NEW")));
    EXPECT_ANY_THROW(data.postEdits());
    // This query also needs the failed transaction to be closed, as PostgreSQL refuses further
    // statements in an aborted one.
    EXPECT_EQ(column("SELECT count(*) FROM contrats WHERE numero='C-NEW'"), QStringList({"0"}));
    // A refused save keeps the entry in insert state, so the user can correct it or cancel; the
    // card still counts as creating.
    EXPECT_EQ(data.qContrats->state(), DatasetState::Insert);
    EXPECT_TRUE(data.isCreation());
    data.cancelEdits();
    EXPECT_FALSE(data.qContrats->isEditing());
}

// A new channel belongs to the contract, manages releases, titles and
// streams, pays on 100 % and takes part in the tiers; it is stored so.
TEST_F(ContractCardDataTest, ANewChannelGetsItsDefaults)
{
    ContractCardData data(c());
    data.open(1);
    data.fCAN->open();
    ASSERT_EQ(data.fCAN->rowCount(), 1);
    data.fCAN->insert();
    // The defaults are checked in the row's buffer right after insert(), before any save, which is
    // what a user would see on the new line.
    EXPECT_EQ(data.fCAN->fieldValue(QStringLiteral("idcontrat")).toInt(), 1);
    EXPECT_DOUBLE_EQ(data.fCAN->fieldValue(QStringLiteral("baseredevance")).toDouble(), 100.0);
    EXPECT_EQ(data.fCAN->fieldValue(QStringLiteral("signedesquantites")).toInt(), 0);
    for (const char *flag :
         {"gerersupports", "gerertitres", "gererstream", "beneficierpaliers", "franchirpaliers"})
        EXPECT_TRUE(data.fCAN->fieldValue(QLatin1String(flag)).toBool()) << flag;
    data.fCAN->setFieldValue(QStringLiteral("libelle"), Variant(QStringLiteral("Monde")));
    data.postEdits();
    // The same values read from the table show that the defaults are written too, not only
    // displayed.
    EXPECT_EQ(column("SELECT concat_ws(',', idcontrat, baseredevance, signedesquantites, gerersupports, "
                     "gerertitres, gererstream, beneficierpaliers, franchirpaliers) FROM canauxvente "
                     "WHERE libelle = 'Monde'"),
              QStringList({"1,100,0,t,t,t,t,t"}));

    // A channel's base is required: an emptied one is refused, nothing written.
    data.fCAN->insert();
    // insert() has already set this field to 100, so the empty Variant clears a filled default.
    data.fCAN->setFieldValue(QStringLiteral("baseredevance"), Variant());
    data.fCAN->setFieldValue(QStringLiteral("libelle"), Variant(QStringLiteral("Sans base")));
    EXPECT_ANY_THROW(data.postEdits());
    EXPECT_EQ(column("SELECT count(*) FROM canauxvente WHERE libelle = 'Sans base'"), QStringList({"0"}));
    // The refused line is still pending in fCAN and is dropped here.
    data.cancelEdits();
}
