/*
 * Checks how the console reads its query files and what the window then shows of them. The first
 * test feeds fragments straight to a request object under the console profile and inspects its
 * name, parameters and columns, with no window or database involved. The other tests write files
 * through the fixture and open the real window: one follows a file from its chooser row through
 * load, run, grid and reload, the other names a single query that runs at once. Files have to be
 * written before the window is opened, as the chooser is read right after that.
 */
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridView.h"
#include "sqladmin/QueryModel.h"
#include "sqladmin/ui/QueryResultsView.h"
#include "tests/sqladmin/console_window_support.h"
#include "tests/support/QStringPrinter.h"

#include <QComboBox>
#include <QLabel>
#include <QStandardItemModel>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::sqladmin;

TEST(SqlConsoleReader, KeepsWhatTheConsoleKeeps)
{
    // 26 letters and 4 digits make 30 characters, so a cut to 20 keeps "abcdefghijklmnopqrst".
    const QString long30 = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");
    struct Case {
        const char *what;
        QByteArray body;
        std::function<void(const TqelRequete &)> check;
    };
    const std::vector<Case> cases = {
        {"long names cut to their capacities",
         "<param name=\"" + long30.toUtf8() + "\" type=\"INT\" label=\"" + QByteArray(90, 'L') +
             "\" />"
             "<field name=\"" +
             long30.toUtf8() + "\" type=\"int\" format=\"" + QByteArray(25, '0') + "\" label=\"" +
             QByteArray(90, 'C') + "\" />",
         [&](const TqelRequete &q) {
             // Names keep 20 of 30 characters, labels 80 of 90 and formats 20 of 25. The
             // parameter's type is written INT in the body and comes out in lower case.
             EXPECT_EQ(q.FParams.GetItem(0)->name, long30.left(20));
             EXPECT_EQ(q.FParams.GetItem(0)->typ, QStringLiteral("int"));
             EXPECT_EQ(q.FParams.GetItem(0)->libelle.size(), 80);
             EXPECT_EQ(q.FColumns.GetItem(0)->name, long30.left(20));
             EXPECT_EQ(q.FColumns.GetItem(0)->libelle.size(), 80);
             EXPECT_EQ(q.FColumns.GetItem(0)->format.size(), 20);
         }},
        {"datetime cut to dat, a dat default ignored, an int default not a number is 0",
         "<field name=\"quand\" type=\"DateTime\" format=\"YYYY\" />"
         "<param name=\"d\" type=\"dat\" default=\"2024-01-01\" />"
         "<param name=\"n\" type=\"int\" default=\"douze\" />",
         [](const TqelRequete &q) {
             // The type comes out both shortened and in lower case, and the format is lowered too:
             // YYYY gives yyyy.
             EXPECT_EQ(q.FColumns.GetItem(0)->typ, QStringLiteral("dat"));
             EXPECT_EQ(q.FColumns.GetItem(0)->format, QStringLiteral("yyyy"));
             // Parameters are read by position, in the order of their elements: index 0 is d,
             // index 1 is n.
             EXPECT_TRUE(q.FParams.GetItem(0)->default_.isNull());
             EXPECT_EQ(q.FParams.GetItem(1)->default_.toInt64(), 0);
         }},
        {"two query elements: the last wins",
         "<query name=\"Un\" desc=\"premier\"><![CDATA[SELECT 1]]></query>"
         "<query name=\"Deux\" desc=\"second\" name_en=\"Two\"><![CDATA[SELECT 2]]></query>",
         [](const TqelRequete &q) {
             // Name, description and statement are all taken from the second element. That element
             // also carries name_en, yet FName_EN stays empty under this profile.
             EXPECT_EQ(q.FName, QStringLiteral("Deux"));
             EXPECT_EQ(q.FDescription, QStringLiteral("second"));
             EXPECT_EQ(q.FQuery.trimmed(), QStringLiteral("SELECT 2"));
             EXPECT_TRUE(q.FName_EN.isEmpty());
         }},
        {"a field without name stays an empty entry",
         "<field type=\"int\" label=\"x\" total=\"1\" groupe=\"1\" isInvisible=\"1\" />",
         [](const TqelRequete &q) {
             // Stops here if the entry was dropped, because the next line dereferences item 0. The
             // entry counts even though its label and its three flags are discarded along with the
             // missing name.
             ASSERT_EQ(q.FColumns.Count(), 1);
             const TSQLColumn &c = *q.FColumns.GetItem(0);
             EXPECT_TRUE(c.name.isEmpty() && c.libelle.isEmpty());
             EXPECT_FALSE(c.total || c.group || c.isInvisible);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new request for each case keeps the columns and parameters of one body out of the
        // next.
        TqelRequete q;
        q.LoadFromBytes(test::consoleQueryFile(c.body), QueryReadProfile::Console);
        c.check(q);
    }
}

TEST(SqlConsoleReader, QueryListTitlesAndDateColumns)
{
    ZELMO_REQUIRE_PG();
    test::ConsoleFixture f;
    // One file with two queries, not in alphabetical order, gives two chooser rows. The first
    // field is matched to the date column by name; the second has no name, which sets up the
    // caption check further down.
    f.write("ZELMO_deux.sql",
            "<query name=\"B Première\" desc=\"d1\" category=\"c\"><![CDATA[SELECT 1]]></query>"
            "<query name=\"A Seconde\" desc=\"d2\"><![CDATA[SELECT date '2024-03-05' AS quand, "
            "timestamp '2024-03-05 10:00' AS t, 1 AS anonyme]]></query>"
            "<field name=\"quand\" type=\"datetime\" format=\"yyyy\" />"
            "<field type=\"int\" label=\"rien\" />");
    f.write("zelmo_minuscules.sql", "<query name=\"C minuscules\"/>");
    f.write("casse.sql", "<query name=\"D perso\"/>", true);
    // The body breaks off inside a tag, so it cannot be parsed.
    f.write("cassé.sql", "<queries><query name=");
    auto w = f.open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Requête SQL"));
    EXPECT_FALSE(w->isChild());
    // The unreadable file is reported, the others listed.
    ASSERT_EQ(f.interaction.messages.size(), 1);
    EXPECT_TRUE(f.interaction.messages.first().startsWith(QStringLiteral("Problème à la lecture de ")));
    // The model holds the query name in column 0, the official mark in column 3 and the file in
    // column 4. The static_cast is not checked at run time, so it has to change together with the
    // chooser's model type.
    auto *model = static_cast<QStandardItemModel *>(w->queryChooser()->model());
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r)
        rows << QStringLiteral("%1|%2|%3")
                    .arg(model->item(r, 0)->text(),
                         model->item(r, 3)->checkState() == Qt::Checked ? "O" : "-",
                         model->item(r, 4)->text());
    // Rows are ordered by query name, not by position in the file: A comes before B although B is
    // written first. The official mark follows the prefix of the file name and case counts, so
    // zelmo_minuscules.sql gets none while ZELMO_deux.sql does.
    EXPECT_EQ(rows, QStringList({"A Seconde|O|ZELMO_deux.sql", "B Première|O|ZELMO_deux.sql",
                                 "C minuscules|-|zelmo_minuscules.sql", "D perso|-|casse.sql"}));
    EXPECT_EQ(w->queryChooser()->maxVisibleItems(), 20);

    // Either row loads the whole file: the second statement, title and subtitle.
    w->queryChooser()->setCurrentIndex(1);
    // QComboBox emits activated for a user's choice, not for setCurrentIndex(), so the test emits
    // it by hand to trigger the load.
    emit w->queryChooser()->activated(1);
    EXPECT_EQ(w->titleLabel()->text(), QStringLiteral("A Seconde"));
    EXPECT_EQ(w->subtitleLabel()->text(), QStringLiteral("d2"));
    // Both field elements count, the nameless one included.
    EXPECT_EQ(w->SQLcolumns().Count(), 2);
    w->BExecuterClick();
    ASSERT_TRUE(test::ConsoleFixture::waitForRun(*w));
    EXPECT_EQ(w->panelText(0), QStringLiteral("1 ligne(s)"));
    ui::GridModel *grid = w->results()->grid()->gridModel();
    // "datetime" read as "dat" formats the date column; the nameless field touches nothing.
    EXPECT_EQ(grid->displayText(0, grid->columnOf("quand")), QStringLiteral("2024"));
    // The nameless field is labelled "rien"; the third column still shows its own name, so that
    // label was not applied to it.
    EXPECT_EQ(grid->caption(grid->columnOf("anonyme")), QStringLiteral("anonyme"));

    // "Reload" reads the chosen file again.
    f.write("ZELMO_deux.sql", "<query name=\"A Seconde\" desc=\"relue\"><![CDATA[SELECT 3]]></query>");
    w->findChild<QToolButton *>(QStringLiteral("bReload"))->click();
    EXPECT_EQ(w->subtitleLabel()->text(), QStringLiteral("relue"));
    // The new body declares no field, so the reload has to replace the two earlier settings
    // instead of adding to them.
    EXPECT_EQ(w->SQLcolumns().Count(), 0);
    f.write("ZELMO_deux.sql", "<query name=\"A Seconde\" desc=\"d2\"><![CDATA[SELECT 1]]></query>"
                              "<field name=\"x\" /><field name=\"y\" />");
    w->findChild<QToolButton *>(QStringLiteral("bReload"))->click();

    // Editing keeps the file's settings; "Effacer" drops them.
    w->sqlEditor()->setPlainText(QStringLiteral("SELECT 2"));
    // The typed statement replaces the one from the file, but the fields x and y from the reload
    // just above remain.
    EXPECT_EQ(w->SQLcolumns().Count(), 2);
    w->Clear();
    EXPECT_EQ(w->SQLcolumns().Count(), 0);
    EXPECT_TRUE(w->sqlEditor()->toPlainText().isEmpty());

    // An empty prefix makes every query official.
    auto all = f.open(QString(), QString());
    auto *allModel = static_cast<QStandardItemModel *>(all->queryChooser()->model());
    for (int r = 0; r < allModel->rowCount(); ++r)
        EXPECT_EQ(allModel->item(r, 3)->checkState(), Qt::Checked);
}

TEST(SqlConsoleReader, SingleQueryModeRunsAtOnce)
{
    ZELMO_REQUIRE_PG();
    test::ConsoleFixture f;
    f.write("ZELMO_check_x.sql", "<query name=\"Contrôle\" desc=\"Sous-titre\">"
                                 "<![CDATA[SELECT g FROM generate_series(1, 3) g]]></query>");
    try {
        // A normal return reaches FAIL(), which ends the test, so the message is checked only
        // after a std::runtime_error.
        f.open(QStringLiteral("absent"));
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Erreur: la requête absent.sql n'existe pas"));
    }
    try {
        // A name that already has an extension is kept as it is, so the message says
        // ZELMO_check_x.txt, whereas the bare name above was completed to absent.sql.
        f.open(QStringLiteral("ZELMO_check_x.txt"));
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Erreur: la requête ZELMO_check_x.txt n'existe pas"));
    }
    auto w = f.open(QStringLiteral("ZELMO_check_x"));
    EXPECT_EQ(w->singleQueryFile(), QStringLiteral("ZELMO_check_x.sql"));
    w->show();
    // The query starts by itself: nothing in this test clicks the execute button.
    ASSERT_TRUE(test::ConsoleFixture::waitForRun(*w));
    EXPECT_EQ(w->panelText(0), QStringLiteral("3 ligne(s)"));
    // isVisible() is false for every child of a hidden window, so show() has to come first for
    // these checks to prove anything.
    EXPECT_FALSE(w->mainBar()->isVisible());
    EXPECT_FALSE(w->chartBar()->isVisible());
    EXPECT_FALSE(w->tablesButton()->isVisible());
    EXPECT_FALSE(w->sqlEditor()->isVisible());
    EXPECT_TRUE(w->titlePanel()->isVisible());
    EXPECT_EQ(w->titleLabel()->text(), QStringLiteral("Contrôle"));
    EXPECT_TRUE(w->titleLabel()->font().bold());
    EXPECT_EQ(w->titleLabel()->font().pixelSize(), 16);
    EXPECT_GT(w->subtitleLabel()->indent(), 0);
    w->close();
}
