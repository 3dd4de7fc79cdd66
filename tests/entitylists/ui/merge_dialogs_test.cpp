/*
 * Runs the two merge dialogs, one for titles and one for releases, against a PostgreSQL database
 * seeded with duplicate pairs. Each test sets idlist before FormShow, which fills the grid, then
 * clicks BMerge. The outcome is read from idKept, result() and the tables themselves, while
 * RecordingInteraction collects the messages for comparison.
 */
#include "appcore/data/RowSource.h"
#include "appcore/ui/widgets/GridView.h"
#include "entitylists/ui/TFFusionSupports.h"
#include "entitylists/ui/TFFusionTitres.h"
#include "tests/entitylists/ui/CardTestSupport.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace zelmo;

namespace
{

// In each pair row 1 lacks the code that row 2 has, so keeping row 1 shows whether the code is
// carried over. The two sales hang on the rows numbered 2.
const char *kDuplicates = R"(
INSERT INTO titres (idtitre, nom, isrc) VALUES (1, 'A', NULL), (2, 'B', 'FRZ031234567');
INSERT INTO supports (idsupport, nom, codeean) VALUES (1, 'Album', NULL), (2, 'Album bis', '3760000000017');
INSERT INTO ventes (idsupport, idtitre, qte) VALUES (2, NULL, 1), (NULL, 2, 1);
)";

} // namespace

// The kept record is the focused row, else the grid's first row; a merge
// says it is done and closes accepted.
TEST(MergeDialogs, TheFocusedOrFirstRowIsKept)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db(QString::fromUtf8(kDuplicates));

    entitylists::TFFusionTitres titles(db.c());
    titles.idlist = QStringLiteral("2,1");
    titles.FormShow();
    ASSERT_EQ(titles.grid()->source()->rowCount(), 2);
    // The grid's order is not assumed: title 1 is looked for in row 0, otherwise row 1 is focused.
    titles.grid()->focusSourceRow(
        titles.grid()->source()->value(0, QStringLiteral("idtitre")).toInt() == 1 ? 0 : 1);
    titles.BMerge()->click();
    EXPECT_EQ(titles.idKept, 1);
    EXPECT_EQ(titles.result(), QDialog::Accepted);
    EXPECT_EQ(db.column(QStringLiteral("SELECT idtitre||':'||isrc FROM titres")),
              QStringList{"1:FRZ031234567"});

    entitylists::TFFusionSupports releases(db.c());
    releases.idlist = QStringLiteral("1,2");
    releases.FormShow();
    // Nothing is focused here, so the expected key is read before the merge empties the list of
    // its duplicate.
    const qint64 first = releases.grid()->source()->value(0, QStringLiteral("idsupport")).toInt64();
    releases.BMerge()->click();
    EXPECT_EQ(releases.idKept, first);
    EXPECT_EQ(db.column(QStringLiteral("SELECT idsupport::text FROM supports")),
              QStringList{QString::number(first)});
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM ventes WHERE idsupport=:k"),
                       {{QStringLiteral("k"), Variant(first)}}),
              1);
    EXPECT_EQ(ui.messages, (QStringList{"Fusion effectuée.", "Fusion effectuée."}));
}

TEST(MergeDialogs, AFailedMergeSaysSoAndClosesCancelled)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    // The trigger makes the merge fail when it deletes the duplicate release.
    test::CardDatabase db(QString::fromUtf8(kDuplicates) + QStringLiteral(R"(
CREATE FUNCTION refuse_delete() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN RAISE EXCEPTION 'suppression refusée'; END $$;
CREATE TRIGGER t1 BEFORE DELETE ON supports FOR EACH ROW EXECUTE FUNCTION refuse_delete();
)"));
    entitylists::TFFusionSupports releases(db.c());
    releases.idlist = QStringLiteral("1,2");
    releases.FormShow();
    releases.BMerge()->click();
    EXPECT_EQ(releases.result(), QDialog::Rejected);
    EXPECT_EQ(releases.idKept, -1);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].startsWith(QStringLiteral("Erreur pendant la fusion : ")))
        << ui.messages[0].toStdString();
    EXPECT_TRUE(ui.messages[0].contains(QStringLiteral("suppression refusée")));
    // The sale is still on release 2, so a failed merge leaves no half-moved lines.
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM ventes WHERE idsupport=2")), 1);
}
