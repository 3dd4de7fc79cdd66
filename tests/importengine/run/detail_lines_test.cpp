#include "ImportRunHarness.h"
#include "tests/importengine/readers/ReaderTestFiles.h"
#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace zelmo::importengine::test
{

// A host that drops detail lines turns them off for the run: the file-read
// engine then formats no line per field read, and the records are the same.
TEST(ImportRunDetailLines, FieldReadLinesOnlyWhenTheHostWantsDetailLines)
{
    QTemporaryDir dir;
    const QString def = zelmo::test::writeTestFile(
        dir, QStringLiteral("d.xml"),
        "<?xml version=\"1.0\"?><importdefinition>"
        "<filter name=\"t\" type=\"csv\" engine=\"fileread.utf8\" delim=\"$59\"/><zones>"
        "<zone name=\"V\" level=\"sales\" col=\"A\" ghregex=\"^ISRC$\">"
        "<field name=\"isrc\" col=\"A\"/><field name=\"amount\" col=\"B\"/>"
        "<newrec><condition type=\"always\"/></newrec></zone></zones></importdefinition>");
    const QString csv =
        zelmo::test::writeTestFile(dir, QStringLiteral("s.csv"), "ISRC;Montant\nFR1;1,5\nFR2;-0,25\n");
    const auto fieldReadLines = [](const QStringList &log) {
        return log.filter(QStringLiteral("D GetStringAtPos ")).size();
    };

    ImportRunHarness detailed;
    ASSERT_EQ(detailed.run(def, {csv}), prsOk);
    EXPECT_GT(fieldReadLines(detailed.log), 0);

    ImportRunHarness quiet;
    quiet.imp->RunState().debugLines = false;
    ASSERT_EQ(quiet.run(def, {csv}), prsOk);
    EXPECT_EQ(fieldReadLines(quiet.log), 0);
    EXPECT_EQ(quiet.records, detailed.records);
    ASSERT_EQ(quiet.records.size(), 2);
}

} // namespace zelmo::importengine::test
