/*
 * Checks the rule that a sales line names either a release or a title, by running each combination
 * through a real save. Each case edits the same seeded line, and the stored quantity then tells
 * whether the save went through. For refused cases the error text and the still open edit are
 * checked as well.
 */
#include "appcore/data/Dataset.h"
#include "appcore/data/ResultRowSource.h"
#include "entitylists/SaleCardData.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zelmo;
using entitylists::SaleCardData;

// A sales line is written only when it points to exactly one of a release
// and a title (NULL and -1 count as missing); a refused line stays pending.
TEST(SaleCardData, ExactlyOneReleaseOrTitle)
{
    ZELMO_REQUIRE_PG();
    struct Case {
        const char *name;
        Variant idsupport;
        Variant idtitre;
        bool valid;
    };
    // Traced: (-1, NULL) names nothing and is refused, (1, 1) names two and is refused, while (1,
    // -1) names just the release and is written.
    const Case cases[] = {
        {"both", Variant(1), Variant(1), false},
        {"neither", Variant::null(), Variant::null(), false},
        {"-1 is missing", Variant(-1), Variant::null(), false},
        {"-1 and -1", Variant(-1), Variant(-1), false},
        {"a title only", Variant::null(), Variant(1), true},
        {"a release only", Variant(1), Variant::null(), true},
        {"a release and -1", Variant(1), Variant(-1), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::SchemaConnection scratch;
        db::Connection &conn = scratch.connection;
        conn.execScript(QStringLiteral("INSERT INTO supports (idsupport, nom) VALUES (1, 'Album');"
                                 "INSERT INTO titres (idtitre, nom) VALUES (1, 'Premier');"
                                 "INSERT INTO ventes (idvente, idsupport, idtitre, qte, montant) "
                                 "VALUES (1, 1, NULL, 3, 1.5);"));
        SaleCardData data(conn);
        data.readLists();
        EXPECT_EQ(data.qSupports->rowCount(), 1);
        EXPECT_EQ(data.qTitres->rowCount(), 1);
        data.open(1);
        data.qVEN->edit();
        data.qVEN->setFieldValue(QStringLiteral("idsupport"), c.idsupport);
        data.qVEN->setFieldValue(QStringLiteral("idtitre"), c.idtitre);
        // The quantity changes in every case, as a marker of whether the row was written.
        data.qVEN->setFieldValue(QStringLiteral("qte"), Variant(9));
        if (c.valid) {
            EXPECT_NO_THROW(data.postEdits());
            EXPECT_FALSE(data.qVEN->isEditing());
        } else {
            try {
                data.postEdits();
                // Reports a save that should have been refused, and lets the checks below still
                // run.
                ADD_FAILURE() << "written";
            } catch (const std::runtime_error &e) {
                // The whole text is compared, so rewording the message means changing it here too.
                EXPECT_STREQ(e.what(), "Vous devez choisir un support OU un titre");
            }
            EXPECT_TRUE(data.qVEN->isEditing());
        }
        // Read from the table: 9 after a valid save, still 3 after a refused one.
        EXPECT_EQ(conn.selectValue(QStringLiteral("SELECT qte FROM ventes WHERE idvente=1")).toInt(),
                  c.valid ? 9 : 3);
    }
}
