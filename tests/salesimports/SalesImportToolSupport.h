#pragma once

#include "SalesImportTestSupport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <functional>

namespace zelmo::salesimports::test
{

// What one run of zelmo-sales-import printed.
struct ToolRun {
    int exitCode = -1;
    QStringList out;
    QString err;
    bool crashed = false;
};

struct ToolOptions {
    // The tool's LC_ALL (its default locale, as a workstation's would be).
    QString locale{};
    // Runs in the child before the tool starts (to set its limits).
    std::function<void()> inChild{};
};

// Runs zelmo-sales-import on the fixture's database.
inline ToolRun runTool(const SalesImportFixture &t, const QStringList &args, const ToolOptions &options = {})
{
    QProcess p;
    p.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/zelmo-sales-import"));
    p.setArguments(args);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), zelmo::test::pgServer().host);
    env.insert(QStringLiteral("PGPORT"), QString::number(zelmo::test::pgServer().port));
    env.insert(QStringLiteral("PGUSER"), zelmo::test::pgServer().user);
    env.insert(QStringLiteral("PGDATABASE"), t.db.database.name());
    if (!options.locale.isEmpty()) {
        env.insert(QStringLiteral("LC_ALL"), options.locale);
        env.insert(QStringLiteral("LANG"), options.locale);
    }
    p.setProcessEnvironment(env);
    if (options.inChild)
        p.setChildProcessModifier(options.inChild);
    p.start();
    p.waitForFinished(300000);
    ToolRun run;
    run.exitCode = p.exitCode();
    run.crashed = p.exitStatus() == QProcess::CrashExit;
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

// The test definition's header, then `rows` (";"-separated, one a line).
inline QByteArray statement(const QList<QByteArray> &rows)
{
    QByteArray out;
    for (const Cell &c : kHeader)
        out += QByteArray::fromStdString(std::get<std::string>(c)) + ';';
    out.chop(1);
    out += '\n';
    for (const QByteArray &r : rows)
        out += r + '\n';
    return out;
}

// A sales line of the test definition with its text as written in the file
// (the returns columns empty).
inline QByteArray row(const QByteArray &isrc, const QByteArray &qte, const QByteArray &amount,
                      const QByteArray &date = "2024-01-15", const QByteArray &ref = "")
{
    return isrc + ";Titre;Album;Artiste;;T;" + qte + ';' + amount + ";EUR;" + date + ';' + ref +
           ";Spotify;1;;";
}

} // namespace zelmo::salesimports::test
