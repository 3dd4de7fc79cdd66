/*
 * Links releases and titles to the campaign the dataset stands on and counts the links, first for
 * a stored campaign and then for one being inserted. The link calls return how many links they
 * added, and those numbers are checked against the datasets and the table.
 */
#include "appcore/data/Dataset.h"
#include "entitylists/CampaignsData.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace zelmo;
using entitylists::CampaignsData;

// A campaign's start and end keep their day only; releases and titles link
// to the current campaign once each, never to one not saved yet.
TEST(CampaignsData, DaysOnlyAndLinksToTheCurrentCampaign)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::SchemaConnection scratch;
    db::Connection &c = scratch.connection;
    c.execScript(QStringLiteral("INSERT INTO cpubs (idcpub, libelle) VALUES (1, 'Printemps');"
                          "INSERT INTO supports (idsupport, nom) VALUES (1, 'Album'), (2, 'Single');"
                          "INSERT INTO titres (idtitre, nom) VALUES (1, 'T1');"
                          "SELECT setval('cpubs_id_seq', 10);"));
    CampaignsData data(c);
    data.open();
    ASSERT_EQ(data.fCP->currentKey(), 1);
    // Release 2 is listed twice but linked once, so three keys give two links. Linking release 1
    // again below gives 0.
    EXPECT_EQ(data.linkReleases({2, 1, 2}), 2);
    EXPECT_EQ(data.qPubsSupp->rowCount(), 2);
    EXPECT_EQ(data.linkReleases({1}), 0);
    EXPECT_EQ(data.linkTitles({1}), 1);
    EXPECT_EQ(data.qPubsTitles->rowCount(), 1);

    data.fCP->insert();
    data.fCP->setFieldValue(QStringLiteral("libelle"), Variant(QStringLiteral("Automne")));
    // The value is a count of days from 30 December 1899, and .75 is 18:00. After the post the
    // time is gone and midnight of the same day is stored.
    data.fCP->setFieldValue(QStringLiteral("datedebut"),
                            Variant::fromDateTime(QDate(1899, 12, 30).daysTo(QDate(2024, 9, 1)) + 0.75));
    // The campaign is still unposted here, so nothing is linked; the same call after the post
    // gives 1.
    EXPECT_EQ(data.linkReleases({1}), 0);
    data.fCP->post();
    EXPECT_EQ(
        c.selectValue(QStringLiteral("SELECT datedebut::text FROM cpubs WHERE libelle='Automne'")).toString(),
        QStringLiteral("2024-09-01 00:00:00"));
    EXPECT_EQ(data.linkReleases({1}), 1);
    // Two links of the first campaign and one of the second.
    EXPECT_EQ(c.selectValue(QStringLiteral("SELECT count(*) FROM pubssupp")).toInt(), 3);
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('|')).toStdString();
}
