/*
 * Checks that the releases and titles of a project card switch with the project that is opened,
 * and that storing a change emits projectStored. Genres and contracts are read first, before any
 * project is open. The two detail datasets are opened once and then follow the next open().
 */
#include "appcore/data/Dataset.h"
#include "appcore/data/ResultRowSource.h"
#include "entitylists/ProjectCardData.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace zelmo;
using entitylists::ProjectCardData;

// A project's releases and titles follow the project; each save says so,
// for the other windows' project lists; the contracts list carries each
// contract once per payee.
TEST(ProjectCardData, DetailsFollowTheProjectAndSavesAreAnnounced)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection scratch;
    db::Connection &c = scratch.connection;
    c.execScript(QStringLiteral(
        "INSERT INTO projets (idprojet, nom) VALUES (1, 'Premier album'), (2, 'Autre');"
        "INSERT INTO supports (idsupport, nom, idprojet) VALUES (1, 'Album', 1), (2, 'Single', 2);"
        "INSERT INTO titres (idtitre, nom, idprojet) VALUES (1, 'Premier', 1), (2, 'Second', 1);"
        "INSERT INTO beneficiaires (idbeneficiaire, nom) VALUES (1, 'Dubois'), (2, 'Gratteurs');"
        "INSERT INTO contrats (idcontrat, numero) VALUES (1, 'C-1');"
        "INSERT INTO liencontratbenef (idcontrat, idbeneficiaire) VALUES (1, 1), (1, 2);"
        "SELECT setval('albums_id_seq', 10);"));
    ProjectCardData data(c);
    // A spy counts only signals emitted after it is built, so it has to exist before the save.
    QSignalSpy stored(&data, &ProjectCardData::projectStored);
    data.readGenres();
    data.readContracts();
    // One contract with two payee links gives two rows.
    EXPECT_EQ(data.qCTR->rowCount(), 2);
    data.open(1);
    data.qSUP->open();
    data.qTitres->open();
    EXPECT_EQ(data.qSUP->rowCount(), 1);
    EXPECT_EQ(data.qTitres->rowCount(), 2);

    data.qProjets->edit();
    data.qProjets->setFieldValue(QStringLiteral("nom"), Variant(QStringLiteral("Premier album (réédition)")));
    data.qProjets->post();
    EXPECT_EQ(stored.count(), 1);

    data.open(2);
    // Both projects have one release, so the count alone would not reveal a list left on project
    // 1; the name does. Titles drop from 2 to 0.
    EXPECT_EQ(data.qSUP->rowCount(), 1);
    EXPECT_EQ(data.qSUP->value(0, QStringLiteral("nom")).toString(), QStringLiteral("Single"));
    EXPECT_EQ(data.qTitres->rowCount(), 0);
}
