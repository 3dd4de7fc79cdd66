/*
 * Starts the statement program as a separate process, waits up to a minute and returns its exit
 * code with its trimmed error output. The database is passed through the PG environment variables
 * that libpq reads, not through the arguments.
 */
#pragma once

// Runs the command line zelmo-statement-pdf (built beside the test) on a
// database of the test server.
#include "tests/support/PgTestServer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace zelmo::test
{

struct StatementToolRun {
    int exitCode = -1;
    QString err;
};

inline StatementToolRun runStatementTool(const QString &database, const QStringList &args)
{
    QProcess p;
    p.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/zelmo-statement-pdf"));
    p.setArguments(args);
    // Starts from the test's own environment so that PATH and the like remain, then overrides the
    // connection variables.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), pgServer().host);
    env.insert(QStringLiteral("PGPORT"), QString::number(pgServer().port));
    env.insert(QStringLiteral("PGUSER"), pgServer().user);
    env.insert(QStringLiteral("PGDATABASE"), database);
    p.setProcessEnvironment(env);
    p.start();
    p.waitForFinished(60000);
    return StatementToolRun{p.exitCode(), QString::fromUtf8(p.readAllStandardError()).trimmed()};
}

} // namespace zelmo::test
