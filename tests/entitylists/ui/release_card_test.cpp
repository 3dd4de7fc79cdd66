#include "appcore/data/Dataset.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/UserSettings.h"
#include "entitylists/ReleaseCardData.h"
#include "entitylists/ui/TFFicheSupport.h"
#include "tests/entitylists/ui/CardTestSupport.h"
#include "tests/support/NamedChild.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace zelmo;
using entitylists::TFFicheSupport;

namespace
{

ui::DraggedRows keyRows(const QString &column, const QVector<qint64> &keys)
{
    ui::DraggedRows rows;
    rows.columns = QStringList{column, QStringLiteral("nom")};
    for (qint64 k : keys)
        rows.rows.append({Variant(k), Variant(QStringLiteral("n%1").arg(k))});
    return rows;
}

// Release 1 carries title 1 and is cast on contract 1; release 1 holds
// release 2 as a box set; release 3 is another single.
const char *kRelease = R"(
INSERT INTO titresupport (idtitre, idsupport) VALUES (1, 1);
INSERT INTO castings (idcontrat, idsupport, proratan, proratad, nbtitres) VALUES (1, 1, 50, 100, 0);
INSERT INTO coffrets (idcoffret, idsupport) VALUES (1, 2);
INSERT INTO supports (idsupport, nom) VALUES (3, 'Autre single');
)";

QString setup()
{
    return QString::fromUtf8(test::kCatalogue) + QString::fromUtf8(kRelease);
}

} // namespace

// The card's "Enregistrer" writes the UPC code row with the release (the
// rule itself is tested on ReleaseCardData).
TEST(ReleaseCard, SavingWritesTheUpcCodeRow)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db(setup());
    auto card = test::openCard<TFFicheSupport>(db, -1);
    card->startNewRecord();
    card->data().qSUP->setFieldValue(QStringLiteral("codeean"), Variant(QStringLiteral("3760000000099")));
    test::namedChild<QPushButton>(card, "BSave")->click();
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(db.column(QStringLiteral("SELECT codetype||':'||code FROM codes WHERE idsupport=:k ORDER BY 1"),
                        {{QStringLiteral("k"), Variant(card->data().qSUP->currentKey())}}),
              QStringList({"UPC:3760000000099"}));
}

// A new release starts with its defaults and its key; the castings commands
// follow the key.
TEST(ReleaseCard, ANewReleaseTakesItsDefaults)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db(setup());
    auto card = test::openCard<TFFicheSupport>(db, -1);
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Fiche support"));
    EXPECT_FALSE(test::namedChild<QAction>(card, "aRattacherContrat")->isEnabled());
    card->startNewRecord();
    card->data().qSUP->setFieldValue(QStringLiteral("nom"), Variant(QStringLiteral("Nouveau")));
    test::namedChild<QPushButton>(card, "BSave")->click();
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Support Nouveau"));
    EXPECT_TRUE(test::namedChild<QAction>(card, "aRattacherContrat")->isEnabled());
    EXPECT_EQ(db.column(QStringLiteral(
                  "SELECT concat_ws(',', iscoffret, iscompil, declarsppf, declarsdrm, "
                  "forcer_listetitres_decomptes, created IS NOT NULL) FROM supports WHERE nom='Nouveau'")),
              QStringList({"f,f,t,f,f,t"}));
    EXPECT_TRUE(ui.messages.isEmpty());
}

// Titles dropped on the track listing: one message for the one already
// there, the other linked, the castings rebuilt once; a drop of titles all
// present rebuilds nothing.
TEST(ReleaseCard, DroppedTitlesAreLinkedAndTheCastingsRebuiltOnce)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db(
        setup() + QStringLiteral("INSERT INTO titrecontrat (idtitre, idcontrat, ratio) VALUES (2, 2, 100);"));
    auto card = test::openCard<TFFicheSupport>(db, 1);
    test::namedChild<QTabWidget>(card, "LCOnglets")->setCurrentIndex(TFFicheSupport::TabTitres);
    QSignalSpy rebuilds(card.get(), &TFFicheSupport::castingsRebuilt);
    card->dropTitles(keyRows(QStringLiteral("idtitre"), {1, 2}));
    EXPECT_EQ(ui.messages, QStringList({"Le titre Premier est déjà présent sur ce support."}));
    EXPECT_EQ(rebuilds.count(), 1);
    EXPECT_EQ(card->data().qTitresSupports->rowCount(), 2);
    EXPECT_EQ(db.column(QStringLiteral(
                  "SELECT idcontrat||':'||nbtitres FROM castings WHERE idsupport=1 ORDER BY 1")),
              QStringList({"1:0", "1:1", "2:1"}));
    EXPECT_EQ(card->data().qCAST->rowCount(), 3);

    ui.messages.clear();
    card->dropTitles(keyRows(QStringLiteral("idtitre"), {1, 2}));
    EXPECT_EQ(ui.messages.size(), 2);
    EXPECT_EQ(rebuilds.count(), 1);

    ui.messages.clear();
    card->dropTitles(keyRows(QStringLiteral("idcontrat"), {3}));
    EXPECT_EQ(ui.messages, QStringList({"Vous devez faire glisser un titre ici"}));
}

// Contracts dropped on the castings: one already cast is named, a new one
// gets a casting with no prorata. Releases dropped on the box set: only the
// ones it does not hold, never itself.
TEST(ReleaseCard, ContractAndBoxSetDropsLinkOnlyWhatIsMissing)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db(setup());
    auto card = test::openCard<TFFicheSupport>(db, 1);
    card->dropContracts(keyRows(QStringLiteral("idcontrat"), {1, 2}));
    EXPECT_EQ(ui.messages, QStringList({"Le contrat est déjà présent sur ce support."}));
    EXPECT_EQ(db.column(QStringLiteral("SELECT idcontrat||':'||coalesce(proratan::text,'null') FROM castings "
                                       "WHERE idsupport=1 ORDER BY 1")),
              QStringList({"1:50", "2:null"}));
    EXPECT_EQ(card->data().qCAST->rowCount(), 2);

    // A contract chosen for a new casting shows its artist once stored; a
    // drop on the card's tab goes to the castings by its key column.
    ui.messages.clear();
    test::namedChild<QAction>(card, "aRattacherContrat")->trigger();
    card->data().qCAST->setFieldValue(QStringLiteral("idcontrat"), Variant(3));
    card->data().qCAST->post();
    QCoreApplication::processEvents();
    const int added = card->data().qCAST->rowOfKey(card->data().qCAST->currentKey());
    EXPECT_EQ(card->data().qCAST->value(added, QStringLiteral("artiste")).toString(),
              QStringLiteral("Les Gratteurs"));
    card->dropRows(keyRows(QStringLiteral("idcontrat"), {3}));
    EXPECT_EQ(ui.messages, QStringList({"Le contrat est déjà présent sur ce support."}));
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM castings WHERE idsupport=1")), 3);

    ui.messages.clear();
    card->dropBoxSetReleases(keyRows(QStringLiteral("idsupport"), {2, 1, 3}));
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(db.column(QStringLiteral("SELECT idsupport::text FROM coffrets WHERE idcoffret=1 ORDER BY 1")),
              QStringList({"2", "3"}));
    EXPECT_EQ(card->data().qCoffrets->rowCount(), 2);

    // The new-item row starts a row of this box set; choosing the release
    // and posting stores it.
    test::namedChild<QTabWidget>(card, "LCOnglets")->setCurrentIndex(TFFicheSupport::TabCoffret);
    test::namedChild<QPushButton>(card, "BNouveauCoffret")->click();
    ASSERT_EQ(card->data().qCoffrets->state(), DatasetState::Insert);
    EXPECT_EQ(card->data().qCoffrets->fieldValue(QStringLiteral("idcoffret")).toInt(), 1);
    card->data().qCoffrets->setFieldValue(QStringLiteral("idsupport"), Variant(1000));
    test::namedChild<ui::GridNavigator>(card, "navCoffrets")->click(ui::GridNavigator::Post);
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM coffrets WHERE idcoffret=1")), 3);

    // "Détacher" asks first; "Ouvrir contrat" on no casting does nothing.
    ui.answers = {Answer::No};
    test::namedChild<QAction>(card, "aDetacherContrat")->trigger();
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM castings WHERE idsupport=1")), 3);
    ui.answers = {Answer::Yes};
    test::namedChild<QAction>(card, "aDetacherContrat")->trigger();
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM castings WHERE idsupport=1")), 2);
    EXPECT_EQ(ui.questions, QStringList({"Voulez-vous détacher ce support du contrat ?",
                                         "Voulez-vous détacher ce support du contrat ?"}));
}

// The castings report as PDF: the forced count (0 when none) and 100 where
// a title's ratio is missing.
TEST(ReleaseCard, TheCastingsReportReadsBackFromItsPdf)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db(
        setup() +
        QStringLiteral("INSERT INTO titresupport (idtitre, idsupport) VALUES (2, 1);"
                       "INSERT INTO titrecontrat (idtitre, idcontrat, ratio) VALUES (2, 2, NULL);"));
    auto card = test::openCard<TFFicheSupport>(db, 1);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("castings.pdf"));
    ASSERT_TRUE(card->saveCastingsReportPdf(pdf));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("NbTitres forcé : 0"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("C-1")));
    EXPECT_TRUE(out.contains(QStringLiteral("C-2")));
    EXPECT_TRUE(out.contains(QStringLiteral("40,00")));
    EXPECT_TRUE(out.contains(QStringLiteral("100,00")));
    EXPECT_TRUE(ui.messages.isEmpty());
}

// One question for all the card's datasets: a pending track-list edit is
// asked about once, Cancel keeps the window, "Annuler" still asks.
TEST(ReleaseCard, OneQuestionCoversEveryPendingEdit)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db(setup());
    auto card = test::openCard<TFFicheSupport>(db, 1);
    test::namedChild<QTabWidget>(card, "LCOnglets")->setCurrentIndex(TFFicheSupport::TabTitres);
    card->data().qTitresSupports->setFieldValue(QStringLiteral("dealamont"), Variant(5.0));
    card->data().qSUP->setFieldValue(QStringLiteral("label"), Variant(QStringLiteral("Qel")));
    ui.answers = {Answer::Cancel};
    EXPECT_FALSE(card->close());
    EXPECT_EQ(ui.questions, QStringList({"Enregistrer les modifications ?"}));
    EXPECT_TRUE(card->isVisible());

    // "Annuler" drops the release's change; the track edit is still asked about.
    ui.questions.clear();
    ui.answers = {Answer::Yes};
    test::namedChild<QPushButton>(card, "Bannuler")->click();
    EXPECT_EQ(ui.questions, QStringList({"Enregistrer les modifications ?"}));
    EXPECT_FALSE(card->isVisible());
    EXPECT_EQ(db.column(QStringLiteral("SELECT dealamont::text FROM titresupport WHERE idsupport=1")),
              QStringList({"5"}));
    EXPECT_EQ(db.column(QStringLiteral("SELECT coalesce(label,'') FROM supports WHERE idsupport=1")),
              QStringList({""}));

    // Nothing pending: no question.
    ui.questions.clear();
    auto again = test::openCard<TFFicheSupport>(db, 1);
    EXPECT_TRUE(again->close());
    EXPECT_TRUE(ui.questions.isEmpty());

    // "Enregistrer sans fermer" saves the release and a pending casting
    // together; reloading the castings after the release's save loses nothing.
    auto third = test::openCard<TFFicheSupport>(db, 1);
    third->data().qSUP->setFieldValue(QStringLiteral("label"), Variant(QStringLiteral("Qel")));
    third->data().qCAST->setFieldValue(QStringLiteral("proratan"), Variant(75.0));
    test::namedChild<QPushButton>(third, "BSave")->click();
    EXPECT_EQ(db.column(QStringLiteral(
                  "SELECT label||':'||k.proratan FROM supports s JOIN castings k USING (idsupport) "
                  "WHERE idsupport=1")),
              QStringList({"Qel:75"}));
    EXPECT_TRUE(ui.messages.isEmpty());
}

// The sales grid's column layout is stored when the card closes and comes
// back in the next card; "Delete" asks the standard question and deletes the line.
TEST(ReleaseCard, TheSalesGridKeepsItsLayoutAndDeletesLines)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    ui::openUserSettings()->remove(ui::settingsGroupForKey(TFFicheSupport::kSalesLayoutKey));
    test::CardDatabase db(
        setup() +
        QStringLiteral("INSERT INTO ventes (idsupport, qte, montant) VALUES (1, 3, 1.5), (1, 2, 2);"));
    {
        auto card = test::openCard<TFFicheSupport>(db, 1);
        test::namedChild<QTabWidget>(card, "LCOnglets")->setCurrentIndex(TFFicheSupport::TabVentes);
        ASSERT_EQ(card->data().qVentes->rowCount(), 2);
        EXPECT_FALSE(test::namedChild<ui::GridView>(card, "VVentes")->isColumnHidden(QStringLiteral("pays")));
        EXPECT_TRUE(
            test::namedChild<ui::GridView>(card, "VVentes")->isColumnHidden(QStringLiteral("idvente")));
        EXPECT_EQ(test::namedChild<ui::GridView>(card, "VVentes")->footerValue(QStringLiteral("qte")).toInt(),
                  5);
        test::namedChild<ui::GridView>(card, "VVentes")->setColumnHidden(QStringLiteral("pays"), true);
        test::namedChild<ui::GridView>(card, "VVentes")->setColumnHidden(QStringLiteral("upc"), false);
        EXPECT_TRUE(card->close());
    }
    auto card = test::openCard<TFFicheSupport>(db, 1);
    test::namedChild<QTabWidget>(card, "LCOnglets")->setCurrentIndex(TFFicheSupport::TabVentes);
    EXPECT_TRUE(test::namedChild<ui::GridView>(card, "VVentes")->isColumnHidden(QStringLiteral("pays")));
    EXPECT_FALSE(test::namedChild<ui::GridView>(card, "VVentes")->isColumnHidden(QStringLiteral("upc")));

    ui.answers = {Answer::Yes};
    test::namedChild<ui::GridNavigator>(card, "navVentes")->click(ui::GridNavigator::Delete);
    EXPECT_EQ(ui.questions.size(), 1);
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM ventes")), 1);
    ui::openUserSettings()->remove(ui::settingsGroupForKey(TFFicheSupport::kSalesLayoutKey));
}
