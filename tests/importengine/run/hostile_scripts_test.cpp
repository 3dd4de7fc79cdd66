// Scripts of a definition that would otherwise take the whole program down:
// deep recursion through large expressions, and loops that never end.
#include "ImportRunHarness.h"
#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace zelmo::importengine::test
{

namespace
{

// The QFile closes when it goes out of scope, so the content is on disk by the time the caller
// gets the path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

// The script goes into the XML unescaped, so bof must not contain "<" or "&"; the loops and
// conditions in these tests are written without them.
QString definitionWithBof(const QTemporaryDir &dir, const QByteArray &bof)
{
    return writeFile(dir, QStringLiteral("definition.xml"),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<importdefinition>\n"
                     "<filter name=\"t\" type=\"csv\" engine=\"fileread.utf8\" delim=\"$59\"/>\n<zones>\n"
                     "<on_bof>\n" +
                         bof +
                         "\n</on_bof>\n"
                         "<zone name=\"Ventes\" level=\"sales\" col=\"A\" ghregex=\"^ISRC$\">"
                         "<field name=\"isrc\" col=\"A\"/><field name=\"units\" col=\"B\" ghregex=\"^Qte$\"/>"
                         "<newrec><condition type=\"always\"/></newrec></zone>\n"
                         "</zones>\n</importdefinition>\n");
}

} // namespace

// Each call evaluates an expression of 150 terms with the recursive call
// innermost: the stack a call costs is far larger than a plain call's.
TEST(HostileScripts, DeepRecursionThroughLargeExpressionsEndsTheScriptNotTheProgram)
{
    QByteArray sum = "F(n - 1)";
    for (int i = 0; i < 150; ++i)
        sum += " + 1";
    // The recursion is finite: each level adds 150, so with enough stack F(390) would return 58500
    // after 391 nested calls. A stack overflow here therefore comes from the engine's own limit
    // and not from endless recursion.
    const QByteArray bof = "function F(n: Integer): Integer;\nbegin\n  Result := 0;\n  if n > 0 then\n"
                           "    Result := " +
                           sum + ";\nend;\n\nbegin\n  PutInteger('%gint1', F(390));\nend.";
    QTemporaryDir dir;
    const QString csv = writeFile(dir, QStringLiteral("s.csv"), "ISRC;Qte\nFR1;1\nFR2;2\n");
    ImportRunHarness h;
    EXPECT_EQ(h.run(definitionWithBof(dir, bof), {csv}), prsFatalError);
    EXPECT_TRUE(
        h.imp->Status().status_action().startsWith(QStringLiteral("Erreur de script : Stack overflow at F.")))
        << h.imp->Status().status_action().toStdString();
    // The failed on_bof script marks the run as a fatal error, yet both rows of the statement are
    // still read and posted.
    EXPECT_EQ(h.records.size(), 2);
}

TEST(HostileScripts, ALoopThatNeverEndsStopsWhenThePersonInterrupts)
{
    QTemporaryDir dir;
    const QString csv = writeFile(dir, QStringLiteral("s.csv"), "ISRC;Qte\nFR1;1\n");
    // One script for each kind of loop, since each must notice the interruption by itself. The for
    // loop does have an end, but one too far off to wait for.
    for (const QByteArray &loop : {QByteArray("while true do\n    PutInteger('%gint1', 1);"),
                                   QByteArray("repeat\n    PutInteger('%gint1', 1);\n  until false;"),
                                   QByteArray("for i := 1 to 2000000000 do\n    PutInteger('%gint1', i);")}) {
        ImportRunHarness h;
        // The import is driven here without run(), because the test needs a progress callback of
        // its own to ask for the stop.
        h.imp->LoadFilter(definitionWithBof(dir, "var i: Integer;\nbegin\n  " + loop + "\nend."));
        h.imp->AddFileName(csv);
        // Counts status updates only. The fourth one asks to stop, so the request arrives while
        // the loop is running; if a loop sent no updates, this test would hang instead of failing.
        int statusUpdates = 0;
        const auto result = h.imp->DoImport(
            false, 0, [&](TImporter *, const QString &m, bool, int) { h.log << m; },
            [&](TImporter *sender, impProgressEventType pet) {
                // The first update is the run's own start; those that follow
                // come from inside the script.
                if (pet == petStatusupdate && ++statusUpdates > 3)
                    sender->Status().AskToStop();
            },
            {}, {}, {});
        EXPECT_EQ(result, prsUserAbort) << loop.constData();
        // The interruption is logged once, and Main is the script's main block, where all three
        // loops stand.
        EXPECT_EQ(h.log.filter(QStringLiteral("Interrupted at Main.")).size(), 1)
            << h.log.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace zelmo::importengine::test
