/*
 * Opens record cards by key column in an MDI area and checks the window, the record and the
 * dataset state behind each. registerRecordCards installs the openers, which then ask two
 * callbacks for the card context and the area. Those callbacks hold references to locals of the
 * test, so each test closes its windows and replaces the openers with empty ones before it
 * returns. The first test covers titles and releases including their stored placement, the second
 * the remaining cards through their common base class, and the third keys that do not exist.
 */
#include "appcore/data/Dataset.h"
#include "appcore/services/CardOpeners.h"
#include "appcore/ui/widgets/MdiArea.h"
#include "appcore/ui/widgets/RecordCard.h"
#include "appcore/ui/widgets/UserSettings.h"
#include "entitylists/TitleCardData.h"
#include "entitylists/ui/RecordCardRegistration.h"
#include "entitylists/ui/TFFicheSupport.h"
#include "entitylists/ui/TFFicheTitre.h"
#include "tests/entitylists/ui/CardTestSupport.h"
#include "tests/support/NamedChild.h"
#include "tests/support/RecordingInteraction.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::entitylists;

// Lists, cards and other subsystems open the cards through OpenCardForField
// and OpenNewCard: a new window each call, in the area, with the record; a
// new record in insert mode with its presets; the placement stored on closing
// comes back.
TEST(RecordCardOpeners, TitleAndReleaseCardsOpenByKeyColumn)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db(QString::fromUtf8(test::kCatalogue));
    {
        // Clears placements left by earlier runs, which would otherwise decide the geometry of the
        // new windows. The braces end the settings object before any card opens.
        auto settings = ui::openUserSettings();
        settings->remove(QStringLiteral("FFicheTitre"));
        settings->remove(QStringLiteral("FFicheSupport"));
    }
    ui::MdiArea area;
    area.resize(1000, 800);
    area.show();
    registerRecordCards([&db] { return db.context; }, [&area] { return &area; });

    OpenCardForField(QStringLiteral("idtitre"), Variant(1));
    // The same key again must give a second window, not bring the first one forward.
    OpenCardForField(QStringLiteral("idtitre"), Variant(1));
    // The column name in capitals and the key as text must still find release 2.
    OpenCardForField(QStringLiteral("IDSUPPORT"), Variant(QStringLiteral("2")));
    const QList<QMdiSubWindow *> windows = area.subWindowList();
    ASSERT_EQ(windows.size(), 3);
    auto *title = qobject_cast<TFFicheTitre *>(windows[0]->widget());
    ASSERT_NE(title, nullptr);
    EXPECT_NE(windows[0]->widget(), windows[1]->widget());
    EXPECT_EQ(title->windowTitle(), QStringLiteral("Titre Premier"));
    auto *release = qobject_cast<TFFicheSupport *>(windows[2]->widget());
    ASSERT_NE(release, nullptr);
    EXPECT_EQ(release->windowTitle(), QStringLiteral("Support Single"));

    // No project 7 exists in the data; that does no harm because the new record is only inspected
    // and then cancelled.
    ASSERT_TRUE(OpenNewCard(QStringLiteral("idtitre"), {{QStringLiteral("idprojet"), Variant(7)}}));
    auto *fresh = qobject_cast<TFFicheTitre *>(area.subWindowList().last()->widget());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->data().qTitres->state(), DatasetState::Insert);
    EXPECT_EQ(fresh->data().qTitres->fieldValue(QStringLiteral("idprojet")).toInt(), 7);
    // A new title starts with the cursor in its name field.
    EXPECT_EQ(fresh->focusWidget(), test::namedChild<QLineEdit>(fresh, "ENom"));
    // Leaves no unsaved record behind for the closing of the windows below.
    fresh->data().qTitres->cancel();

    // Title 1 is moved and closed, then title 2 opens at the same place: the placement belongs to
    // the kind of card, not to the record.
    windows[0]->setGeometry(QRect(30, 40, 640, 480));
    EXPECT_TRUE(windows[0]->close());
    OpenCardForField(QStringLiteral("idtitre"), Variant(2));
    EXPECT_EQ(area.subWindowList().last()->geometry(), QRect(30, 40, 640, 480));
    EXPECT_TRUE(ui.messages.isEmpty());

    area.closeAllSubWindows();
    for (const QString &key : cardKeyColumns()) {
        // An empty function replaces the opener, so no later call can reach `db` or `area` after
        // they are gone.
        registerCardOpener(key, {});
        registerNewCardOpener(key, {});
    }
    // Removes the placement this test stored, so that it does not carry over to other runs.
    auto settings = ui::openUserSettings();
    settings->remove(QStringLiteral("FFicheTitre"));
    settings->remove(QStringLiteral("FFicheSupport"));
}

// The artist, payee, sales-line and project cards open by key and as new
// records the same way.
TEST(RecordCardOpeners, TheOtherCardsOpenByKeyAndNew)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db(QString::fromUtf8(test::kCatalogue) + QStringLiteral(R"(
INSERT INTO beneficiaires (idbeneficiaire, nom) VALUES (1, 'Dubois');
INSERT INTO ventes (idvente, idsupport) VALUES (1, 1);
INSERT INTO projets (idprojet, nom) VALUES (1, 'Projet A');
)"));
    ui::MdiArea area;
    area.resize(1000, 800);
    area.show();
    registerRecordCards([&db] { return db.context; }, [&area] { return &area; });
    // Class names are compared as text through the meta-object, so this test needs only the
    // RecordCard base and not each card's header.
    const struct {
        const char *column;
        const char *className;
    } cards[] = {{"idad", "zelmo::entitylists::TFFicheAD"},
                 {"idbeneficiaire", "zelmo::entitylists::TFFicheBeneficiaire"},
                 {"idvente", "zelmo::entitylists::TFFicheVente"},
                 {"idprojet", "zelmo::entitylists::TFFicheProjet"}};
    for (const auto &c : cards) {
        SCOPED_TRACE(c.column);
        OpenCardForField(QLatin1String(c.column), Variant(1));
        // subWindowList follows the order of creation by default, so the last entry is the window
        // just opened.
        auto *card = qobject_cast<ui::RecordCard *>(area.subWindowList().last()->widget());
        ASSERT_NE(card, nullptr);
        EXPECT_STREQ(card->metaObject()->className(), c.className);
        // Each of the four tables has a record with key 1, from the catalogue or from the rows
        // added above.
        EXPECT_EQ(card->mainDataset()->currentKey(), 1);
        ASSERT_TRUE(OpenNewCard(QLatin1String(c.column)));
        auto *fresh = qobject_cast<ui::RecordCard *>(area.subWindowList().last()->widget());
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->mainDataset()->state(), DatasetState::Insert);
        // Cancelled in each round, so that the insert is not pending when the area closes its
        // windows.
        fresh->mainDataset()->cancel();
    }
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('|')).toStdString();
    area.closeAllSubWindows();
    for (const QString &key : cardKeyColumns()) {
        registerCardOpener(key, {});
        registerNewCardOpener(key, {});
    }
}

// Every card asked for a key that does not exist opens nothing and names
// the record it looked for: a blank card would save as another record.
TEST(RecordCardOpeners, AMissingKeyOpensNoCardAndSaysWhichRecord)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db(QString::fromUtf8(test::kCatalogue));
    ui::MdiArea area;
    registerRecordCards([&db] { return db.context; }, [&area] { return &area; });
    const QList<QPair<const char *, QString>> cases{
        {"idtitre", QStringLiteral("Titre 9999 introuvable")},
        {"idsupport", QStringLiteral("Support 9999 introuvable")},
        {"idcontrat", QStringLiteral("Contrat 9999 introuvable")},
        {"idad", QStringLiteral("Artiste 9999 introuvable")},
        {"idvente", QStringLiteral("Vente 9999 introuvable")},
        {"idbeneficiaire", QStringLiteral("Bénéficiaire 9999 introuvable")},
        {"idprojet", QStringLiteral("Projet 9999 introuvable")}};
    for (const auto &[column, message] : cases) {
        // Emptied for each key, so the comparison below sees only the message of this call.
        ui.messages.clear();
        OpenCardForField(QLatin1String(column), Variant(9999));
        EXPECT_EQ(area.subWindowList().size(), 0) << column;
        EXPECT_EQ(ui.messages, QStringList{message}) << column;
    }
    const qint64 titles = db.c().selectValue(QStringLiteral("SELECT count(*) FROM titres")).toInt64();
    // The same opener with a key that exists does open a window, so the zeros above come from the
    // missing keys. The count of titles must not change, as opening a card writes no record.
    OpenCardForField(QStringLiteral("idtitre"), Variant(1));
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(db.c().selectValue(QStringLiteral("SELECT count(*) FROM titres")).toInt64(), titles);
    area.closeAllSubWindows();
    for (const QString &key : cardKeyColumns()) {
        registerCardOpener(key, {});
        registerNewCardOpener(key, {});
    }
}
