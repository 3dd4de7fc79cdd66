/*
 * Checks that a title's ISRC row in the codes table follows the title through a chain of saves on
 * one card object: an unrelated change, two new codes and a cleared one. A second card object on
 * the same connection then creates a title. After each stage the stored codes are read back with
 * SQL.
 */
#include "appcore/data/Dataset.h"
#include "entitylists/TitleCardData.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <gtest/gtest.h>

using namespace zelmo;
using entitylists::TitleCardData;

// The ISRC code row follows the title's "isrc" in the title's own save,
// over two saves in a row, with no window.
TEST(TitleCardData, TheIsrcCodeRowFollowsTheTitle)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection scratch;
    db::Connection &c = scratch.connection;
    // The title's isrc and its code row agree at the start. The UPC row is there to show that
    // other code types are left alone.
    c.execScript(QStringLiteral("INSERT INTO titres (idtitre, nom, isrc) VALUES (1, 'Premier', 'FRZ011200001');"
                          "INSERT INTO codes (codetype, code, idtitre) VALUES ('ISRC', 'FRZ011200001', 1),"
                          " ('UPC', '3760000000001', 1);"
                          "SELECT setval('titres_idtitre_seq', 10);"));
    auto codes = [&](qint64 key) {
        const db::ResultSet r =
            c.exec(QStringLiteral("SELECT codetype||':'||code FROM codes WHERE idtitre=:k ORDER BY 1"),
                   {{QStringLiteral("k"), Variant(key)}});
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.value(i, 0).toString();
        return out;
    };
    TitleCardData data(c);
    data.open(1);
    EXPECT_EQ(data.titleKey(), 1);
    data.qTitres->edit();
    data.qTitres->setFieldValue(QStringLiteral("nom"), Variant(QStringLiteral("Premier bis")));
    data.postEdits();
    // Only the name changed, so the code row must be neither lost nor doubled.
    EXPECT_EQ(codes(1), (QStringList{"ISRC:FRZ011200001", "UPC:3760000000001"}));
    data.qTitres->edit();
    data.qTitres->setFieldValue(QStringLiteral("isrc"), Variant(QStringLiteral("FRZ011200002")));
    data.postEdits();
    // The card is not reopened, so this save must start from ...002. Starting from ...001 could
    // leave ISRC ...002 behind, which the list below would show.
    data.qTitres->edit();
    data.qTitres->setFieldValue(QStringLiteral("isrc"), Variant(QStringLiteral("FRZ011200003")));
    data.postEdits();
    EXPECT_EQ(codes(1), (QStringList{"ISRC:FRZ011200003", "UPC:3760000000001"}));
    data.qTitres->edit();
    // Clearing the column removes the ISRC row and not just its value.
    data.qTitres->setFieldValue(QStringLiteral("isrc"), Variant::null());
    data.postEdits();
    EXPECT_EQ(codes(1), (QStringList{"UPC:3760000000001"}));

    TitleCardData fresh(c);
    fresh.open(-1);
    EXPECT_EQ(fresh.titleKey(), -1);
    fresh.qTitres->insert();
    fresh.qTitres->setFieldValue(QStringLiteral("nom"), Variant(QStringLiteral("Second")));
    fresh.qTitres->setFieldValue(QStringLiteral("isrc"), Variant(QStringLiteral("FRZ011200009")));
    fresh.postEdits();
    // Stops the test if no key was generated, since the codes are looked up by it next.
    ASSERT_GT(fresh.titleKey(), 0);
    EXPECT_EQ(codes(fresh.titleKey()), QStringList{"ISRC:FRZ011200009"});
}
