/*
 * Works the sales-line and artist cards through their datasets, fields and buttons, then checks
 * the stored rows, the messages and whether the card is still visible. Each test creates the
 * RecordingInteraction before the CardDatabase, because the database's query helpers pick up the
 * current interaction when they are built. Cards come from `openCard`, which keeps them alive
 * after closing, so their visibility can still be read.
 */
#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "entitylists/ArtistCardData.h"
#include "entitylists/SaleCardData.h"
#include "entitylists/ui/TFFicheAD.h"
#include "entitylists/ui/TFFicheVente.h"
#include "tests/entitylists/ui/CardTestSupport.h"
#include "tests/support/NamedChild.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace zelmo;
using entitylists::TFFicheAD;
using entitylists::TFFicheVente;

namespace
{

// The sales line starts on release 1 with a quantity of 3, the value that must survive a refused
// save.
const char *kSale = R"(
INSERT INTO supports (idsupport, nom) VALUES (1, 'Album');
INSERT INTO titres (idtitre, nom) VALUES (1, 'Premier');
INSERT INTO ventes (idvente, idsupport, idtitre, qte, montant) VALUES (1, 1, NULL, 3, 1.5);
)";

} // namespace

// A sales line must point to exactly one of a release and a title, on
// "Valider" and on Yes to the close question alike.
TEST(SaleCard, ExactlyOneReleaseOrTitle)
{
    ZELMO_REQUIRE_PG();
    struct Case {
        const char *name;
        Variant idsupport;
        Variant idtitre;
        bool valid;
    };
    // An id of -1 counts as no choice: release 1 with title -1 is a valid line, while -1 on both
    // sides is the same as neither.
    const Case cases[] = {
        {"both", Variant(1), Variant(1), false},
        {"neither", Variant::null(), Variant::null(), false},
        {"-1 is missing", Variant(-1), Variant::null(), false},
        {"-1 and -1", Variant(-1), Variant(-1), false},
        {"a title only", Variant::null(), Variant(1), true},
        {"a release and -1", Variant(1), Variant(-1), true},
    };
    for (bool byQuestion : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (byQuestion ? " (Yes to the question)" : " (Valider)"));
            test::RecordingInteraction ui;
            // Answers the question asked on closing with Yes, so that path also tries to save.
            ui.defaultAnswer = Answer::Yes;
            // A new database for each of the twelve runs, since a valid case changes the line.
            test::CardDatabase db(QString::fromUtf8(kSale));
            auto card = test::openCard<TFFicheVente>(db, 1);
            card->data().qVEN->setFieldValue(QStringLiteral("idsupport"), c.idsupport);
            card->data().qVEN->setFieldValue(QStringLiteral("idtitre"), c.idtitre);
            card->data().qVEN->setFieldValue(QStringLiteral("qte"), Variant(9));
            if (byQuestion)
                card->close();
            else
                test::namedChild<QPushButton>(card, "BValider")->click();
            // A refused card stays open with its input; an accepted one closes on both paths.
            EXPECT_EQ(card->isVisible(), !c.valid);
            // 9 is the quantity typed into the card and 3 the stored one, so the value tells
            // whether the save went through.
            EXPECT_EQ(db.count(QStringLiteral("SELECT qte FROM ventes WHERE idvente=1")), c.valid ? 9 : 3);
            EXPECT_EQ(ui.messages,
                      c.valid ? QStringList{} : QStringList{"Vous devez choisir un support OU un titre"});
        }
    }
}

// The dealer price shows the decimals it is stored with, at least two.
TEST(SaleCard, TheDealerPriceKeepsItsStoredPrecision)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db(QString::fromUtf8(kSale));
    // Three or four stored decimals are shown as they are, fewer are padded to two: 12 becomes
    // 12,00 and 1234.5 becomes 1 234,50, with the thousands set apart.
    for (const auto &[stored, shown] : {std::pair{"1.255", "1,255"}, std::pair{"12", "12,00"},
                                        std::pair{"0.1234", "0,1234"}, std::pair{"1234.5", "1 234,50"}}) {
        SCOPED_TRACE(stored);
        db.c().exec(
            QStringLiteral("UPDATE ventes SET ppd = %1 WHERE idvente = 1").arg(QLatin1String(stored)));
        auto card = test::openCard<TFFicheVente>(db, 1);
        EXPECT_EQ(test::namedChild<QLineEdit>(card, "ppd")->text(), QString::fromUtf8(shown));
        card->close();
    }
}

TEST(ArtistCard, ANewArtistIsSavedAndAskedAbout)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db;
    auto card = test::openCard<TFFicheAD>(db, -1);
    // Key -1 matches no artist; this call is what starts the record to fill in.
    card->startNewRecord();
    test::namedChild<QLineEdit>(card, "ENom")->setText(QStringLiteral("Dubois"));
    // Qt emits textEdited only for typing, not for setText, so the test emits it to make the card
    // see the change as a user's.
    emit test::namedChild<QLineEdit>(card, "ENom")
        ->textEdited(test::namedChild<QLineEdit>(card, "ENom")->text());
    test::namedChild<QPushButton>(card, "BSaveNoClose")->click();
    EXPECT_TRUE(card->isVisible());
    // The test sets only the name; ensommeil false and a filled date_saisie must come from the
    // save itself.
    EXPECT_EQ(db.column(QStringLiteral(
                  "SELECT concat_ws(':', nom, ensommeil, date_saisie IS NOT NULL) FROM artists")),
              QStringList{"Dubois:f:t"});

    // A pending change asks the card's question; No discards it.
    card->data().qAd->setFieldValue(QStringLiteral("prenom"), Variant(QStringLiteral("Camille")));
    ui.answers = {Answer::No};
    card->close();
    EXPECT_EQ(ui.questions,
              QStringList{"Voulez-vous enregistrer les modifications apportées à cette fiche ayant droit ?"});
    EXPECT_FALSE(card->isVisible());
    // The dash stands for NULL: the first name set before closing never reached the table.
    EXPECT_EQ(db.column(QStringLiteral("SELECT coalesce(prenom,'-') FROM artists")), QStringList{"-"});
}
