/*
 * Drives the pre flight checks window against the demo database and the shipped rule files:
 * running the tests, listing rows, repairing them and switching the language. The fixture first
 * loads the database, adds a title that one test must find, and points the program and language
 * folders at the resources; open() then builds a window that reports double clicks into the clicks
 * list. Answers to questions are queued in interaction before a button is pressed. The program
 * folder and the language are shared by the whole process, so TearDown sets them again after each
 * test.
 */
#include "appcore/rules/RuleFile.h"
#include "appcore/startup/StartupValues.h"
#include "appcore/translation/LanguageController.h"
#include "appcore/translation/LanguageManager.h"
#include "appcore/ui/rules/TFPreFlightChecks.h"
#include "appcore/ui/rules/TfrmQueryBot.h"
#include "appcore/ui/widgets/GridView.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace zelmo;

namespace
{

// The demo database with the shipped rule files in the program folder.
struct PreFlightFixture : ::testing::Test {
    // Held by pointer so that the connection is made in SetUp, after ZELMO_REQUIRE_PG, and not
    // together with the fixture.
    std::unique_ptr<test::SchemaConnection> pg;
    test::RecordingInteraction interaction;
    QString previousProgramDir;
    QList<std::pair<QString, Variant>> clicks;

    void SetUp() override
    {
        ZELMO_REQUIRE_PG();
        pg = std::make_unique<test::SchemaConnection>();
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no test
        // runs on a half loaded database.
        ASSERT_EQ(test::loadDemo(pg->database.conninfo()), "");
        // The one title without a contract. The first test expects a count of 1 and finds the key
        // 9001 again in the opened list.
        pg->connection.exec(
            QStringLiteral("INSERT INTO titres (idtitre, nom) VALUES (9001, 'Sans contrat')"));
        // The folder is derived from one file known to be in it: absolutePath() drops the file
        // name and leaves the directory.
        const QString resources = QFileInfo(test::resourcePath(QStringLiteral("CheckRI.xml"))).absolutePath();
        previousProgramDir = startupValues().ProgramDir;
        startupValues().ProgramDir = withTrailingSlash(resources);
        LanguageManager::instance().setDataFolder(resources + QStringLiteral("/lang"));
    }
    void TearDown() override
    {
        // The folder goes back to its remembered value, the language to a fixed fr, which the
        // French captions expected in the tests depend on.
        startupValues().ProgramDir = previousProgramDir;
        LanguageController::instance().setLanguage(QStringLiteral("fr"));
    }
    std::unique_ptr<TFPreFlightChecks> open(const QString &file = QStringLiteral("PreFlightChecks.xml"))
    {
        // The callback captures the fixture and appends to clicks, so a window must not outlive
        // its test; the tests hold it in a local unique_ptr.
        return std::make_unique<TFPreFlightChecks>(pg->connection, file,
                                                   [this](const QString &key, const Variant &value) {
                                                       clicks.append({key, value});
                                                   });
    }
    // The action buttons of a grid row, in order.
    static QList<QPushButton *> buttons(TfrmQueryBot *frame, int row)
    {
        // Column 2 holds a widget with the buttons instead of an item. The row must exist, since
        // the cell widget is used without a null check; callers assert the row first.
        return frame->grid()->cellWidget(row, 2)->findChildren<QPushButton *>();
    }
    static int rowOf(TfrmQueryBot *frame, const QString &name)
    {
        // Compares the caption in column 0 exactly and gives -1 when it is absent. Look rows up
        // again after a run, because the order changes: "Titres sans contrat" is row 1 in a fresh
        // window and row 0 once the tests have run.
        for (int r = 0; r < frame->grid()->rowCount(); ++r)
            if (frame->grid()->item(r, 0)->text() == name)
                return r;
        return -1;
    }
};

TEST_F(PreFlightFixture, ListsTheRowsOfATestAndOpensCardsOnDoubleClick)
{
    // The folder in this path does not exist, yet the window opens: the rule file is found by its
    // name in the program folder set up above.
    auto window = open(QStringLiteral("/somewhere/else/PreFlightChecks.xml"));
    TfrmQueryBot *frame = window->frmQueryBot1;
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pre flight checks"));
    EXPECT_EQ(frame->lErrors->text(), QStringLiteral("Appuyez sur \"Tester\""));
    ASSERT_EQ(frame->grid()->rowCount(), 11);

    frame->bTester->click();
    EXPECT_EQ(frame->grid()->item(0, 1)->data(Qt::DisplayRole).toLongLong(), 1)
        << "the test with defects first";
    const int row = rowOf(frame, QStringLiteral("Titres sans contrat"));
    ASSERT_EQ(row, 0);
    EXPECT_EQ(frame->grid()->currentRow(), 0);

    const QList<QPushButton *> actions = buttons(frame, row);
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Lister"));
    actions[0]->click();
    // Lets work posted by the click finish before the list is read.
    QApplication::processEvents();
    ASSERT_EQ(window->vList->visibleRowCount(), 1);
    window->vList->focusSourceRow(0);
    window->vListDblClick();
    // One double click reports four key and value pairs for the focused row, starting with idtitre
    // and then nom.
    ASSERT_EQ(clicks.size(), 4);
    EXPECT_EQ(clicks[0].first, QStringLiteral("idtitre"));
    EXPECT_EQ(clicks[0].second.toInt(), 9001);
    EXPECT_EQ(clicks[1].first, QStringLiteral("nom"));
    EXPECT_TRUE(interaction.messages.isEmpty()) << interaction.messages.join("\n").toStdString();
}

TEST_F(PreFlightFixture, ARepairButtonAsksThenShowsTheRowsItChanged)
{
    // Creates the defect to repair. Two rows are emptied, which is where the 2 in the expected
    // message comes from.
    pg->connection.exec(
        QStringLiteral("UPDATE beneficiaires SET enanglais = NULL WHERE idbeneficiaire IN (1, 2)"));
    auto window = open();
    TfrmQueryBot *frame = window->frmQueryBot1;
    const int row = rowOf(frame, QStringLiteral("Bénéficiaires sans langue"));
    ASSERT_GE(row, 0);
    const QList<QPushButton *> actions = buttons(frame, row);
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Mettre en français"));
    EXPECT_EQ(actions[1]->property("tag").toInt(), 5) << "ids count the actions of every test before";

    // The first click gets Cancel and must leave the label as it was; the second gets Yes and runs
    // the repair. Both clicks ask, hence two questions.
    interaction.answers = {Answer::Cancel, Answer::Yes};
    actions[1]->click();
    QApplication::processEvents();
    EXPECT_EQ(frame->lErrors->text(), QStringLiteral("Appuyez sur \"Tester\""));
    actions[1]->click();
    QApplication::processEvents();
    EXPECT_EQ(interaction.questions.size(), 2);
    EXPECT_EQ(frame->lErrors->text(), QStringLiteral("2 ligne(s) affectée(s)"));
    // Reads the table itself, so the message alone cannot make the test pass.
    EXPECT_EQ(pg->connection
                  .selectValue(QStringLiteral("SELECT count(*) FROM beneficiaires WHERE enanglais IS NULL"))
                  .toInt(),
              0);
}

TEST_F(PreFlightFixture, OnlyListActionsFillTheList)
{
    auto window = open();
    // Calls the handler directly with an action kind and a statement, without going through a
    // button. Both statements yield one row, so the kind alone decides between 0 and 1 listed
    // rows.
    window->queryBotCte(window->frmQueryBot1, QStringLiteral("setri"), QStringLiteral("SELECT 1 AS a"));
    EXPECT_EQ(window->vList->visibleRowCount(), 0);
    window->queryBotCte(window->frmQueryBot1, QStringLiteral("list"),
                        QStringLiteral("SELECT 1 AS a, 2 AS b"));
    EXPECT_EQ(window->vList->visibleRowCount(), 1);
}

TEST_F(PreFlightFixture, TheTestsFollowTheLanguage)
{
    auto window = open();
    TfrmQueryBot *frame = window->frmQueryBot1;
    // The window is already open when the language changes, so its captions have to be replaced in
    // place, and back again with fr.
    LanguageController::instance().setLanguage(QStringLiteral("en"));
    EXPECT_EQ(frame->grid()->item(1, 0)->text(), QStringLiteral("Titles without contract"));
    EXPECT_EQ(frame->bTester->text(), QStringLiteral("Test"));
    LanguageController::instance().setLanguage(QStringLiteral("fr"));
    EXPECT_EQ(frame->grid()->item(1, 0)->text(), QStringLiteral("Titres sans contrat"));
    EXPECT_EQ(frame->bTester->text(), QStringLiteral("Tester"));
}

TEST_F(PreFlightFixture, AMissingRuleFileKeepsTheWindowFromOpening)
{
    // The error leaves the constructor, so make_unique hands out no window at all.
    EXPECT_THROW(open(QStringLiteral("NoSuchRules.xml")), RuleFileError);
}

} // namespace
