#include "appcore/export/WorkbookBuffer.h"
#include "tests/support/FailingSaveFile.h"
#include "tests/support/WorkbookReadBack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zelmo;

namespace
{

QJsonObject cell(const QJsonObject &sheet, const char *name)
{
    return sheet[QStringLiteral("cells")].toObject()[QString::fromLatin1(name)].toObject();
}

} // namespace

// Two named sheets with number formats per cell, a bold heading row written
// before it was made bold, a formula and its cached value, widths in
// characters and in pixels, and a frozen first row.
TEST(WorkbookLayout, FormatsBoldFormulasWidthsAndFrozenRowReadBack)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("layout.xlsx"));
    WorkbookBuffer wb;
    wb.setSheetName(QStringLiteral("Résumé"));
    wb.addSheet(QStringLiteral("Lignes"));
    wb.freezeFirstRow();
    wb.setColumnWidth(1, 20);
    wb.setColumnWidthPixels(2, 120);
    wb.addText(0, QStringLiteral("Titre"));
    wb.addText(1, QStringLiteral("Taux"));
    wb.setRowBold();
    wb.endRow();
    const int percent = wb.style(QStringLiteral("0.00%"));
    const int money = wb.style(QStringLiteral("# ##0.00 €"), true);
    EXPECT_EQ(percent, wb.style(QStringLiteral("0.00%")));
    wb.addText(0, QStringLiteral("A"));
    wb.addNumber(1, 0.125, percent);
    wb.addNumber(2, 10.5);
    wb.endRow();
    wb.addText(0, QStringLiteral("B"));
    wb.addNumber(2, 4.25, money);
    wb.addDateTime(3, 45000, wb.style(QStringLiteral("yyyy-mm-dd")));
    wb.endRow();
    wb.addFormula(2, QStringLiteral("SUM(C2:C3)"), 14.75, money);
    wb.endRow();
    wb.save(file);

    const QJsonArray sheets = test::readWorkbookBack(file)[QStringLiteral("sheets")].toArray();
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0].toObject()[QStringLiteral("name")].toString(), QStringLiteral("Résumé"));
    const QJsonObject s = sheets[1].toObject();
    EXPECT_EQ(s[QStringLiteral("name")].toString(), QStringLiteral("Lignes"));
    EXPECT_EQ(s[QStringLiteral("freeze")].toString(), QStringLiteral("A2"));
    const QJsonObject widths = s[QStringLiteral("widths")].toObject();
    EXPECT_NEAR(widths[QStringLiteral("B")].toDouble(), 20.7, 0.5);
    EXPECT_TRUE(widths.contains(QStringLiteral("C")));
    EXPECT_NEAR(widths[QStringLiteral("C")].toDouble(), 16.4, 0.8); // 120 pixels
    EXPECT_TRUE(cell(s, "A1")[QStringLiteral("bold")].toBool());
    EXPECT_TRUE(cell(s, "B1")[QStringLiteral("bold")].toBool());
    EXPECT_FALSE(cell(s, "A2")[QStringLiteral("bold")].toBool());
    EXPECT_EQ(cell(s, "B2")[QStringLiteral("fmt")].toString(), QStringLiteral("0.00%"));
    EXPECT_DOUBLE_EQ(cell(s, "B2")[QStringLiteral("v")].toDouble(), 0.125);
    EXPECT_EQ(cell(s, "C2")[QStringLiteral("fmt")].toString(), QStringLiteral("General"));
    EXPECT_EQ(cell(s, "C3")[QStringLiteral("fmt")].toString(), QStringLiteral("# ##0.00 €"));
    EXPECT_TRUE(cell(s, "C3")[QStringLiteral("bold")].toBool());
    EXPECT_EQ(cell(s, "D3")[QStringLiteral("fmt")].toString(), QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(cell(s, "D3")[QStringLiteral("v")].toString(), QStringLiteral("2023-03-15"));
    const QJsonObject total = cell(s, "C4");
    EXPECT_EQ(total[QStringLiteral("v")].toString(), QStringLiteral("=SUM(C2:C3)"));
    EXPECT_EQ(total[QStringLiteral("t")].toString(), QStringLiteral("f"));
    EXPECT_DOUBLE_EQ(total[QStringLiteral("cached")].toDouble(), 14.75);
    EXPECT_EQ(total[QStringLiteral("fmt")].toString(), QStringLiteral("# ##0.00 €"));
}

// A cell look unknown to the workbook is a programming error.
TEST(WorkbookLayout, UnknownStyleIsRefused)
{
    WorkbookBuffer wb;
    EXPECT_THROW(wb.addNumber(0, 1, 7), std::logic_error);
}

// A disk that fills up part way, at the first byte, inside the workbook or
// near its end: the save throws and the earlier file stays as it was,
// with nothing left beside it. With room enough the same opener saves it.
TEST(WorkbookLayout, AFailedWriteLeavesTheEarlierFile)
{
    QTemporaryDir dir;
    WorkbookBuffer wb;
    for (int r = 0; r < 2000; ++r) {
        wb.addText(0, QStringLiteral("Ligne %1").arg(r));
        wb.addNumber(1, r * 1.25);
        wb.endRow();
    }
    const QString whole = dir.filePath(QStringLiteral("whole.xlsx"));
    wb.save(whole);
    const qint64 size = QFileInfo(whole).size();
    ASSERT_GT(size, 4096);

    const QString file = dir.filePath(QStringLiteral("kept.xlsx"));
    test::expectFailedSavesKeepTheFile(file, "old workbook", size,
                                       [&](const SaveFileOpener &open) { wb.save(file, open); });
    wb.save(file, test::FailingSaveFile::opener(size + 4096));
    EXPECT_EQ(test::readWorkbookBack(file), test::readWorkbookBack(whole));
}
