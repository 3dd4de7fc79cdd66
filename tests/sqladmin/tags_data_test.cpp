/*
 * Checks, in a scratch schema, when TagsData accepts links for the current tag and that repeated
 * links are not stored, by comparing its datasets with direct counts in the tables.
 */
#include "appcore/data/Dataset.h"
#include "sqladmin/ReferenceDeletes.h"
#include "sqladmin/TagsData.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <gtest/gtest.h>

using namespace zelmo;
using sqladmin::TagsData;

// Rows link to a stored tag only, each title or release once; a tag in use
// is not deleted.
TEST(TagsData, LinksGoToAStoredTagOnce)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection scratch;
    db::Connection &c = scratch.connection;
    c.execScript(QStringLiteral("INSERT INTO titres (idtitre, nom) VALUES (1, 'T1'), (2, 'T2');"
                          "INSERT INTO supports (idsupport, nom) VALUES (1, 'Album');"));
    TagsData data(c);
    data.tags()->open();
    data.links()->open();
    EXPECT_EQ(data.linkRefusal(), QStringLiteral("Vous devriez d'abord créer un tag..."));
    // The new row exists only in the dataset until post(), so linking is still refused, with a
    // different text.
    data.tags()->insert();
    data.tags()->setFieldValue(QStringLiteral("name"), Variant(QStringLiteral("Été")));
    EXPECT_EQ(data.linkRefusal(), QStringLiteral("Vous devez d'abord enregistrer le tag"));
    data.tags()->post();
    EXPECT_TRUE(data.linkRefusal().isEmpty());

    // Title 1 is given twice but linked once: titles 1 and 2 plus release 1 make 3 links.
    EXPECT_GT(data.link({Variant(1), Variant(2), Variant(1)}, {Variant(1)}), 0);
    EXPECT_EQ(data.links()->rowCount(), 3);
    // Title 2 is linked already, so the count stays at 3.
    data.link({Variant(2)}, {});
    EXPECT_EQ(c.selectValue(QStringLiteral("SELECT count(*) FROM taglinks")).toInt(), 3);
    // The three links still use the tag, so the removal throws and the row stays.
    EXPECT_THROW(data.tags()->remove(), sqladmin::DeleteRefused);
    EXPECT_EQ(c.selectValue(QStringLiteral("SELECT count(*) FROM tags")).toInt(), 1);
}
