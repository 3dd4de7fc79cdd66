/*
 * Drops rows on the campaigns window by calling its drag-and-drop handlers directly, then checks
 * the link tables and the datasets behind the two link grids. Signal spies count the resets of
 * those datasets, which shows how often a drop refreshes a grid. The steps share one window and
 * one database, so each count builds on the links left by the steps before it.
 */
#include "appcore/data/Dataset.h"
#include "appcore/ui/widgets/DraggedRows.h"
#include "entitylists/CampaignsData.h"
#include "entitylists/ui/TFCampagnesPubs.h"
#include "tests/entitylists/ui/CardTestSupport.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace zelmo;
using entitylists::TFCampagnesPubs;

namespace
{

const char *kCampaigns = R"(
INSERT INTO cpubs (idcpub, libelle) VALUES (1, 'Printemps'), (2, 'Automne');
INSERT INTO supports (idsupport, nom) VALUES (1, 'Album'), (2, 'Single');
INSERT INTO titres (idtitre, nom) VALUES (1, 'T1'), (2, 'T2'), (3, 'T3');
INSERT INTO pubssupp (idcpub, idsupport) VALUES (1, 1);
SELECT setval('cpubs_id_seq', 10);
)";

// Builds what a grid drag would carry: a key column under the given name and a filler nom column.
// The name of the key column is what tells a release from a title.
ui::DraggedRows rowsOf(const char *column, const QVector<qint64> &keys)
{
    ui::DraggedRows rows;
    rows.columns = QStringList{QString::fromLatin1(column), QStringLiteral("nom")};
    for (qint64 k : keys)
        rows.rows.append({Variant(k), Variant(QStringLiteral("x"))});
    return rows;
}

} // namespace

TEST(CampaignsWindow, DropsLinkEachKeyOnceWithOneRefresh)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db(QString::fromUtf8(kCampaigns));
    TFCampagnesPubs w(db.context);
    ASSERT_EQ(w.data().fCP->currentKey(), 1);
    EXPECT_EQ(w.data().qPubsSupp->rowCount(), 1);

    QSignalSpy releaseResets(w.data().qPubsSupp, &RowSource::sourceReset);
    // Release 1 is already linked to campaign 1 and comes twice in the drop, so nothing is added
    // and the grid is not refreshed.
    w.vSupportsDragDrop(rowsOf("idsupport", {1, 1}));
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM pubssupp WHERE idcpub=1")), 1);
    EXPECT_EQ(releaseResets.count(), 0);

    QSignalSpy titleResets(w.data().qPubsTitles, &RowSource::sourceReset);
    w.vTitresDragDrop(rowsOf("idtitre", {3, 1, 2}));
    // Ordering by the link's own id gives the order of insertion, which must be the order of the
    // drop, 3, 1, 2.
    EXPECT_EQ(db.column(QStringLiteral(
                  "SELECT idtitre::text FROM pubstitles WHERE idcpub=1 ORDER BY idpubstitles")),
              (QStringList{"3", "1", "2"}));
    EXPECT_EQ(titleResets.count(), 1);
    EXPECT_EQ(w.data().qPubsTitles->rowCount(), 3);

    // Titles dropped on the releases grid link nothing.
    w.vSupportsDragDrop(rowsOf("idtitre", {1}));
    EXPECT_EQ(ui.messages, QStringList{"Vous devez faire glisser un support ici"});
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM pubssupp")), 1);

    // The link grids follow the current campaign; a drop goes to it.
    w.data().fCP->setCurrentRow(1);
    EXPECT_EQ(w.data().qPubsSupp->rowCount(), 0);
    w.vSupportsDragDrop(rowsOf("idsupport", {2}));
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM pubssupp WHERE idcpub=2 AND idsupport=2")), 1);
    EXPECT_EQ(w.data().qPubsSupp->rowCount(), 1);

    // A campaign not saved yet takes no link.
    w.data().fCP->insert();
    w.vSupportsDragDrop(rowsOf("idsupport", {1}));
    // Still two, one link for each saved campaign.
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM pubssupp")), 2);
    // Ends the pending insert before the test moves to another campaign.
    w.data().fCP->cancel();

    // Deleting a link row removes the link only.
    w.data().fCP->setCurrentRow(0);
    // Campaign 1 has three linked titles; removing one leaves two links and all three titles.
    w.data().qPubsTitles->setCurrentRow(0);
    w.data().qPubsTitles->remove();
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM pubstitles")), 2);
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM titres")), 3);
}
