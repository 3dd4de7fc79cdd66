/*
 * Checks the tools around a result: the table browser, printing, the Excel and CSV exports, the
 * pivot and the double click on a row. Output is judged from outside, by letting pdfinfo,
 * pdftotext and Python read the files back and searching their text. The second test is one long
 * sequence in which the steps after the run share the same two-row result, so the run has to
 * succeed before they mean anything.
 */
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/PivotView.h"
#include "sqladmin/ConsoleTableList.h"
#include "sqladmin/ui/ConsoleGridPrinter.h"
#include "sqladmin/ui/QueryResultsView.h"
#include "tests/sqladmin/console_window_support.h"
#include "tests/support/QStringPrinter.h"

#include <QPrinter>
#include <QProcess>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::sqladmin;

namespace
{

// Waits up to 30 seconds and returns standard output followed by standard error, so a tool's own
// complaint appears in the message of a failing check. If the program cannot be started the text
// is empty, and the checks that search it fail.
QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

// Debian's interpreter first: it has python3-openpyxl.
QString python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

} // namespace

TEST(SqlConsoleTools, TableBrowserCountsQuotedNames)
{
    ZELMO_REQUIRE_PG();
    test::ConsoleFixture f;
    // Capitals and a space in the name mean that it has to be quoted in any statement that counts
    // its rows. The eight columns each have a different type for the comparison below.
    f.db.connection.execScript(
        QStringLiteral("CREATE TABLE \"Mixed Case\" (a int, b varchar(40), c text, d bigint, "
                       "e boolean, f timestamp, g float8, h char(3)); "
                       "INSERT INTO \"Mixed Case\" (a) VALUES (1), (2)"));
    auto w = f.open();
    w->show();
    w->tablesButton()->setChecked(true);
    QTreeWidget *tables = w->tableList();
    QTreeWidgetItem *mixed = nullptr;
    for (int i = 0; i < tables->topLevelItemCount(); ++i) {
        // Matched by its beginning, because the row count is appended to the name.
        if (tables->topLevelItem(i)->text(0).startsWith(QStringLiteral("Mixed Case")))
            mixed = tables->topLevelItem(i);
        EXPECT_FALSE(tables->topLevelItem(i)->isExpanded());
    }
    ASSERT_TRUE(mixed) << w->panelText(2).toStdString();
    EXPECT_EQ(mixed->text(0), QStringLiteral("Mixed Case (2)"));
    QStringList types;
    for (int c = 0; c < mixed->childCount(); ++c)
        types << mixed->child(c)->text(0) + QLatin1Char('=') + mixed->child(c)->text(1);
    // Column 0 of a child holds the field and column 1 its type. Types with a length keep it:
    // varchar(40) gives String(40) and char(3) gives FixedChar(3), while text becomes Memo.
    EXPECT_EQ(types, QStringList({"a=Integer", "b=String(40)", "c=Memo", "d=LargeInt", "e=Boolean",
                                  "f=DateTime", "g=Float", "h=FixedChar(3)"}));
    // An empty message panel shows that filling the list reported no error.
    EXPECT_TRUE(w->panelText(2).isEmpty());
    // One table open at a time.
    emit tables->itemClicked(mixed, 0);
    EXPECT_TRUE(mixed->isExpanded());
    QTreeWidgetItem *other =
        tables->topLevelItem(0) == mixed ? tables->topLevelItem(1) : tables->topLevelItem(0);
    emit tables->itemClicked(other, 0);
    EXPECT_TRUE(other->isExpanded());
    EXPECT_FALSE(mixed->isExpanded());
    EXPECT_EQ(tables->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST(SqlConsoleTools, PrintsExportsAndPivots)
{
    ZELMO_REQUIRE_PG();
    test::ConsoleFixture f;
    // qte asks for a total and both declared fields have a label. montant is not declared and
    // keeps its own name as its heading.
    f.write("export.sql",
            "<query name=\"Ventes du test\"><![CDATA[SELECT 'Nord' AS region, 12 AS qte, 2.5::float8 AS "
            "montant UNION ALL SELECT 'Sud', 3, 1.25]]></query>"
            "<field name=\"qte\" type=\"int\" label=\"Quantité vendue\" total=\"1\" />"
            "<field name=\"region\" type=\"str\" label=\"Région\" />");
    auto w = f.open();
    w->show();
    QTemporaryDir out;
    // Nothing to export before a result.
    w->exportCsv(out.filePath(QStringLiteral("rien.csv")));
    EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("rien.csv"))));

    w->LoadQueryFile(QStringLiteral("export.sql"));
    w->BExecuterClick();
    ASSERT_TRUE(test::ConsoleFixture::waitForRun(*w));
    ASSERT_EQ(w->panelText(0), QStringLiteral("2 ligne(s)"));

    QPrinter printer(QPrinter::HighResolution);
    // The page has to be set up before printing; the A4 size is read back from the finished
    // document.
    setupConsolePage(printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out.filePath(QStringLiteral("apercu.pdf")));
    printResultGrid(*w->results()->grid(), QStringLiteral("Ventes du test"), printer);
    const QString info = runTool(QStringLiteral("pdfinfo"), {out.filePath(QStringLiteral("apercu.pdf"))});
    EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << info.toStdString();
    const QString text =
        runTool(QStringLiteral("pdftotext"), {out.filePath(QStringLiteral("apercu.pdf")), "-"});
    // "15" is the total of qte, 12 + 3; it appears in neither data row.
    for (const char *expected : {"Quantité vendue", "Région", "montant", "Nord", "Ventes du test", "15"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();

    // The extension becomes the export's own.
    w->exportExcel(out.filePath(QStringLiteral("grille.txt")));
    const QString xlsx =
        runTool(python(), {"-c",
                           "import openpyxl,sys; ws=openpyxl.load_workbook(sys.argv[1]).active; "
                           "print([[c.value for c in r] for r in ws.iter_rows()][:3])",
                           out.filePath(QStringLiteral("grille.xlsx"))});
    EXPECT_TRUE(xlsx.contains(QStringLiteral("['Région', 'Quantité vendue', 'montant']")))
        << xlsx.toStdString();
    EXPECT_TRUE(xlsx.contains(QStringLiteral("'Nord', 12, 2.5"))) << xlsx.toStdString();
    w->exportCsv(out.filePath(QStringLiteral("grille.xlsx")));
    // The reader skips a byte order mark if there is one and splits on tabs. CSV cells come back
    // as text, hence '3' in quotes where the workbook gave plain numbers.
    const QString csv =
        runTool(python(), {"-c",
                           "import csv,sys; print(list(csv.reader(open(sys.argv[1], encoding='utf-8-sig'), "
                           "delimiter='\\t'))[:3])",
                           out.filePath(QStringLiteral("grille.csv"))});
    EXPECT_TRUE(csv.contains(QStringLiteral("'Sud', '3'"))) << csv.toStdString();

    // The pivot takes the grid's place, its fields made from the result.
    w->pivotButton()->setChecked(true);
    EXPECT_TRUE(w->pivot()->isVisible());
    // One field for each result column: region, qte and montant.
    EXPECT_EQ(w->pivot()->model()->fields().size(), 3);
    // A name without an extension is completed: "pivot" gives pivot.xlsx.
    w->exportExcel(out.filePath(QStringLiteral("pivot")));
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("pivot.xlsx"))));
    w->pivotButton()->setChecked(false);
    EXPECT_TRUE(w->results()->isVisible());

    // A double click hands every column of the row to the card routine.
    w->results()->doubleClickRow(0);
    // Columns are handed over under their result names and not their labels, so "region" appears
    // here and not "Région".
    EXPECT_EQ(f.cards, QStringList({"region=Nord", "qte=12", "montant=2.5"}));
}
