/*
 * Checks how the project card attaches and detaches releases and titles, and how a newly saved
 * project reaches another open card. Drops are simulated by handing DraggedRows straight to the
 * card's drop methods, with no mouse involved. Membership is the idprojet column of supports and
 * titres, so the tests read that column by SQL after each action and compare it with the row
 * counts of the card's datasets. Queued answers decide the outcome of each confirmation.
 */
#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "appcore/ui/widgets/DraggedRows.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "entitylists/ProjectCardData.h"
#include "entitylists/ui/TFFicheProjet.h"
#include "entitylists/ui/TFFicheTitre.h"
#include "tests/entitylists/ui/CardTestSupport.h"
#include "tests/support/NamedChild.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace zelmo;
using entitylists::TFFicheProjet;

namespace
{

// Project 1 (empty) and project 2 holding release 3; releases 1 and 2 carry
// titles 1-2 and 3.
const char *kProjects = R"(
INSERT INTO projets (idprojet, nom) VALUES (1, 'Projet A'), (2, 'Projet B');
INSERT INTO supports (idsupport, nom, idprojet) VALUES (1, 'Album', NULL), (2, 'Single', NULL), (3, 'EP', 2);
INSERT INTO titres (idtitre, nom, idprojet) VALUES (1, 'T1', NULL), (2, 'T2', NULL), (3, 'T3', NULL), (4, 'T4', 2);
INSERT INTO titresupport (idtitre, idsupport) VALUES (1, 1), (2, 1), (3, 2), (4, 3);
SELECT setval('albums_id_seq', 10);
)";

// Builds a drag payload with a single key column. The column's name is what tells the card the
// kind of row being dropped: "idsupport" suits dropReleases and "idtitre" suits dropTitles, and
// the tests swap them to provoke the refusal.
ui::DraggedRows rowsOf(const char *column, const QVector<qint64> &keys)
{
    ui::DraggedRows rows;
    rows.columns = QStringList{QString::fromLatin1(column)};
    for (qint64 k : keys)
        rows.rows.append({Variant(k)});
    return rows;
}

} // namespace

TEST(ProjectCard, DroppedReleasesBringTheirTitlesOnYes)
{
    ZELMO_REQUIRE_PG();
    // The database and the card are created again for each answer, so the No run does not see
    // titles moved by the Yes run.
    for (Answer answer : {Answer::Yes, Answer::No}) {
        SCOPED_TRACE(answer == Answer::Yes ? "Yes" : "No");
        test::RecordingInteraction ui;
        test::CardDatabase db(QString::fromUtf8(kProjects));
        auto card = test::openCard<TFFicheProjet>(db, 1);
        EXPECT_EQ(card->windowTitle(), QStringLiteral("Projet Projet A"));
        ui.answers = {answer};
        card->dropReleases(rowsOf("idsupport", {1, 2, 3}));
        // Three releases are dropped but the question comes once for the whole drop.
        EXPECT_EQ(
            ui.questions,
            QStringList{"Souhaitez-vous également rattacher les titres liés à ce support à ce projet ?"});
        // Release 3 moves from project 2.
        EXPECT_EQ(
            db.column(QStringLiteral("SELECT idsupport::text FROM supports WHERE idprojet=1 ORDER BY 1")),
            (QStringList{"1", "2", "3"}));
        EXPECT_EQ(card->data().qSUP->rowCount(), 3);
        // With Yes, releases 1, 2 and 3 bring titles 1-2, 3 and 4, giving all four. With No the
        // releases still move but no title follows.
        EXPECT_EQ(db.column(QStringLiteral("SELECT idtitre::text FROM titres WHERE idprojet=1 ORDER BY 1")),
                  (answer == Answer::Yes ? QStringList{"1", "2", "3", "4"} : QStringList{}));
        // Title 4 starts in project 2 through its own idprojet. Yes takes it away, leaving 0; No
        // leaves it there although its release has moved.
        EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM titres WHERE idprojet=2")),
                  answer == Answer::Yes ? 0 : 1);

        // Titles on the releases grid are refused.
        card->dropReleases(rowsOf("idtitre", {1}));
        EXPECT_EQ(ui.messages, QStringList{"Vous devez faire glisser un support ici"});
    }
}

TEST(ProjectCard, DroppedTitlesMoveToTheProject)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db(QString::fromUtf8(kProjects));
    auto card = test::openCard<TFFicheProjet>(db, 1);
    // Title 4 comes from project 2 and title 1 has no project; both are moved without a question.
    card->dropTitles(rowsOf("idtitre", {4, 1}));
    EXPECT_EQ(db.column(QStringLiteral("SELECT idtitre::text FROM titres WHERE idprojet=1 ORDER BY 1")),
              (QStringList{"1", "4"}));
    EXPECT_EQ(card->data().qTitres->rowCount(), 2);
    card->dropTitles(rowsOf("idsupport", {1}));
    EXPECT_EQ(ui.messages, QStringList{"Vous devez faire glisser un titre ici"});
    EXPECT_TRUE(ui.questions.isEmpty());
}

TEST(ProjectCard, DetachingClearsOnlyTheProject)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    // Release 1 and its titles 1 and 2 are put in project 1 beforehand, so that detaching the
    // release could wrongly take the titles with it.
    test::CardDatabase db(QString::fromUtf8(kProjects) +
                          QStringLiteral("UPDATE supports SET idprojet=1 WHERE idsupport=1; "
                                         "UPDATE titres SET idprojet=1 WHERE idtitre IN (1, 2);"));
    auto card = test::openCard<TFFicheProjet>(db, 1);
    test::namedChild<QTabWidget>(card, "lgOnglets")->setCurrentIndex(TFFicheProjet::TabSupports);
    test::namedChild<QTabWidget>(card, "lgOnglets")->setCurrentIndex(TFFicheProjet::TabTitres);
    ASSERT_EQ(card->data().qSUP->rowCount(), 1);
    // Cancel on the navigator's Delete must leave the release attached.
    ui.answers = {Answer::Cancel};
    test::namedChild<ui::GridNavigator>(card, "navSupports")->click(ui::GridNavigator::Delete);
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM supports WHERE idprojet=1")), 1);
    ui.answers = {Answer::Yes};
    // This direct call words its question differently from the navigator's Delete, which is why
    // the two recorded questions differ.
    card->detachReleases(true);
    EXPECT_EQ(ui.questions, (QStringList{"Voulez-vous détacher ce(s) support(s) de ce projet ?",
                                         "Voulez-vous vraiment détacher ce support du projet ?"}));
    // Detaching sets idprojet to NULL on the row and keeps the row itself.
    EXPECT_EQ(
        db.count(QStringLiteral("SELECT count(*) FROM supports WHERE idprojet IS NULL AND idsupport=1")), 1);
    EXPECT_EQ(card->data().qSUP->rowCount(), 0);
    // The release's titles stay in the project; nothing is deleted.
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM titres WHERE idprojet=1")), 2);
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM supports")), 3);

    // Titles: one question per selected title.
    ui.questions.clear();
    test::namedChild<ui::GridView>(card, "tvTitres")->selectSourceRows({0, 1});
    // Two titles are selected and each gets its own answer: Yes detaches one, Cancel keeps the
    // other, so one of the two remains in the project.
    ui.answers = {Answer::Yes, Answer::Cancel};
    test::namedChild<ui::GridNavigator>(card, "navTitres")->click(ui::GridNavigator::Delete);
    EXPECT_EQ(ui.questions.size(), 2);
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM titres WHERE idprojet=1")), 1);
    EXPECT_EQ(card->data().qTitres->rowCount(), 1);
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM titres")), 4);
}

// A saved project name shows in an open title card's project list.
TEST(ProjectCard, ASavedNameReachesOpenCards)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db(QString::fromUtf8(kProjects));
    // The title card is opened before the project exists. Its list can therefore show the new name
    // only if it is updated while the card is open.
    auto title = test::openCard<entitylists::TFFicheTitre>(db, 1);
    auto card = test::openCard<TFFicheProjet>(db, -1);
    // The card was opened with -1, so a record must be started before a field can be set.
    card->startNewRecord();
    card->data().qProjets->setFieldValue(QStringLiteral("nom"), Variant(QStringLiteral("Nouveau projet")));
    // The window title follows the field at once, before anything is saved.
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Projet Nouveau projet"));
    test::namedChild<QPushButton>(card, "BSaveNoClose")->click();
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('|')).toStdString();
    // findText returns -1 when the text is absent, so 0 or more means the project is listed.
    EXPECT_GE(test::namedChild<QComboBox>(title, "CBProjet")->findText(QStringLiteral("Nouveau projet")), 0);
    // The test never sets created, so a non-null value shows that it is filled in when a project
    // is added.
    EXPECT_EQ(db.count(QStringLiteral(
                  "SELECT count(*) FROM projets WHERE nom='Nouveau projet' AND created IS NOT NULL")),
              1);
}
