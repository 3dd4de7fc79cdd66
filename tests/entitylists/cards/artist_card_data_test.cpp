/*
 * Opens the artist card's dataset on a stored artist and on none, then inserts an artist through
 * it and reads the row back with plain SQL.
 */
#include "appcore/data/Dataset.h"
#include "entitylists/ArtistCardData.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <gtest/gtest.h>

using namespace zelmo;
using entitylists::ArtistCardData;

// A new artist is written awake with its key from the artists' sequence; an
// existing one is read by its key.
TEST(ArtistCardData, ANewArtistIsWrittenAwake)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection scratch;
    db::Connection &c = scratch.connection;
    // The sequence is moved past the key written by hand, so the next one it gives is 11 and
    // cannot collide with 1.
    c.execScript(QStringLiteral("INSERT INTO artists (idad, nom, ensommeil) VALUES (1, 'Dubois', true);"
                          "SELECT setval('ad_id_seq', 10)"));
    ArtistCardData data(c);
    data.open(1);
    ASSERT_EQ(data.qAd->rowCount(), 1);
    EXPECT_TRUE(data.qAd->fieldValue(QStringLiteral("ensommeil")).toBool());

    ArtistCardData fresh(c);
    // No artist has the key -1, so the dataset opens empty and ready for an insert.
    fresh.open(-1);
    EXPECT_EQ(fresh.qAd->rowCount(), 0);
    fresh.qAd->insert();
    fresh.qAd->setFieldValue(QStringLiteral("nom"), Variant(QStringLiteral("Les Gratteurs")));
    fresh.qAd->post();
    EXPECT_GT(fresh.qAd->currentKey(), 0);
    // The function concat_ws leaves out nulls and writes false as f. The ending :f therefore
    // proves that ensommeil was stored as false, since a null would give the name alone.
    EXPECT_EQ(
        c.selectValue(QStringLiteral("SELECT concat_ws(':', nom, ensommeil) FROM artists WHERE idad=:k"),
                      {{QStringLiteral("k"), Variant(fresh.qAd->currentKey())}})
            .toString(),
        QStringLiteral("Les Gratteurs:f"));
}
