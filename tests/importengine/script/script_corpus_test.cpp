// Runs every script of tests/fixtures/scripts: NAME.pas beside NAME.expected,
// which holds the lines the script logs, then "RUNTIME ERROR: ..." or
// "COMPILE ERROR: ..." when it fails.
#include "tests/importengine/script/ScriptTestHost.h"
#include "tests/support/PgTestServer.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using zelmo::script::test::ScriptTestHost;

namespace
{

// Line ends become LF and trailing newlines are dropped, so an expected file may be saved either
// way. A file that cannot be opened reads as empty text, which is why the caller first asserts
// that it exists.
QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QString t = QString::fromUtf8(f.readAll());
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    return t;
}

} // namespace

TEST(ScriptCorpus, EveryScriptGivesItsExpectedOutput)
{
    const QDir dir(zelmo::test::fixturePath(QStringLiteral("scripts")));
    const QStringList scripts = dir.entryList({QStringLiteral("*.pas")}, QDir::Files, QDir::Name);
    // An empty or missing folder must fail here, or the loop would pass without running anything.
    ASSERT_FALSE(scripts.isEmpty()) << dir.path().toStdString();
    for (const QString &name : scripts) {
        SCOPED_TRACE(name.toStdString());
        // Drops the four characters of ".pas".
        const QString base = name.chopped(4);
        ASSERT_TRUE(QFile::exists(dir.filePath(base + QStringLiteral(".expected"))));
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // A new host for each script keeps logged lines and variables from leaking into the next.
        ScriptTestHost host;
        QString got = host.run(QString::fromUtf8(f.readAll()));
        got.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        while (got.endsWith(QLatin1Char('\n')))
            got.chop(1);
        // A mismatch is recorded and the loop goes on to the remaining scripts.
        EXPECT_EQ(got.toStdString(),
                  readText(dir.filePath(base + QStringLiteral(".expected"))).toStdString());
    }
}
