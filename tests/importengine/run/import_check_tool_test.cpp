/*
 * Tests the zelmo-import-check program from outside, as a person at a command line meets it.
 * runTool starts it as a separate process and collects its exit status, stdout and stderr, which
 * the tests compare with the fixture folders under import/. Records are expected on stdout and log
 * or error texts on stderr. The status is 0 for a finished import, 1 when the import itself fails
 * and 2 when the arguments or the definition cannot be used.
 */
#include "tests/support/PgTestServer.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <vector>

namespace zelmo::importengine::test
{

namespace
{

struct ToolRun {
    int exitCode = -1;
    QByteArray out, err;
};

// Blocks until the tool ends or a minute has passed, then reads the two channels, which QProcess
// keeps apart by default.
ToolRun runTool(const QStringList &args)
{
    QProcess p;
    // The tool is looked for beside the test program, so both must be built into the same folder.
    p.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/zelmo-import-check"));
    p.setArguments(args);
    p.start();
    p.waitForFinished(60000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// Path of a file in one case folder, shared with the golden import tests.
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
    // Compared byte for byte, so the line ends and the order of the records count too.
    EXPECT_EQ(r.out, expected.readAll());
    EXPECT_TRUE(r.err.contains("8: En-têtes trouvés, zones valides : Ventes\n")) << r.err.toStdString();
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

    // The CSV statement is passed as the definition: loading fails before any import starts, hence
    // status 2 and an empty stdout.
    const ToolRun broken =
        runTool({caseFile(QStringLiteral("fail_fatalerror"), QStringLiteral("statement.csv")),
                 caseFile(QStringLiteral("fail_fatalerror"), QStringLiteral("statement.csv"))});
    EXPECT_EQ(broken.exitCode, 2);
    EXPECT_TRUE(broken.out.isEmpty());

    // A usage error prints the usage text on stderr; when asked for with --help it goes to stdout
    // with status 0.
    const ToolRun usage = runTool({QStringLiteral("only-one-argument")});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_TRUE(usage.err.startsWith("usage: zelmo-import-check"));
}

// Each failure is said once, and the same failure ends the same way whatever
// the reader.
TEST(ImportCheckTool, CommandLineAndFileFailures)
{
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.xml"));
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Well-formed XML with the wrong root element, so the failure comes from the check of the
    // definition and not from the XML parser.
    f.write("<settings><zones/></settings>\n");
    f.close();
    const QString csvDefinition =
        caseFile(QStringLiteral("cp1252_semicolon"), QStringLiteral("definition.xml"));
    const QString csv = caseFile(QStringLiteral("cp1252_semicolon"), QStringLiteral("statement.csv"));
    const QString xlsxDefinition =
        caseFile(QStringLiteral("xlsx_header_moves"), QStringLiteral("definition.xml"));
    struct Case {
        QStringList args;
        int exitCode;
        QByteArray errorLine; // a line stderr holds, exactly once
    };
    // Path without extension; the rows below add .xml, .csv or .xlsx to build the exact message
    // expected.
    const QByteArray missing = dir.filePath(QStringLiteral("missing")).toUtf8();
    // A missing definition gives 2 and a missing statement 1. The CSV and XLSX rows expect the
    // same wording, which is how a difference between the readers would show.
    const std::vector<Case> cases = {
        {{QStringLiteral("--help")}, 0, {}},
        {{QStringLiteral("--max-lines"), QStringLiteral("ten"), csvDefinition, csv},
         2,
         "--max-lines: a number of lines is expected\n"},
        {{dir.filePath(QStringLiteral("missing.xml")), csv},
         2,
         "Erreur à la lecture de " + missing + ".xml : No such file or directory\n"},
        {{other, csv},
         2,
         other.toUtf8() +
             " n'est pas une définition d'import : l'élément <settings> ne contient pas d'élément "
             "<filter>\n"},
        {{csvDefinition, dir.filePath(QStringLiteral("missing.csv"))},
         1,
         "Erreur de lecture du fichier : Impossible d'ouvrir le fichier « " + missing +
             ".csv » : No such file or directory\n"},
        {{xlsxDefinition, dir.filePath(QStringLiteral("missing.xlsx"))},
         1,
         "Erreur de lecture du fichier : Impossible d'ouvrir le fichier « " + missing +
             ".xlsx » : No such file or directory\n"},
    };
    for (const Case &c : cases) {
        const ToolRun r = runTool(c.args);
        // Adds the arguments and the whole stderr to any failure in this pass of the loop, as the
        // checks alone would not tell which row failed.
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString() + "\n" + r.err.toStdString());
        EXPECT_EQ(r.exitCode, c.exitCode);
        // The --help row has no error line, so only its status is checked here; its text is
        // checked after the loop.
        if (!c.errorLine.isEmpty()) {
            EXPECT_EQ(r.err.count(c.errorLine), 1);
        }
    }
    EXPECT_TRUE(runTool({QStringLiteral("--help")}).out.startsWith("usage: zelmo-import-check"));
}

// The records the tool prints are those of the golden cases, but for the two
// its README names (they need a host that keeps records, or interrupts).
TEST(ImportCheckTool, PrintsTheRecordsOfTheGoldenCases)
{
    // Cases are found by listing the folder, so a new one is covered without a change here, and
    // must be added to the exceptions below if the tool cannot reproduce it.
    const QDir cases(zelmo::test::fixturePath(QStringLiteral("import")));
    for (const QString &name : cases.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (name == QLatin1String("script_reload_share") || name == QLatin1String("user_abort"))
            continue;
        const QSettings ini(cases.filePath(name + QStringLiteral("/case.ini")), QSettings::IniFormat);
        // A shipped definition is named by its place beside the program.
        const QString shipped = ini.value(QStringLiteral("definition")).toString();
        QStringList args = {shipped.isEmpty() ? caseFile(name, QStringLiteral("definition.xml"))
                                              : zelmo::test::resourcePath(shipped)};
        // The files follow the definition in the order case.ini gives, as the records come out in
        // that order.
        for (const QString &file : ini.value(QStringLiteral("files")).toStringList())
            args << caseFile(name, file);
        QFile expected(caseFile(name, QStringLiteral("expected.jsonl")));
        ASSERT_TRUE(expected.open(QIODevice::ReadOnly)) << name.toStdString();
        // Only stdout is compared: some cases are meant to end in failure, and their exit status
        // is not looked at here.
        EXPECT_EQ(runTool(args).out, expected.readAll()) << name.toStdString();
    }
}

// Same case as the first test, which checks that "SearchHeaders" is absent without the option. The
// status stays 0, so the extra lines do not change how the run ends.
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
