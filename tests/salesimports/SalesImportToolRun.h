#pragma once

#include "SalesImportTestSupport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace zelmo::salesimports::test
{

// What one run of zelmo-sales-import printed.
struct ToolRun {
    int exitCode = -1;
    QStringList out;
    QString err;
};

// Runs zelmo-sales-import on the fixture's database; `locale`, when given,
// is the tool's LC_ALL (its default locale, as a workstation's would be).
inline ToolRun runTool(const SalesImportFixture &t, const QStringList &args,
                       const QString &locale = QString())
{
    QProcess p;
    p.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/zelmo-sales-import"));
    p.setArguments(args);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), zelmo::test::pgServer().host);
    env.insert(QStringLiteral("PGPORT"), QString::number(zelmo::test::pgServer().port));
    env.insert(QStringLiteral("PGUSER"), zelmo::test::pgServer().user);
    env.insert(QStringLiteral("PGDATABASE"), t.db.database.name());
    if (!locale.isEmpty()) {
        env.insert(QStringLiteral("LC_ALL"), locale);
        env.insert(QStringLiteral("LANG"), locale);
    }
    p.setProcessEnvironment(env);
    p.start();
    p.waitForFinished(300000);
    ToolRun run;
    run.exitCode = p.exitCode();
    run.out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return run;
}

// Counts and checksums of `ventes` and `imports`: what a refusal leaves as it was.
inline QString salesTables(SalesImportFixture &t)
{
    return t.text(QStringLiteral(
        "SELECT (SELECT COUNT(*) || ':' || COALESCE(md5(string_agg(v::TEXT, '|' ORDER BY idvente)), '') "
        "FROM ventes v) || ' ' || (SELECT COUNT(*) || ':' || "
        "COALESCE(md5(string_agg(i::TEXT, '|' ORDER BY idimport)), '') FROM imports i)"));
}

inline void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace zelmo::salesimports::test
