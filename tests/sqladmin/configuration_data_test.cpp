/*
 * Checks the rules ConfigurationData puts around its datasets: range checks on post, default
 * values on insert, refused deletes, and the signals configStored and lookupChanged that tell
 * others of a write. Each test fetches a dataset by name, edits it as a page would, then compares
 * the signal counts with what SQL reads back from the scratch schema.
 */
#include "appcore/data/Dataset.h"
#include "sqladmin/ConfigurationData.h"
#include "sqladmin/ReferenceDeletes.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace zelmo;
using sqladmin::ConfigurationData;

namespace
{

class ConfigurationDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZELMO_REQUIRE_PG();
        scratch = std::make_unique<test::SchemaConnection>();
    }
    // Valid once SetUp has made scratch; the reference lives as long as the fixture.
    db::Connection &c() { return scratch->connection; }

    std::unique_ptr<test::SchemaConnection> scratch;
};

} // namespace

// The settings' contribution bases lie between 1 and 100 (empty allowed);
// a refused row is not written and stays pending.
TEST_F(ConfigurationDataTest, ContributionBasesLieBetween1And100)
{
    // The cases edit an existing settings row, so one is added if the schema came without any.
    if (c().selectValue(QStringLiteral("SELECT count(*) FROM config")).toInt() == 0)
        c().exec(QStringLiteral("INSERT INTO config DEFAULT VALUES"));
    ConfigurationData data(c(), QStringLiteral("zelmo"));
    QSignalSpy stored(&data, &ConfigurationData::configStored);
    Dataset *config = data.dataset(QStringLiteral("qConfig"));
    config->open();
    struct Case {
        const char *field;
        Variant value;
        bool accepted;
    };
    // Both ends are tried from inside and outside: 1 and 100 pass, 0.5 and 100.5 do not.
    // decasscsgi comes first with a refused value and last with null, so its final state also
    // shows that 0.5 left no trace.
    const Case cases[] = {
        {"decasscsgi", Variant(0.5), false},
        {"decasscsgni", Variant(100.5), false},
        {"decassrds", Variant(-3), false},
        {"decassprelsoc", Variant(1), true},
        {"decasscapssolidarite", Variant(100), true},
        {"decasscapsrsa", Variant(98.25), true},
        {"decasscsgi", Variant::null(), true},
    };
    int writes = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.field);
        config->edit();
        config->setFieldValue(QString::fromLatin1(k.field), k.value);
        if (k.accepted) {
            EXPECT_NO_THROW(config->post());
            ++writes;
        } else {
            // Caught by hand rather than with EXPECT_THROW, because the text shown to the user is
            // checked too.
            try {
                config->post();
                ADD_FAILURE() << "written";
            } catch (const std::runtime_error &e) {
                EXPECT_STREQ(e.what(), "L'assiette doit être comprise entre 1 et 100");
            }
            EXPECT_TRUE(config->isEditing());
            // Drops the refused value; otherwise it would still be pending when the next case
            // posts the same row.
            config->cancel();
        }
    }
    // Four accepted cases give four signals; the three refused ones must add none.
    EXPECT_EQ(stored.count(), writes);
    // concat_ws leaves nulls out, so the empty base is turned into "-" to keep its place in the
    // result.
    EXPECT_EQ(c().selectValue(QStringLiteral("SELECT concat_ws('|', decassprelsoc, decasscapssolidarite, "
                                             "decasscapsrsa, coalesce(decasscsgi::text, '-')) FROM config "
                                             "ORDER BY idconfig LIMIT 1"))
                  .toString(),
              QStringLiteral("1|100|98.25|-"));
}

// A new distributor takes "*" and 100 %; writes and deletes of listed
// tables are announced by their list's name; a distributor in use is not
// deleted.
TEST_F(ConfigurationDataTest, DistributorDefaultsAnnouncesAndGuardedDeletes)
{
    // The sale on distributor 901 is what blocks its deletion further down.
    c().execScript(QStringLiteral(
        "INSERT INTO distributeurs (iddistributeur, nom) VALUES (901, 'Utilisé');"
        "INSERT INTO ventes (iddistributeur, qte, montant, datevente) VALUES (901, 1, 1, '2024-03-31');"));
    ConfigurationData data(c(), QStringLiteral("zelmo"));
    QSignalSpy changed(&data, &ConfigurationData::lookupChanged);
    Dataset *d = data.dataset(QStringLiteral("qDistributeurs"));
    d->open();
    d->insert();
    // The defaults are there right after insert(), before anything is posted.
    EXPECT_EQ(d->fieldValue(QStringLiteral("modeleprovenance")).toString(), QStringLiteral("*"));
    EXPECT_EQ(d->fieldValue(QStringLiteral("tauxagarder")).toDouble(), 100.0);
    d->setFieldValue(QStringLiteral("nom"), Variant(QStringLiteral("Nouveau")));
    d->post();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("qDistributeurs"));

    d->setCurrentRow(d->rowOfKey(901));
    EXPECT_THROW(d->remove(), sqladmin::DeleteRefused);
    EXPECT_EQ(c().selectValue(QStringLiteral("SELECT count(*) FROM distributeurs WHERE iddistributeur=901"))
                  .toInt(),
              1);
    // Still one: a refused delete announces nothing.
    EXPECT_EQ(changed.count(), 1);

    Dataset *countries = data.dataset(QStringLiteral("qCountries"));
    countries->open();
    countries->setCurrentRow(0);
    countries->edit();
    countries->setFieldValue(QStringLiteral("highlightweight"), Variant(5));
    countries->post();
    ASSERT_EQ(changed.count(), 2);
    // The edited dataset is qCountries, but the announcement carries the name of the list that
    // others read, qPays.
    EXPECT_EQ(changed.at(1).at(0).toString(), QStringLiteral("qPays"));

    // The lists the pages offer are found by name too, the edited ones in order.
    EXPECT_NE(data.dataset(QStringLiteral("qUsers")), nullptr);
    EXPECT_NE(data.dataset(QStringLiteral("qPaysLookup")), nullptr);
    // An unknown name gives a null pointer, not an exception, so callers have to check it.
    EXPECT_EQ(data.dataset(QStringLiteral("qNothing")), nullptr);
    ASSERT_FALSE(data.edited().isEmpty());
    EXPECT_EQ(data.edited().first().name, QStringLiteral("qConfig"));
}
