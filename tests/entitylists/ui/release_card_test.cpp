#include "appcore/data/Dataset.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/UserSettings.h"
#include "entitylists/ui/TFFicheSupport.h"
#include "tests/entitylists/ui/CardTestSupport.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"

#include <QAction>
#include <QCoreApplication>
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

// The UPC code row follows "Code EAN", in the release's save.
TEST(ReleaseCard, TheUpcCodeRowFollowsTheRelease)
{
    ZELMO_REQUIRE_PG();
    struct Case {
        const char *name;
        qint64 key;
        const char *extraCodes;
        const char *field;
        Variant value;
        QStringList expected;
    };
    const Case cases[] = {
        {"new release with a code",
         -1,
         "",
         "codeean",
         Variant(QStringLiteral("3760000000099")),
         {"UPC:3760000000099"}},
        {"code cleared",
         1,
         "INSERT INTO codes (codetype, code, idsupport) VALUES ('UPC','3760000000001',1)",
         "codeean",
         Variant::null(),
         {}},
        {"other column only",
         1,
         "INSERT INTO codes (codetype, code, idsupport) VALUES ('UPC','3760000000001',1)",
         "nom",
         Variant(QStringLiteral("Album bis")),
         {"UPC:3760000000001"}},
        {"equal code row already there",
         2,
         "INSERT INTO codes (codetype, code, idsupport) VALUES ('UPC','123',2)",
         "codeean",
         Variant(QStringLiteral("123")),
         {"UPC:123"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordingInteraction ui;
        test::CardDatabase db(setup() + QString::fromUtf8(c.extraCodes));
        auto card = test::openCard<TFFicheSupport>(db, c.key);
        if (c.key == -1)
            card->startNewRecord();
        card->qSUP->setFieldValue(QString::fromLatin1(c.field), c.value);
        card->BSave->click();
        EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(
            db.column(QStringLiteral("SELECT codetype||':'||code FROM codes WHERE idsupport=:k ORDER BY 1"),
                      {{QStringLiteral("k"), Variant(card->qSUP->currentKey())}}),
            c.expected);
    }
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
    EXPECT_FALSE(card->aRattacherContrat->isEnabled());
    card->startNewRecord();
    card->qSUP->setFieldValue(QStringLiteral("nom"), Variant(QStringLiteral("Nouveau")));
    card->BSave->click();
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Support Nouveau"));
    EXPECT_TRUE(card->aRattacherContrat->isEnabled());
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
    card->LCOnglets->setCurrentIndex(TFFicheSupport::TabTitres);
    QSignalSpy rebuilds(card.get(), &TFFicheSupport::castingsRebuilt);
    card->dropTitles(keyRows(QStringLiteral("idtitre"), {1, 2}));
    EXPECT_EQ(ui.messages, QStringList({"Le titre Premier est déjà présent sur ce support."}));
    EXPECT_EQ(rebuilds.count(), 1);
    EXPECT_EQ(card->qTitresSupports->rowCount(), 2);
    EXPECT_EQ(db.column(QStringLiteral(
                  "SELECT idcontrat||':'||nbtitres FROM castings WHERE idsupport=1 ORDER BY 1")),
              QStringList({"1:0", "1:1", "2:1"}));
    EXPECT_EQ(card->qCAST->rowCount(), 3);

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
    EXPECT_EQ(card->qCAST->rowCount(), 2);

    // A contract chosen for a new casting shows its artist once stored; a
    // drop on the card's tab goes to the castings by its key column.
    ui.messages.clear();
    card->aRattacherContrat->trigger();
    card->qCAST->setFieldValue(QStringLiteral("idcontrat"), Variant(3));
    card->qCAST->post();
    QCoreApplication::processEvents();
    const int added = card->qCAST->rowOfKey(card->qCAST->currentKey());
    EXPECT_EQ(card->qCAST->value(added, QStringLiteral("artiste")).toString(),
              QStringLiteral("Les Gratteurs"));
    card->dropRows(keyRows(QStringLiteral("idcontrat"), {3}));
    EXPECT_EQ(ui.messages, QStringList({"Le contrat est déjà présent sur ce support."}));
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM castings WHERE idsupport=1")), 3);

    ui.messages.clear();
    card->dropBoxSetReleases(keyRows(QStringLiteral("idsupport"), {2, 1, 3}));
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(db.column(QStringLiteral("SELECT idsupport::text FROM coffrets WHERE idcoffret=1 ORDER BY 1")),
              QStringList({"2", "3"}));
    EXPECT_EQ(card->qCoffrets->rowCount(), 2);

    // The new-item row starts a row of this box set; choosing the release
    // and posting stores it.
    card->LCOnglets->setCurrentIndex(TFFicheSupport::TabCoffret);
    card->BNouveauCoffret->click();
    ASSERT_EQ(card->qCoffrets->state(), DatasetState::Insert);
    EXPECT_EQ(card->qCoffrets->fieldValue(QStringLiteral("idcoffret")).toInt(), 1);
    card->qCoffrets->setFieldValue(QStringLiteral("idsupport"), Variant(1000));
    card->navCoffrets->click(ui::GridNavigator::Post);
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM coffrets WHERE idcoffret=1")), 3);

    // "Détacher" asks first; "Ouvrir contrat" on no casting does nothing.
    ui.answers = {Answer::No};
    card->aDetacherContrat->trigger();
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM castings WHERE idsupport=1")), 3);
    ui.answers = {Answer::Yes};
    card->aDetacherContrat->trigger();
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
    card->LCOnglets->setCurrentIndex(TFFicheSupport::TabTitres);
    card->qTitresSupports->setFieldValue(QStringLiteral("dealamont"), Variant(5.0));
    card->qSUP->setFieldValue(QStringLiteral("label"), Variant(QStringLiteral("Qel")));
    ui.answers = {Answer::Cancel};
    EXPECT_FALSE(card->close());
    EXPECT_EQ(ui.questions, QStringList({"Enregistrer les modifications ?"}));
    EXPECT_TRUE(card->isVisible());

    // "Annuler" drops the release's change; the track edit is still asked about.
    ui.questions.clear();
    ui.answers = {Answer::Yes};
    card->Bannuler->click();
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
    third->qSUP->setFieldValue(QStringLiteral("label"), Variant(QStringLiteral("Qel")));
    third->qCAST->setFieldValue(QStringLiteral("proratan"), Variant(75.0));
    third->BSave->click();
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
        card->LCOnglets->setCurrentIndex(TFFicheSupport::TabVentes);
        ASSERT_EQ(card->qVentes->rowCount(), 2);
        EXPECT_FALSE(card->VVentes->isColumnHidden(QStringLiteral("pays")));
        EXPECT_TRUE(card->VVentes->isColumnHidden(QStringLiteral("idvente")));
        EXPECT_EQ(card->VVentes->footerValue(QStringLiteral("qte")).toInt(), 5);
        card->VVentes->setColumnHidden(QStringLiteral("pays"), true);
        card->VVentes->setColumnHidden(QStringLiteral("upc"), false);
        EXPECT_TRUE(card->close());
    }
    auto card = test::openCard<TFFicheSupport>(db, 1);
    card->LCOnglets->setCurrentIndex(TFFicheSupport::TabVentes);
    EXPECT_TRUE(card->VVentes->isColumnHidden(QStringLiteral("pays")));
    EXPECT_FALSE(card->VVentes->isColumnHidden(QStringLiteral("upc")));

    ui.answers = {Answer::Yes};
    card->navVentes->click(ui::GridNavigator::Delete);
    EXPECT_EQ(ui.questions.size(), 1);
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM ventes")), 1);
    ui::openUserSettings()->remove(ui::settingsGroupForKey(TFFicheSupport::kSalesLayoutKey));
}
