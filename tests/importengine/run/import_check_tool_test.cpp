#include "tests/support/PgTestServer.h"
#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace zelmo::importengine::test
{

namespace
{

struct ToolRun {
    int exitCode = -1;
    QByteArray out, err;
};

ToolRun runTool(const QStringList &args)
{
    QProcess p;
    p.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/zelmo-import-check"));
    p.setArguments(args);
    p.start();
    p.waitForFinished(60000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

QString caseFile(const QString &caseName, const QString &file)
{
    return zelmo::test::fixturePath(QStringLiteral("import/") + caseName + QLatin1Char('/') + file);
}

} // namespace

TEST(ImportCheckTool, PrintsRecordsOnStdoutAndTheLogOnStderr)
{
    const ToolRun r =
        runTool({caseFile(QStringLiteral("cp1252_semicolon"), QStringLiteral("definition.xml")),
                 caseFile(QStringLiteral("cp1252_semicolon"), QStringLiteral("statement.csv"))});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile expected(caseFile(QStringLiteral("cp1252_semicolon"), QStringLiteral("expected.jsonl")));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    EXPECT_EQ(r.out, expected.readAll());
    EXPECT_TRUE(r.err.contains("8: Headers found, valid zones : Ventes\n")) << r.err.toStdString();
    EXPECT_TRUE(r.err.endsWith("Import terminé\n"));
    EXPECT_FALSE(r.err.contains("SearchHeaders")); // detail lines only with --debug
}

TEST(ImportCheckTool, ExitStatusSaysHowTheRunEnded)
{
    const ToolRun fatal =
        runTool({caseFile(QStringLiteral("fail_fatalerror"), QStringLiteral("definition.xml")),
                 caseFile(QStringLiteral("fail_fatalerror"), QStringLiteral("statement.csv"))});
    EXPECT_EQ(fatal.exitCode, 1);
    EXPECT_TRUE(fatal.err.endsWith("Erreur fatale\n"));

    const ToolRun broken =
        runTool({caseFile(QStringLiteral("fail_fatalerror"), QStringLiteral("statement.csv")),
                 caseFile(QStringLiteral("fail_fatalerror"), QStringLiteral("statement.csv"))});
    EXPECT_EQ(broken.exitCode, 2);
    EXPECT_TRUE(broken.out.isEmpty());

    const ToolRun usage = runTool({QStringLiteral("only-one-argument")});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_TRUE(usage.err.startsWith("usage: zelmo-import-check"));
}

TEST(ImportCheckTool, DebugShowsTheDetailLines)
{
    const ToolRun r =
        runTool({QStringLiteral("--debug"),
                 caseFile(QStringLiteral("cp1252_semicolon"), QStringLiteral("definition.xml")),
                 caseFile(QStringLiteral("cp1252_semicolon"), QStringLiteral("statement.csv"))});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("SearchHeaders"));
    EXPECT_TRUE(r.err.contains("Serial++ sales.1"));
}

} // namespace zelmo::importengine::test
