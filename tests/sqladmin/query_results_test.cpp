/*
 * Runs statements on PostgreSQL and checks what the results view makes of them: grouping,
 * captions, formats, totals, row editing, filtering, the pivot and the exported files. Most tests
 * call ShowResults directly with a result set and a list of TSQLColumn definitions, then question
 * the grid or the dataset behind it. The pivot and export test goes through the whole query window
 * instead, where a run is asynchronous and has to be waited for before anything is read. Exported
 * files are read back by a small Python script, independently of the code that wrote them.
 */
#include "appcore/data/Dataset.h"
#include "appcore/data/PivotModel.h"
#include "appcore/services/CardOpeners.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/PivotView.h"
#include "sqladmin/ui/QueryResultsView.h"
#include "sqladmin/ui/SqlEditor.h"
#include "tests/sqladmin/query_window_support.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/ScratchConnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/HeaderStrip.h"

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::sqladmin;

namespace
{

// Returns the entry that the list holds, so a caller can set a flag in the same expression. The
// label starts as the name, which is why captions repeat it unless a test changes it.
TSQLColumn *define(TSqlColumnList &list, const char *name, const char *typ = "str", const char *format = "")
{
    TSQLColumn *c = list.Add();
    c->name = QString::fromLatin1(name);
    c->typ = QString::fromLatin1(typ);
    c->format = QString::fromLatin1(format);
    c->libelle = c->name;
    return c;
}

// What Python reads back from a written file, as JSON.
QJsonArray readBack(const char *script, const QString &file)
{
    // The system's interpreter comes first because the python3-openpyxl package installs for that
    // one; another python3 found on the PATH may lack the module.
    const QString interpreter = QFile::exists(QStringLiteral("/usr/bin/python3"))
                                    ? QStringLiteral("/usr/bin/python3")
                                    : QStringLiteral("python3");
    QProcess python;
    python.start(interpreter, {QStringLiteral("-c"), QString::fromUtf8(script), file});
    // Also covers an interpreter that does not start. The failure is recorded and an empty array
    // returned, so the caller's ASSERT on the size stops the test before it indexes rows.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "python3 reader failed (install python3-openpyxl): "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// The utf-8-sig codec removes a byte order mark when there is one; otherwise it would stick to the
// first header cell. Every cell comes back as a string, numbers included.
const char *kCsv = R"(
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    print(json.dumps(list(csv.reader(f, delimiter='\t'))))
)";

const char *kXlsx = R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([[c.value for c in row] for row in ws.iter_rows()]))
)";

} // namespace

TEST(QueryResults, ColumnDefinitions)
{
    ZELMO_REQUIRE_PG();
    test::ScratchConnection db;
    const db::ResultSet rs = db.connection.exec(QStringLiteral(
        "SELECT * FROM (VALUES ('x', 'p', 12, 'texte', 1.5::numeric(12,2)), ('y', 'p', 3, 'autre', 2.5), "
        "('x', 'q', 5, 'texte', NULL)) AS v(a, b, \"Montant\", lib, prix)"));
    TSqlColumnList defs;
    // The result names its second column b while the definition says B; both become grouping
    // levels.
    define(defs, "a")->group = true;
    define(defs, "B")->group = true; // names compared without case
    TSQLColumn *montant = define(defs, "MONTANT", "int", "0.00");
    montant->total = true;
    montant->libelle = QStringLiteral("Montant HT");
    define(defs, "lib", "int", "0.00")->isInvisible = true; // a number format on text does nothing
    // Asks for a total and a count on the same column, to see which of the two the footer and the
    // group rows keep.
    TSQLColumn *prix = define(defs, "prix", "dbl", "0.000");
    prix->total = true;
    prix->count = true;

    QueryResultsView view;
    QStringList statuses;
    QString status = QStringLiteral("3 résultat(s)");
    // Stands in for the window's status line with a getter and a setter. The view reads the text
    // before it starts and puts it back at the end, which is why the last status recorded is "3
    // résultat(s)" again.
    view.setStatusLine({[&] { return status; },
                        [&](const QString &s) {
                            statuses << s;
                            status = s;
                        }});
    view.ShowResults(rs, defs, {&db.connection, QString(), {}});
    ui::GridView *g = view.grid();
    EXPECT_EQ(statuses,
              QStringList({"Chargement des résultats...", "Adaptation des colonnes...", "3 résultat(s)"}));
    // The last grouped column in result order is the outer level.
    EXPECT_EQ(g->groupColumns(), QStringList({"b", "a"}));
    ui::GridModel *m = g->gridModel();
    const int cm = m->columnOf(QStringLiteral("Montant"));
    EXPECT_EQ(m->caption(cm), QStringLiteral("Montant HT"));
    // The format 0.00 gives two decimals, written with a comma. Row 0 of the grid model is the
    // first row of the result, whatever the grouping.
    EXPECT_EQ(m->displayText(0, cm), QStringLiteral("12,00"));
    EXPECT_EQ(g->footerSummary(QStringLiteral("Montant")), SummaryKind::Sum);
    // 12 + 3 + 5 over the three rows.
    EXPECT_EQ(g->footerValue(QStringLiteral("Montant")).toInt64(), 20);
    EXPECT_EQ(g->footerSummary(QStringLiteral("prix")), SummaryKind::Count); // the count wins
    // The group rows show the sum and the count.
    EXPECT_EQ(g->groupSummary(QStringLiteral("prix")), SummaryKind::Sum);
    ui::GridGroupModel *groups = g->groupModel();
    const QModelIndex outer = groups->index(0, 0); // b = "p"
    ASSERT_TRUE(groups->isGroupRow(outer));
    // The group p holds the prices 1.5 and 2.5: their sum in the format 0.000 is 4,000 and their
    // count is 2.
    EXPECT_EQ(groups->index(0, m->columnOf(QStringLiteral("prix"))).data().toString(),
              QStringLiteral("4,000 ; 2"));
    // Two and not three, as the NULL price is not counted.
    EXPECT_EQ(g->footerValue(QStringLiteral("prix")).toInt64(), 2);
    EXPECT_TRUE(g->isColumnHidden(QStringLiteral("lib")));
    // A hidden column keeps its place and its data in the model; only the display leaves it out.
    EXPECT_EQ(m->displayText(0, m->columnOf(QStringLiteral("lib"))), QStringLiteral("texte"));
    EXPECT_EQ(m->caption(m->columnOf(QStringLiteral("b"))), QStringLiteral("B"));

    // A result without definitions shows plain columns; the reset empties the grid.
    view.ResetResultGrid();
    // The same view is used again below, so groups and captions of the first run must not leak
    // into the second.
    EXPECT_EQ(view.rowCount(), 0);
    view.ShowResults(rs, TSqlColumnList(), {&db.connection, QString(), {}});
    EXPECT_TRUE(g->groupColumns().isEmpty());
    // The column number found earlier still holds because the same result is shown. The caption
    // goes back to the column's own name.
    EXPECT_EQ(m->caption(cm), QStringLiteral("Montant"));
}

TEST(QueryResults, EditModeWritesOneRow)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection db;
    test::RecordingInteraction interaction;
    // The table doublons has the key value 1 twice, for the refused write at the end of the test.
    db.connection.execScript(
        QStringLiteral("INSERT INTO titres(idtitre, nom, isrc) VALUES (1, 'Un', 'A'), (2, 'Deux', "
                       "'B'); CREATE TABLE doublons(k int, v text); INSERT INTO doublons VALUES "
                       "(1, 'a'), (1, 'b'), (2, 'c');"));
    const QString sql =
        QStringLiteral("SELECT idtitre, nom, isrc, upper(nom) AS grand FROM titres ORDER BY idtitre");
    TSqlColumnList defs;
    define(defs, "idtitre", "int")->iskey = true;
    define(defs, "nom")->allowModification = true;
    define(defs, "grand")->allowModification = true; // computed: stays read only
    QueryResultsView view;
    view.ShowResults(db.connection.exec(sql), defs, {&db.connection, sql, {}});

    // Two keys, then none: a message each, the grid stays read only.
    defs.GetItem(1)->iskey = true;
    view.toggleEditMode();
    defs.GetItem(1)->iskey = false;
    defs.GetItem(0)->iskey = false;
    view.toggleEditMode();
    EXPECT_EQ(interaction.messages, QStringList({"Vous avez 2 keys déclarées, une seule autorisée",
                                                 "Aucun champ \"key\" déclaré"}));
    EXPECT_FALSE(view.isEditMode());
    defs.GetItem(0)->iskey = true;
    view.toggleEditMode();
    ASSERT_TRUE(view.isEditMode());
    Dataset *ds = view.dataset();
    ds->setCurrentRow(1);
    // This column comes straight from the table, but its definition lacks allowModification, and
    // the dataset refuses it at once, not at the write.
    EXPECT_THROW(ds->setFieldValue(QStringLiteral("isrc"), QStringLiteral("Z")), db::DbError);
    EXPECT_THROW(ds->setFieldValue(QStringLiteral("grand"), QStringLiteral("Z")), db::DbError);
    // The new value waits in the dataset until postEdits sends it.
    ds->setFieldValue(QStringLiteral("nom"), QStringLiteral("Deux bis"));
    view.postEdits();
    // Both names are read in key order: the second has changed and the first has not, so the
    // update touched only the current row.
    EXPECT_EQ(
        db.connection.selectValue(QStringLiteral("SELECT string_agg(nom, ',' ORDER BY idtitre) FROM titres"))
            .toString(),
        QStringLiteral("Un,Deux bis"));
    // The refresh reads the rows again and stays in edit mode.
    db.connection.exec(QStringLiteral("UPDATE titres SET nom = 'Un ter' WHERE idtitre = 1"));
    view.navigator()->click(ui::GridNavigator::Refresh);
    ASSERT_TRUE(view.isEditMode());
    EXPECT_EQ(view.dataset()->value(0, QStringLiteral("nom")).toString(), QStringLiteral("Un ter"));

    // A key that designates two rows is refused and nothing changes.
    const QString dup = QStringLiteral("SELECT k, v FROM doublons ORDER BY v");
    TSqlColumnList dupDefs;
    define(dupDefs, "k", "int")->iskey = true;
    define(dupDefs, "v")->allowModification = true;
    QueryResultsView second;
    second.ShowResults(db.connection.exec(dup), dupDefs, {&db.connection, dup, {}});
    second.toggleEditMode();
    ASSERT_TRUE(second.isEditMode());
    // Row 0 is (1, 'a'). An update by k = 1 would also hit (1, 'b').
    second.dataset()->setCurrentRow(0);
    second.dataset()->setFieldValue(QStringLiteral("v"), QStringLiteral("changed"));
    EXPECT_THROW(second.postEdits(), db::DbError);
    EXPECT_EQ(db.connection.selectValue(QStringLiteral("SELECT string_agg(v, ',' ORDER BY v) FROM doublons"))
                  .toString(),
              QStringLiteral("a,b,c"));
    // The refused write must not leave a transaction open or failed on the connection, or the next
    // statement run there would suffer from it.
    EXPECT_EQ(db.connection.transactionStatus(), db::TransactionStatus::Idle);
}

// Each edited column is written to the column it comes from: an alias that
// carries another column's name writes its own source, and a column that is
// computed or read from another table than the key's cannot be edited.
TEST(QueryResults, EditModeWritesEachColumnToItsOwnSource)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection db;
    test::RecordingInteraction interaction;
    db.connection.execScript(QStringLiteral(
        "INSERT INTO projets(idprojet, nom) VALUES (5, 'Projet');"
        "INSERT INTO titres(idtitre, nom, interprete, idprojet) VALUES (1, 'Été indien', 'Joe', 5);"));
    // The alias nom holds the performer while titres has a column nom of its own, so a write that
    // trusted the alias would overwrite the title.
    const QString sql =
        QStringLiteral("SELECT t.idtitre AS cle, t.interprete AS nom, p.nom AS projet, t.nom || '!' AS cri "
                       "FROM titres t LEFT JOIN projets p ON p.idprojet = t.idprojet");
    TSqlColumnList defs;
    define(defs, "cle", "int")->iskey = true;
    define(defs, "nom")->allowModification = true;
    define(defs, "projet")->allowModification = true;
    define(defs, "cri")->allowModification = true;
    QueryResultsView view;
    view.ShowResults(db.connection.exec(sql), defs, {&db.connection, sql, {}});
    view.toggleEditMode();
    ASSERT_TRUE(view.isEditMode());
    Dataset *ds = view.dataset();
    // The source name is that of the table's column. It is empty for projet, which belongs to
    // another table than the key.
    EXPECT_EQ(ds->sourceColumn(QStringLiteral("nom")), QStringLiteral("interprete"));
    EXPECT_EQ(ds->sourceColumn(QStringLiteral("projet")), QString());
    EXPECT_THROW(ds->setFieldValue(QStringLiteral("projet"), QStringLiteral("Autre")), db::DbError);
    EXPECT_THROW(ds->setFieldValue(QStringLiteral("cri"), QStringLiteral("Z")), db::DbError);
    ds->setFieldValue(QStringLiteral("nom"), QStringLiteral("Joe Dassin"));
    view.postEdits();
    // Reads all three candidates directly: only interprete may have changed, not the title that
    // shares the alias nor the project's name.
    const db::ResultSet after = db.connection.exec(QStringLiteral(
        "SELECT t.nom, t.interprete, p.nom FROM titres t JOIN projets p ON p.idprojet = t.idprojet"));
    EXPECT_EQ(after.text(0, 0), QStringLiteral("Été indien"));
    EXPECT_EQ(after.text(0, 1), QStringLiteral("Joe Dassin"));
    EXPECT_EQ(after.text(0, 2), QStringLiteral("Projet"));
    // The row read back after the write keeps each value in its own column.
    EXPECT_EQ(ds->value(0, QStringLiteral("nom")).toString(), QStringLiteral("Joe Dassin"));
    EXPECT_TRUE(interaction.messages.isEmpty()) << interaction.messages.join(u'|').toStdString();

    // The table read twice: which row a column comes from cannot be told.
    db.connection.exec(
        QStringLiteral("INSERT INTO titres(idtitre, nom, interprete) VALUES (2, 'Deux', 'Lui')"));
    const QString twice =
        QStringLiteral("SELECT a.idtitre, a.nom, b.nom AS suivant, b.interprete FROM titres a "
                       "JOIN titres b ON b.idtitre = a.idtitre + 1");
    TSqlColumnList twiceDefs;
    define(twiceDefs, "idtitre", "int")->iskey = true;
    for (const char *name : {"nom", "suivant", "interprete"})
        define(twiceDefs, name)->allowModification = true;
    QueryResultsView joined;
    joined.ShowResults(db.connection.exec(twice), twiceDefs, {&db.connection, twice, {}});
    joined.toggleEditMode();
    // Edit mode opens, as the key itself is read once. The refusal comes column by column, and it
    // includes a.nom, although that one does belong to the key's row.
    ASSERT_TRUE(joined.isEditMode());
    EXPECT_THROW(joined.dataset()->setFieldValue(QStringLiteral("nom"), QStringLiteral("X")), db::DbError);
    EXPECT_THROW(joined.dataset()->setFieldValue(QStringLiteral("suivant"), QStringLiteral("X")),
                 db::DbError);
    // Here the key column is read from both sides of the join, so no row can be identified and the
    // whole edit mode is refused, with a message.
    const QString keyTwice = QStringLiteral("SELECT a.idtitre, b.idtitre AS autre, b.interprete FROM titres "
                                            "a JOIN titres b ON b.idtitre = a.idtitre + 1");
    TSqlColumnList keyTwiceDefs;
    define(keyTwiceDefs, "idtitre", "int")->iskey = true;
    define(keyTwiceDefs, "interprete")->allowModification = true;
    QueryResultsView refused;
    refused.ShowResults(db.connection.exec(keyTwice), keyTwiceDefs, {&db.connection, keyTwice, {}});
    refused.toggleEditMode();
    EXPECT_FALSE(refused.isEditMode());
    // The list was empty after the first view, so the join with a single key raised no message
    // either.
    EXPECT_EQ(interaction.messages,
              QStringList{QStringLiteral(
                  "La clé idtitre est lue plusieurs fois dans la table titres : modification impossible")});
    // None of the refused attempts has written anything to either row.
    EXPECT_EQ(db.connection
                  .selectValue(QStringLiteral("SELECT string_agg(nom || '/' || interprete, ',' ORDER BY "
                                              "idtitre) FROM titres"))
                  .toString(),
              QStringLiteral("Été indien/Joe Dassin,Deux/Lui"));
}

TEST(QueryResults, DoubleClickOpensTheCardsOfEveryKeyColumn)
{
    ZELMO_REQUIRE_PG();
    test::ScratchConnection db;
    QStringList opened;
    registerCardOpener(QStringLiteral("idtitre"),
                       [&](int key) { opened << QStringLiteral("titre %1").arg(key); });
    registerCardOpener(QStringLiteral("idsupport"),
                       [&](int key) { opened << QStringLiteral("support %1").arg(key); });
    QueryResultsView view;
    // The view calls this function for the columns of the clicked row, and it looks up the opener
    // registered under the column's name. The column nom has none, so nothing is opened for it.
    view.setDoubleClickFunc(&OpenCardForField);
    TSqlColumnList defs;
    define(defs, "idsupport", "int")->isInvisible = true; // hidden columns are passed too
    view.ShowResults(db.connection.exec(QStringLiteral("SELECT 4 AS idtitre, 9 AS idsupport, 'x' AS nom")),
                     defs, {&db.connection, QString(), {}});
    view.doubleClickRow(0);
    // The openers are global and capture a local list by reference. An empty function takes them
    // out; left in place, they would refer to a destroyed list after the test.
    registerCardOpener(QStringLiteral("idtitre"), {});
    registerCardOpener(QStringLiteral("idsupport"), {});
    EXPECT_EQ(opened, QStringList({"titre 4", "support 9"}));
}

TEST(QueryResults, PivotArrangementSurvivesRunsAndExportsReadBack)
{
    ZELMO_REQUIRE_PG();
    test::QueryWindowFixture f;
    auto w = f.open();
    w->show();
    const QString sql =
        QStringLiteral("SELECT * FROM (VALUES ('Nord', 'A', 10), ('Nord', 'B', 5), ('Sud', 'A', 7)) "
                       "AS v(region, produit, qte)");
    w->sqlEditor()->setPlainText(sql);
    w->Execute();
    // Execute returns before the results are there. Reading the pivot without this wait would show
    // the state before the run.
    ASSERT_TRUE(test::QueryWindowFixture::waitForRun(*w));
    PivotModel *pm = w->pivot()->model();
    ASSERT_EQ(pm->fields().size(), 3);
    // New fields start in the filter area, so the pivot shows nothing by row or column until they
    // are moved.
    EXPECT_EQ(pm->fields()[0].area, PivotArea::Filter);
    pm->moveField(pm->fieldIndex(QStringLiteral("region")), PivotArea::Row);
    pm->moveField(pm->fieldIndex(QStringLiteral("qte")), PivotArea::Data);
    // The same statement runs a second time to show that new results do not reset the arrangement.
    w->Execute();
    ASSERT_TRUE(test::QueryWindowFixture::waitForRun(*w));
    EXPECT_EQ(pm->fields()[pm->fieldIndex(QStringLiteral("region"))].area, PivotArea::Row);
    EXPECT_EQ(pm->fields()[pm->fieldIndex(QStringLiteral("qte"))].area, PivotArea::Data);
    const QList<QStringList> table = w->pivot()->tableText(true);
    // The header, two regions and the grand total: Nord is 10 + 5, Sud is 7, together 22.
    ASSERT_EQ(table.size(), 4);
    EXPECT_EQ(table[1], QStringList({"Nord", "15"}));
    EXPECT_EQ(table[2], QStringList({"Sud", "7"}));
    EXPECT_EQ(table[3], QStringList({"Total général", "22"}));

    QTemporaryDir dir;
    // The current tab decides what is exported: the pivot here, the result rows further down.
    w->tabs()->setCurrentWidget(w->pivot());
    // The name is given without an extension and the export adds .xlsx.
    w->exportExcel(dir.filePath(QStringLiteral("pivot")));
    const QJsonArray pivotBook = readBack(kXlsx, dir.filePath(QStringLiteral("pivot.xlsx")));
    ASSERT_EQ(pivotBook.size(), 4);
    EXPECT_EQ(pivotBook[1].toArray()[0].toString(), QStringLiteral("Nord"));
    EXPECT_EQ(pivotBook[1].toArray()[1].toDouble(), 15);
    EXPECT_EQ(pivotBook[3].toArray()[1].toDouble(), 22);

    w->tabs()->setCurrentWidget(w->results());
    // The .txt given is replaced: the file read back is rows.csv.
    w->exportCsv(dir.filePath(QStringLiteral("rows.txt")));
    const QJsonArray csv = readBack(kCsv, dir.filePath(QStringLiteral("rows.csv")));
    // One header line and three rows, the header holding the column names.
    ASSERT_EQ(csv.size(), 4);
    EXPECT_EQ(csv[0].toArray().size(), 3);
    EXPECT_EQ(csv[0].toArray()[0].toString(), QStringLiteral("region"));
    EXPECT_EQ(csv[3].toArray()[2].toString(), QStringLiteral("7"));
    w->exportExcel(dir.filePath(QStringLiteral("rows")));
    const QJsonArray book = readBack(kXlsx, dir.filePath(QStringLiteral("rows.xlsx")));
    ASSERT_EQ(book.size(), 4);
    EXPECT_EQ(book[1].toArray()[2].toDouble(), 10);

    // A column gone from the result leaves the pivot; the others stay put.
    w->sqlEditor()->setPlainText(QStringLiteral("SELECT 'Est' AS region, 3 AS qte"));
    w->Execute();
    ASSERT_TRUE(test::QueryWindowFixture::waitForRun(*w));
    EXPECT_EQ(pm->fields().size(), 2);
    // -1 means that no field has this name.
    EXPECT_EQ(pm->fieldIndex(QStringLiteral("produit")), -1);
    EXPECT_EQ(pm->fields()[pm->fieldIndex(QStringLiteral("region"))].area, PivotArea::Row);
}

TEST(QueryResults, PivotTotalsAndLevels)
{
    ZELMO_REQUIRE_PG();
    test::ScratchConnection db;
    // Serves only as the source of the rows. It is declared before the pivot and so outlives it.
    QueryResultsView results;
    results.ShowResults(
        db.connection.exec(QStringLiteral(
            "SELECT * FROM (VALUES ('N', 'A', 'x', 1), ('N', 'B', 'x', 2), ('S', 'A', 'y', 4)) AS "
            "v(r, s, c, q)")),
        TSqlColumnList(), {&db.connection, QString(), {}});
    ui::PivotView pivot;
    pivot.setSource(results.grid()->source());
    // Creates the fields from the columns of the source. It has to follow setSource and come
    // before the moves, which look fields up by name.
    pivot.syncFields();
    PivotModel *pm = pivot.model();
    // The four moves are bracketed as one change, and the table is read only after endUpdate.
    pm->beginUpdate();
    // r is moved before s, which makes it the outer level: the header reads "r / s".
    pm->moveField(pm->fieldIndex(QStringLiteral("r")), PivotArea::Row);
    pm->moveField(pm->fieldIndex(QStringLiteral("s")), PivotArea::Row);
    pm->moveField(pm->fieldIndex(QStringLiteral("c")), PivotArea::Column);
    pm->moveField(pm->fieldIndex(QStringLiteral("q")), PivotArea::Data);
    pm->endUpdate();
    QList<QStringList> t = pivot.tableText(true);
    EXPECT_EQ(t[0], QStringList({"r / s", "x - q", "y - q", "Total général - q"}));
    // N adds 1 and 2 under x. It has no row under y, and that cell is empty, not 0.
    EXPECT_EQ(t[1], QStringList({"N", "3", "", "3"}));
    EXPECT_EQ(t[2], QStringList({"A", "1", "", "1"}));
    // 1 + 2 = 3 under x, 4 under y, 7 overall.
    EXPECT_EQ(t.last(), QStringList({"Total général", "3", "4", "7"}));
    // Without totals the line of N stays as a heading with empty cells. Without grand totals both
    // the last column and the last line go.
    pivot.totalsAction()->setChecked(false);
    pivot.grandTotalsAction()->setChecked(false);
    t = pivot.tableText(true);
    EXPECT_EQ(t[0], QStringList({"r / s", "x - q", "y - q"}));
    EXPECT_EQ(t[1], QStringList({"N", "", ""}));
    EXPECT_NE(t.last()[0], QStringLiteral("Total général"));
    // A field's values left out leave their rows out, whatever its area.
    pivot.grandTotalsAction()->setChecked(true);
    EXPECT_EQ(pm->distinctValues(pm->fieldIndex(QStringLiteral("c"))), QStringList({"x", "y"}));
    pm->setFieldExcluded(pm->fieldIndex(QStringLiteral("s")), {QStringLiteral("B")});
    // Leaving out B removes the row worth 2: x falls from 3 to 1, y keeps 4, and the total is 5.
    EXPECT_EQ(pivot.tableText(true).last(), QStringList({"Total général", "1", "4", "5"}));
    // An empty list lifts the exclusion, so the counts below are made on all rows again.
    pm->setFieldExcluded(pm->fieldIndex(QStringLiteral("s")), {});
    pivot.grandTotalsAction()->setChecked(false);
    pivot.collapseAll();
    EXPECT_EQ(pivot.tableText(false).size(), 3); // header, N, S
    pivot.expandAll();
    // The header, N with A and B, then S with A.
    EXPECT_EQ(pivot.tableText(false).size(), 6);
    // Without row fields the grand total is the one row.
    pm->moveField(pm->fieldIndex(QStringLiteral("r")), PivotArea::Filter);
    pm->moveField(pm->fieldIndex(QStringLiteral("s")), PivotArea::Filter);
    t = pivot.tableText(true);
    // This line appears although the grand totals are switched off. The total column does not,
    // hence only 3 and 4.
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[1], QStringList({"Total général", "3", "4"}));
}

TEST(QueryResults, FilterRowWaitsHalfASecondAndIgnoresCase)
{
    ZELMO_REQUIRE_PG();
    test::ScratchConnection db;
    QueryResultsView view;
    view.show();
    view.ShowResults(db.connection.exec(QStringLiteral(
                         "SELECT * FROM (VALUES ('Alpha'), ('beta'), ('ALPHABET')) AS v(nom)")),
                     TSqlColumnList(), {&db.connection, QString(), {}});
    EXPECT_EQ(view.navigator()->infoText(), QStringLiteral("0 / 3"));
    auto *strip = view.grid()->findChild<ui::HeaderStrip *>();
    ASSERT_TRUE(strip);
    QLineEdit *editor = strip->editor(0);
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, QStringLiteral("alph"));
    // Checked three times: at once, after 300 ms and after 700 ms. Only the last is past the half
    // second delay, and then Alpha and ALPHABET remain.
    EXPECT_EQ(view.grid()->visibleRowCount(), 3);
    QTest::qWait(300);
    EXPECT_EQ(view.grid()->visibleRowCount(), 3);
    QTest::qWait(400);
    EXPECT_EQ(view.grid()->visibleRowCount(), 2);
    // The comparison can be changed from the filter cell's menu.
    using Op = ui::GridFilterModel::FilterOperator;
    // The typed texts differ in case from the data on purpose. "bet" ends only ALPHABET, since
    // beta ends in "eta", and leaving out "alpha" keeps only beta.
    const struct {
        Op op;
        const char *typed;
        int rows;
    } cases[] = {{Op::BeginsWith, "ALPHA", 2},
                 {Op::EndsWith, "bet", 1},
                 {Op::Equal, "BETA", 1},
                 {Op::NotContains, "alpha", 1},
                 {Op::Contains, "ph", 2}};
    for (const auto &c : cases) {
        view.grid()->setFilterOperator(QStringLiteral("nom"), c.op);
        view.grid()->setFilterText(QStringLiteral("nom"), QString::fromLatin1(c.typed));
        // Longer than the filter's delay; a shorter wait would count the rows of the previous
        // case.
        QTest::qWait(600);
        EXPECT_EQ(view.grid()->visibleRowCount(), c.rows) << c.typed;
    }
}

TEST(QueryResults, DateFormatsApplyToDateColumnsOnly)
{
    ZELMO_REQUIRE_PG();
    test::ScratchConnection db;
    TSqlColumnList defs;
    // In these formats mm is the month and nn the minutes, so 08:05 comes from hh:nn.
    define(defs, "jour", "dat", "mm/yyyy");
    define(defs, "heure", "dat", "dd/mm/yyyy hh:nn");
    define(defs, "texte", "dat", "mm/yyyy");
    QueryResultsView view;
    view.ShowResults(
        db.connection.exec(QStringLiteral("SELECT date '2024-03-15' AS jour, timestamp '2024-03-15 "
                                          "08:05:00' AS heure, '2024-03-15' AS texte")),
        defs, {&db.connection, QString(), {}});
    ui::GridModel *m = view.grid()->gridModel();
    EXPECT_EQ(m->displayText(0, 0), QStringLiteral("03/2024"));
    EXPECT_EQ(m->displayText(0, 1), QStringLiteral("15/03/2024 08:05"));
    // The column is declared as a date, but the result delivers text. The type of the result
    // decides, so the format is not applied.
    EXPECT_EQ(m->displayText(0, 2), QStringLiteral("2024-03-15"));
}

TEST(QueryResults, ColumnsAreFittedBelowAThousandRowsOnly)
{
    ZELMO_REQUIRE_PG();
    test::ScratchConnection db;
    // The two counts sit on either side of the limit: 999 rows are still fitted, 1000 are not.
    for (const auto &[rows, fitted] : {std::pair{999, true}, std::pair{1000, false}}) {
        SCOPED_TRACE(rows);
        QueryResultsView view;
        QStringList statuses;
        view.setStatusLine({[] { return QString(); }, [&](const QString &s) { statuses << s; }});
        view.ShowResults(
            db.connection.exec(QStringLiteral("SELECT g FROM generate_series(1, %1) g").arg(rows)),
            TSqlColumnList(), {&db.connection, QString(), {}});
        // The fitting is recognised by its status message, not by measuring column widths, so
        // rewording that message breaks this test.
        EXPECT_EQ(statuses.contains(QStringLiteral("Adaptation des colonnes...")), fitted);
    }
}
