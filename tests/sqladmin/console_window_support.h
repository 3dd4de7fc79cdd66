#pragma once

#include "sqladmin/ui/SqlEditor.h"
#include "sqladmin/ui/TFRequeteSQL.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace zelmo::test
{

// A query file's bytes around `body`.
inline QByteArray consoleQueryFile(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<queries version=\"1\">" + body + "</queries>";
}

// An SQL console on a scratch database holding the schema, with its
// program and user query folders of its own.
struct ConsoleFixture {
    // The window keeps its placement in the per-user settings: the tests
    // write theirs apart.
    bool testPaths = (QStandardPaths::setTestModeEnabled(true), true);
    SchemaConnection db;
    RecordingInteraction interaction;
    QTemporaryDir program;
    QTemporaryDir user;
    QStringList cards;
    std::function<QString(const QString &)> lookups = [](const QString &typ) {
        return typ == QLatin1String("lu_idtitre")
                   ? QStringLiteral("SELECT idtitre AS id, nom FROM titres ORDER BY nom")
                   : QString();
    };

    void write(const QString &name, const QByteArray &body, bool inUserFolder = false) const
    {
        QFile f((inUserFolder ? user : program).filePath(name));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(consoleQueryFile(body));
    }

    std::unique_ptr<sqladmin::TFRequeteSQL> open(const QString &single = QString(),
                                                 const QString &prefix = "ZELMO_")
    {
        std::unique_ptr<sqladmin::TFRequeteSQL> w(sqladmin::TFRequeteSQL::create(
            nullptr, db.connection,
            [this](const QString &column, const Variant &value) {
                cards << column + QLatin1Char('=') + value.toString();
            },
            lookups, QStringLiteral("FRequeteSQL"), prefix, single, program.path(), user.path()));
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        return w;
    }

    // Lets a run start (single-query mode starts it once the window stands)
    // and waits for its end.
    static bool waitForRun(sqladmin::TFRequeteSQL &w, int ms = 10000)
    {
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        while (w.isExecuting() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
        return !w.isExecuting();
    }

    // Types `sql` and runs it.
    static bool run(sqladmin::TFRequeteSQL &w, const QString &sql)
    {
        w.sqlEditor()->setPlainText(sql);
        w.BExecuterClick();
        return waitForRun(w);
    }
};

} // namespace zelmo::test
