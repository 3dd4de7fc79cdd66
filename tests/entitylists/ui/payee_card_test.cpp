/*
 * Exercises the payee card through its real widgets and datasets, with a fresh database for each
 * test. A test opens the card on a key, or on -1 for a new payee, selects a tab, then clicks
 * buttons or sets fields through card->data(). Results are checked twice where it matters: in the
 * tables by SQL and in the card's own datasets. Answers queued in RecordingInteraction must be set
 * before the action that asks, and the questions it records show what was asked and in which
 * order.
 */
#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/services/CardOpeners.h"
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "entitylists/PayeeCardData.h"
#include "entitylists/ui/TFFicheBeneficiaire.h"
#include "tests/entitylists/ui/CardTestSupport.h"
#include "tests/support/NamedChild.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace zelmo;
using entitylists::TFFicheBeneficiaire;

namespace
{

// Contract 2 exists but is not linked to the payee, which leaves it free for the link test. The
// rows use explicit keys, which do not advance a sequence, so setval moves both past them: the
// next value is 11 and cannot collide with 1 or 2.
const char *kPayee = R"(
INSERT INTO beneficiaires (idbeneficiaire, nom) VALUES (1, 'Dubois');
INSERT INTO contrats (idcontrat, numero, lettrage) VALUES (1, 'C-1', 'A'), (2, 'C-2', 'B');
INSERT INTO liencontratbenef (idcontrat, idbeneficiaire, proratan, proratad) VALUES (1, 1, 1, 2);
SELECT setval('beneficiaires_id_seq', 10);
SELECT setval(pg_get_serial_sequence('contrats', 'idcontrat'), 10);
)";

} // namespace

// Covers the movement buttons from an empty list to a deletion: duplicating with no row must add
// nothing, and duplicating one row must give a second with the same values.
TEST(PayeeCard, DuplicatingAMovement)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db(QString::fromUtf8(kPayee));
    auto card = test::openCard<TFFicheBeneficiaire>(db, 1);
    test::namedChild<QTabWidget>(card, "lgOnglets")->setCurrentIndex(TFFicheBeneficiaire::TabMouvements);
    test::namedChild<QPushButton>(card, "BDuplicateMvt")->click();
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM mvtsfin")), 0);

    // The row is written by SQL behind the card's back, so fMVTS must be refreshed before the
    // button has a movement to copy. tva and isnet get opposite values so that a mix-up between
    // them would show.
    db.c().exec(QStringLiteral(
        "INSERT INTO mvtsfin (idbeneficiaire, montant, tva, isnet, idcontrat, dateope, libelle) "
        "VALUES (1, 120.5, true, false, 1, '2024-03-31', 'Avance')"));
    card->data().fMVTS->refresh();
    test::namedChild<QPushButton>(card, "BDuplicateMvt")->click();
    // The key is left out of the comparison because it has to differ between the original and its
    // copy; it only fixes the order.
    EXPECT_EQ(db.column(QStringLiteral(
                  "SELECT concat_ws('|', idbeneficiaire, montant, tva, isnet, idcontrat, dateope, "
                  "libelle) FROM mvtsfin ORDER BY idmvtfin")),
              (QStringList{"1|120.5|t|f|1|2024-03-31|Avance", "1|120.5|t|f|1|2024-03-31|Avance"}));
    EXPECT_EQ(card->data().fMVTS->rowCount(), 2);
    // The movements are grouped by contract, under the column's caption.
    QApplication::processEvents();
    auto *mvts = test::namedChild<ui::GridView>(card, "tvMvts");
    EXPECT_EQ(mvts->groupColumns(), QStringList{QStringLiteral("idcontrat")});
    EXPECT_EQ(mvts->gridModel()
                  ->headerData(card->data().fMVTS->fieldIndex(QStringLiteral("idcontrat")), Qt::Horizontal)
                  .toString(),
              QStringLiteral("Contrat"));
    // The card with its movements, photographed when ZELMO_SCREENSHOT_DIR names a folder.
    if (const QString shots = qEnvironmentVariable("ZELMO_SCREENSHOT_DIR"); !shots.isEmpty()) {
        card->resize(900, 600);
        card->grab().save(QDir(shots).filePath(QStringLiteral("payee-card.png")));
    }

    // Answers are used in order: No leaves both movements, Yes deletes one, so 2 becomes 1. Two
    // identical questions are therefore expected.
    ui.answers = {Answer::No, Answer::Yes};
    test::namedChild<QPushButton>(card, "BDeleteMvt")->click();
    test::namedChild<QPushButton>(card, "BDeleteMvt")->click();
    EXPECT_EQ(ui.questions,
              (QStringList{"Supprimer ce mouvement financier ?", "Supprimer ce mouvement financier ?"}));
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM mvtsfin")), 1);
}

// Every question is asked in turn; Cancel on the first keeps the card open
// while Yes on a later one saves that dataset.
TEST(PayeeCard, CancelThenYesSavesTheLaterDatasetAndStaysOpen)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db(QString::fromUtf8(kPayee));
    auto card = test::openCard<TFFicheBeneficiaire>(db, 1);
    test::namedChild<QTabWidget>(card, "lgOnglets")->setCurrentIndex(TFFicheBeneficiaire::TabMouvements);
    card->aAddMvtExecute();
    // Two datasets are now pending, the new movement and the payee's pseudo. Closing asks about
    // the movement first, so Cancel applies to it and Yes to the payee.
    card->data().fMVTS->setFieldValue(QStringLiteral("libelle"), Variant(QStringLiteral("Frais")));
    card->data().qBenef->setFieldValue(QStringLiteral("pseudo"), Variant(QStringLiteral("Dudu")));
    ui.answers = {Answer::Cancel, Answer::Yes};
    card->close();
    EXPECT_EQ(ui.questions, (QStringList{"Voulez-vous enregistrer ce mouvement financier ?",
                                         "Voulez-vous enregistrer ce bénéficiaire ?"}));
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(db.column(QStringLiteral("SELECT pseudo FROM beneficiaires")), QStringList{"Dudu"});
    // Cancel did not post the movement, although the payee was saved in the same close.
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM mvtsfin")), 0);
}

// Made with -1 and only focused, the card starts the row on the first edit.
TEST(PayeeCard, ANewPayeeStartsWhenTyped)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db(QString::fromUtf8(kPayee));
    auto card = test::openCard<TFFicheBeneficiaire>(db, -1);
    card->focusFirstEditor();
    EXPECT_TRUE(test::namedChild<QLineEdit>(card, "ENom")->text().isEmpty());
    EXPECT_FALSE(card->data().qBenef->isEditing());
    test::namedChild<QLineEdit>(card, "ENom")->setText(QStringLiteral("Martin"));
    // QLineEdit emits textEdited only for user input, not for setText, so the signal is sent by
    // hand to imitate typing. Without it the dataset would not be expected to enter Insert.
    emit test::namedChild<QLineEdit>(card, "ENom")
        ->textEdited(test::namedChild<QLineEdit>(card, "ENom")->text());
    EXPECT_EQ(card->data().qBenef->state(), DatasetState::Insert);
    test::namedChild<QPushButton>(card, "BValider")->click();
    EXPECT_FALSE(card->isVisible());
    EXPECT_EQ(db.column(QStringLiteral("SELECT nom FROM beneficiaires ORDER BY idbeneficiaire")),
              (QStringList{"Dubois", "Martin"}));
}

// Follows one payee through its contract links and then its balances, in that order, because the
// contracts offered for balances depend on the links left by the first half.
TEST(PayeeCard, ContractLinksAndBalances)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db(QString::fromUtf8(kPayee));
    auto card = test::openCard<TFFicheBeneficiaire>(db, 1);
    test::namedChild<QTabWidget>(card, "lgOnglets")->setCurrentIndex(TFFicheBeneficiaire::TabContrats);
    ASSERT_EQ(card->data().qLienContratBenef->rowCount(), 1);
    // The button column opens the row's contract card.
    QList<int> opened;
    registerCardOpener(QStringLiteral("idcontrat"), [&](int key) { opened << key; });
    test::namedChild<ui::GridView>(card, "tvContrats")->focusSourceRow(0);
    // The button column is found by field name, so the test does not depend on its position. The
    // check below stops the test if it is missing, since the clicked index is built from it.
    const int buttons =
        test::namedChild<ui::GridView>(card, "tvContrats")->gridModel()->columnOf(QStringLiteral("ouvrir"));
    ASSERT_GE(buttons, 0);
    emit test::namedChild<ui::GridView>(card, "tvContrats")
        ->view()
        ->clicked(test::namedChild<ui::GridView>(card, "tvContrats")->view()->model()->index(0, buttons));
    EXPECT_EQ(opened, QList<int>{1});
    // The opener captures the local list by reference. It is replaced by an empty one so that no
    // later click can call it after the list is gone.
    registerCardOpener(QStringLiteral("idcontrat"), {});
    // A new link takes the payee's key; a deleted one goes without a question.
    card->data().qLienContratBenef->insert();
    // Only the contract is set here, never the payee. The row "2:1" found after saving shows that
    // the key was filled in for it.
    card->data().qLienContratBenef->setFieldValue(QStringLiteral("idcontrat"), Variant(2));
    card->data().qLienContratBenef->setFieldValue(QStringLiteral("sortorder"),
                                                  Variant(QStringLiteral("ABC")));
    // Saving with sortorder "ABC" is refused with one message. The link stays pending, so
    // correcting that single field to "02" is enough for the second save.
    test::namedChild<QPushButton>(card, "BSaveNoClose")->click();
    EXPECT_EQ(ui.messages.size(), 1);
    card->data().qLienContratBenef->setFieldValue(QStringLiteral("sortorder"), Variant(QStringLiteral("02")));
    test::namedChild<QPushButton>(card, "BSaveNoClose")->click();
    EXPECT_EQ(
        db.column(QStringLiteral("SELECT idcontrat||':'||idbeneficiaire FROM liencontratbenef ORDER BY 1")),
        (QStringList{"1:1", "2:1"}));
    // Two links exist at this point and one is removed, which leaves 1.
    test::namedChild<ui::GridNavigator>(card, "navContrats")->click(ui::GridNavigator::Delete);
    EXPECT_TRUE(ui.questions.isEmpty());
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM liencontratbenef")), 1);

    // Balances list the contracts linked meanwhile.
    test::namedChild<QTabWidget>(card, "lgOnglets")->setCurrentIndex(TFFicheBeneficiaire::TabSoldes);
    // There are two contracts in the table but a single remaining link, so a count of 1 shows that
    // the list is limited to the payee's linked contracts.
    EXPECT_EQ(card->data().ql_contrats->rowCount(), 1);
    test::namedChild<QPushButton>(card, "BAddSolde")->click();
    // As with the links, the payee's key is not set by the test; "1:12.5" shows it was added to
    // the balance.
    card->data().TBenefContrats->setFieldValue(QStringLiteral("idcontrat"), Variant(1));
    card->data().TBenefContrats->setFieldValue(QStringLiteral("solde"), Variant(12.5));
    test::namedChild<QPushButton>(card, "BSaveNoClose")->click();
    EXPECT_EQ(db.column(QStringLiteral("SELECT idbeneficiaire||':'||solde FROM benefcontrats")),
              QStringList{"1:12.5"});
    // Unlike a contract link, a balance is deleted only after a question.
    ui.answers = {Answer::Yes};
    test::namedChild<QPushButton>(card, "BDeleteSolde")->click();
    EXPECT_EQ(ui.questions, QStringList{"Supprimer ce solde ?"});
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM benefcontrats")), 0);
}

// "Dupliquer ce contrat" copies the focused link's contract: the copy is
// linked to the payee and listed at once.
TEST(PayeeCard, DuplicatingAContract)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db(QString::fromUtf8(kPayee));
    auto card = test::openCard<TFFicheBeneficiaire>(db, 1);
    test::namedChild<QTabWidget>(card, "lgOnglets")->setCurrentIndex(TFFicheBeneficiaire::TabContrats);
    ASSERT_EQ(card->data().qLienContratBenef->rowCount(), 1);
    test::namedChild<ui::GridView>(card, "tvContrats")->focusSourceRow(0);
    // Duplication is an extra button of the navigator, so it is clicked through the identifier the
    // card holds for it. It acts on the focused link, hence the focus on row 0 just before.
    test::namedChild<ui::GridNavigator>(card, "navContrats")->click(card->bDupliquerContrat);
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('\n')).toStdString();
    // The copy takes the original number with a suffix, C-1 giving C-1-DUP. The join proves that
    // the copy is linked to payee 1 and not merely created.
    EXPECT_EQ(
        db.column(QStringLiteral("SELECT c.numero FROM liencontratbenef l JOIN contrats c USING (idcontrat) "
                                 "WHERE l.idbeneficiaire = 1 ORDER BY c.numero")),
        (QStringList{"C-1", "C-1-DUP"}));
    EXPECT_EQ(card->data().qLienContratBenef->rowCount(), 2);
    // The contract list goes from the two seeded rows to three, so it too was reloaded and not
    // just the links.
    EXPECT_EQ(card->data().qContrats->rowCount(), 3);
}
