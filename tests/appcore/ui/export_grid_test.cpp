/*
 * Exports a grid to a tab-separated text file and to workbooks, and checks that the output follows
 * what the grid shows and not what its source holds. The grid is given a caption, a hidden column,
 * a moved column, a filter and a sort; WriteGridToExporter then copies that view into the writer,
 * and SaveFile puts it on disk, where csvLines reads it back.
 */
#include "appcore/export/QelExporter.h"
#include "appcore/ui/widgets/ExportGridToExcel.h"
#include "appcore/ui/widgets/GridView.h"
#include "grid_test_support.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::ui;

namespace
{

// Drops the byte order mark and the empty piece left after the final line break, so the list holds
// just the written lines. A file that cannot be opened gives an empty list, which fails the
// comparison.
QStringList csvLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    text.remove(QChar(0xFEFF));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

TEST(ExportGridToExcel, VisibleColumnsInViewOrderAndFilteredRowsWithCaptions)
{
    test::RecordingInteraction ui;
    auto src = test::makeTitleRows();
    src->setFields(QVector<FieldDef>{
        {QStringLiteral("idtitre"), Variant::Type::Integer},
        {QStringLiteral("nom"), Variant::Type::Text},
        {QStringLiteral("montant"), Variant::Type::Currency},
        {QStringLiteral("style"), Variant::Type::Text},
        {QStringLiteral("keys"), Variant::Type::IntArray},
    });
    src->setRows(
        {{Variant(1), Variant("Alpha"), Variant(*Money::parse("10.5")), Variant("x"),
          Variant(QVector<qint64>{1})},
         {Variant(2), Variant("Beta"), Variant::null(), Variant("y"), Variant()},
         {Variant(3), Variant("alphabet"), Variant(*Money::parse("-1.25")), Variant("z"), Variant()}});
    GridView grid;
    grid.setSource(src.get());
    grid.gridModel()->setCaption(QStringLiteral("nom"), QStringLiteral("Titre"));
    grid.setColumnHidden(QStringLiteral("style"), true);
    grid.moveColumn(QStringLiteral("montant"), 0);
    // "alpha" matches without regard to case: Alpha (1) and alphabet (3) stay, Beta goes. The
    // descending sort on idtitre then puts 3 before 1.
    grid.setFilterText(QStringLiteral("nom"), QStringLiteral("alpha"));
    grid.sortBy(QStringLiteral("idtitre"), Qt::DescendingOrder);

    QTemporaryDir dir;
    TQelExporter writer;
    writer.FFileName = dir.filePath(QStringLiteral("grid.csv"));
    WriteGridToExporter(writer, grid);
    writer.SaveFile();
    EXPECT_EQ(csvLines(writer.FFileName),
              QStringList({QStringLiteral("montant\tidtitre\tTitre"), QStringLiteral("-1.25\t3\talphabet"),
                           QStringLiteral("10.5\t1\tAlpha")}));
    // The array column is left out of the file with one message for the column, not one for each
    // of the two exported rows.
    EXPECT_EQ(ui.messages,
              QStringList({QStringLiteral("Unknown field type %1 ").arg(int(Variant::Type::IntArray))}));

    // The workbook: ".xlsx" appended to a bare name, an upper-case XLSX kept.
    ExportGridToExcel(dir.filePath(QStringLiteral("liste")), grid);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("liste.xlsx"))));
    ExportGridToExcel(dir.filePath(QStringLiteral("LISTE2.XLSX")), grid);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("LISTE2.XLSX"))));
    // The three files are grid.csv, liste.xlsx and LISTE2.XLSX, so no second extension was added
    // to the last one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}
