/*
 * Checks the xlsx patcher by editing a scratch copy of a workbook and reading it back in two ways.
 * A cell dump shows the values and formats a reader would find, while maps of the package members
 * taken before and after the save show which parts changed and which stayed the same. The last
 * test gives the constructor a file that is no package and a path that does not exist, and expects
 * XlsxPatchError for both.
 */
#include "salesimports/sppf/XlsxCellPatcher.h"
#include "tests/salesimports/sppf/SppfTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::salesimports;

TEST(XlsxCellPatcher, WritesCellsInOrderInRedBoldAndDropsTheStaleCalculationChain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("patcher.xlsx"));
    ASSERT_TRUE(QFile::copy(test::sppfFixture(QStringLiteral("patcher.xlsx")), path));
    // QFile::copy carries the fixture's permissions over, so the copy is made writable here. The
    // read bits for group and others are set so that the last check can see them survive the save.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const auto before = test::zipMembers(path);
    {
        XlsxCellPatcher book(path);
        // Rows and columns count from 0: 4 is row 5, where A5 stands.
        EXPECT_EQ(book.lastRow(), 4);
        EXPECT_EQ(book.cellText(0, 1), QStringLiteral("B")); // a shared string
        EXPECT_EQ(book.cellText(0, 2), QString());
        EXPECT_TRUE(book.holdsNonZeroInteger(1, 1));
        EXPECT_FALSE(book.holdsNonZeroInteger(0, 0));
        // (9, 9) is J10, beyond the last row, and answers false instead of failing.
        EXPECT_FALSE(book.holdsNonZeroInteger(9, 9));

        // The edits come out of sheet order, G2 before C1, yet the dump below lists the cells row
        // by row.
        book.setNumber(1, 6, 42);                // G2, a formula until now, in its own font
        book.setText(0, 2, QStringLiteral("C")); // C1 between B1 and D1
        book.setNumber(3, 1, 7);                 // B4, a new row between rows 3 and 5
        book.setNumber(1, 0, 0, false);          // A2 keeps its format
        book.save();
    }
    // G2 turns red and bold but keeps its Courier New 14, so the new format builds on the cell's
    // own.
    EXPECT_EQ(test::dumpWorkbook(path),
              QStringList({QStringLiteral("[Sheet]"), QStringLiteral("A1|s|A|||Calibri 11.0"),
                           QStringLiteral("B1|s|B|||Calibri 11.0"),
                           QStringLiteral("C1|s|C|bold|FFFF0000|Calibri 11.0"),
                           QStringLiteral("D1|s|D|||Calibri 11.0"), QStringLiteral("A2|n|0|||Calibri 11.0"),
                           QStringLiteral("B2|n|2|||Calibri 11.0"),
                           QStringLiteral("G2|n|42|bold|FFFF0000|Courier New 14.0"),
                           QStringLiteral("A3|s|trois|||Calibri 11.0"),
                           QStringLiteral("B4|n|7|bold|FFFF0000|Calibri 11.0"),
                           QStringLiteral("A5|s|cinq|||Calibri 11.0")}));
    const auto after = test::zipMembers(path);
    // The chain's part, content type and relationship must go together, since a reference left
    // behind would point at a missing part.
    EXPECT_EQ(after.count(QStringLiteral("xl/calcChain.xml")), 0u);
    EXPECT_FALSE(after.at(QStringLiteral("[Content_Types].xml")).contains("calcChain"));
    EXPECT_FALSE(after.at(QStringLiteral("xl/_rels/workbook.xml.rels")).contains("calcChain"));
    EXPECT_TRUE(after.at(QStringLiteral("xl/workbook.xml")).contains("fullCalcOnLoad=\"1\""));
    EXPECT_EQ(after.at(QStringLiteral("docProps/core.xml")), before.at(QStringLiteral("docProps/core.xml")));
    EXPECT_EQ(after.at(QStringLiteral("xl/theme/theme1.xml")),
              before.at(QStringLiteral("xl/theme/theme1.xml")));
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther),
              QFile::ReadGroup | QFile::ReadOther);
}

TEST(XlsxCellPatcher, RefusesWhatIsNotAnXlsxPackage)
{
    QTemporaryDir dir;
    const QString xls = dir.filePath(QStringLiteral("old.xls"));
    QFile f(xls);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    f.close();
    EXPECT_FALSE(XlsxCellPatcher::isXlsxPackage(xls));
    // Braces are needed: with parentheses the statement would declare a variable named xls.
    EXPECT_THROW(XlsxCellPatcher{xls}, XlsxPatchError);
    EXPECT_THROW(XlsxCellPatcher{dir.filePath(QStringLiteral("missing.xlsx"))}, XlsxPatchError);
}
