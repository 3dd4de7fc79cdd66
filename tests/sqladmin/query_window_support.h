#pragma once

#include "sqladmin/ui/TFqelQueryEditor.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace zelmo::test
{

// A catalogue window on a scratch database holding the schema, with its
// program and user folders of its own.
struct QueryWindowFixture {
    // The window keeps its placement in the per-user settings: the tests
    // write theirs apart.
    bool testPaths = (QStandardPaths::setTestModeEnabled(true), true);
    SchemaConnection db;
    RecordingInteraction interaction;
    QTemporaryDir program;
    QTemporaryDir user;
    QStringList cards;

    // `userFolder`: the user's catalogue folder when not `user`'s.
    std::unique_ptr<sqladmin::TFqelQueryEditor> open(const QString &single = QString(),
                                                     const QString &userFolder = QString())
    {
        auto w = std::make_unique<sqladmin::TFqelQueryEditor>(
            nullptr, false, db.connection,
            [this](const QString &column, const Variant &value) {
                cards << column + QLatin1Char('=') + value.toString();
            },
            QStringLiteral("ZELMO_"), single, program.path(), QStringLiteral("sql"), false,
            userFolder.isEmpty() ? user.path() : userFolder);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        return w;
    }

    static bool waitForRun(sqladmin::TFqelQueryEditor &w, int ms = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (w.isExecuting() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
        return !w.isExecuting();
    }
};

} // namespace zelmo::test
