/*
 * Runs one import on a bare TImporter with two nested levels and checks the order in which their
 * records are posted. The levels and fields are declared first, then the definition whose zones
 * name them is loaded and the file added; DoImport then calls the post callback, which turns each
 * record into a line of text for comparison.
 */
#include "importengine/model/TImporter.h"
#include "importengine/run/PostedRecordJson.h"
#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace zelmo::importengine::test
{

// A statement header level above the sales lines: the lines of a period post
// before the period itself, and a new period clears what its lines gathered.
TEST(ImportLevels, ChildRecordsPostBeforeTheirParent)
{
    QTemporaryDir dir;
    const auto write = [&](const QString &name, const QByteArray &text) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return dir.filePath(name);
    };
    // The period field is active only on lines with "Période" in column A. On a sales line it
    // stays empty, so the regex "." does not match and no new period starts. The "!" turns the
    // Detail test around, which keeps the period lines out of the sales.
    const QString def =
        write(QStringLiteral("d.xml"),
              "<?xml version=\"1.0\"?><importdefinition>"
              "<filter name=\"t\" type=\"csv\" engine=\"fileread.utf8\" delim=\"$59\"/><zones>"
              "<zone name=\"Entete\" level=\"stmt\" col=\"A\">"
              "<field name=\"period\" col=\"B\" isactivecol=\"A\" isactiveregex=\"^Période$\"/>"
              "<newrec><condition type=\"regex\" field=\"period\" regex=\".\"/></newrec></zone>"
              "<zone name=\"Detail\" level=\"sales\" parent=\"Entete\" col=\"A\" isactivecol=\"A\" "
              "isactiveregex=\"!^Période$\">"
              "<field name=\"isrc\" col=\"A\"/><field name=\"units\" col=\"B\"/>"
              "<newrec><condition type=\"always\"/></newrec></zone>"
              "</zones></importdefinition>");
    const QString csv =
        write(QStringLiteral("s.csv"), "Période;2024-01\nFR1;1\nFR2;2\nPériode;2024-02\nFR3;3\n");

    TImporter imp;
    int link = 0;
    TImpLevel *stmt = imp.AddLevel(nullptr, QStringLiteral("stmt"));
    TImpLevel *sales = imp.AddLevel(stmt, QStringLiteral("sales"));
    imp.AddFieldDef(stmt, QStringLiteral("period"), iftString, &link, 0);
    imp.AddFieldDef(sales, QStringLiteral("isrc"), iftString, &link, 0);
    imp.AddFieldDef(sales, QStringLiteral("units"), iftInteger, &link, 0);
    imp.LoadFilter(def);
    imp.AddFileName(csv);
    QStringList posts;
    const auto result = imp.DoImport(
        false, 0, nullptr, nullptr,
        [&](TImporter *sender, TImpZone *zone) {
            QString line = zone->fname + QLatin1Char(' ') + QString::number(zone->fLevel->Serial);
            for (const TImpZoneField *f : zone->fFields)
                line += QLatin1Char(' ') + f->Value.toString();
            // Read while the child is being posted, so it shows that the parent still holds its
            // own period at that moment.
            if (zone->fParent)
                line += QStringLiteral(" <") + zone->fParent->fFields.GetItem(0)->Value.toString();
            posts << line;
        },
        nullptr, nullptr);
    EXPECT_EQ(result, prsOk);
    // The second "Période" line closes Entete 1, after Detail 1 and 2; the end of the file closes
    // Entete 2 in the same way. Serials run per level and do not restart under a new parent, hence
    // Detail 3.
    const QStringList expected = {
        QStringLiteral("Detail 1 FR1 1 <2024-01"), QStringLiteral("Detail 2 FR2 2 <2024-01"),
        QStringLiteral("Entete 1 2024-01"),        QStringLiteral("Detail 3 FR3 3 <2024-02"),
        QStringLiteral("Entete 2 2024-02"),
    };
    EXPECT_EQ(posts, expected);
}

} // namespace zelmo::importengine::test
