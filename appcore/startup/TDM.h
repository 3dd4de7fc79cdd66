#pragma once

#include "appcore/core/Clock.h"
#include "appcore/core/UserInteraction.h"
#include "appcore/db/Connection.h"
#include "appcore/db/Query.h"
#include "appcore/db/QueryHelpers.h"
#include "appcore/startup/DataModuleService.h"
#include "appcore/startup/GlobalTables.h"
#include "appcore/startup/StartupValues.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace zelmo
{

class StartupProgress;

// The data module: owns the one database connection of the program, its
// query helpers, the configuration row and the shared lookups, and the
// services that hang on them. DMCreate() prepares the database at start-up.
class TDM
{
public:
    // `interaction` is where the data module and the services it hands its
    // helpers show their messages and ask (the program's windows, a test's
    // recorder).
    explicit TDM(StartupValues &values = startupValues(),
                 UserInteraction &interaction = consoleInteraction());
    ~TDM();
    TDM(const TDM &) = delete;
    TDM &operator=(const TDM &) = delete;

    // The whole start-up preparation: command line, TLS, connect, set-up
    // scripts, version record, configuration and lookups. A failed
    // connection is reported and ends it; the program then runs without
    // a connection (see requireConnection()).
    void DMCreate(const QStringList &arguments);

    StartupValues &values() { return m_values; }
    const StartupValues &values() const { return m_values; }
    db::Connection &PgConnection1() { return m_connection; }
    // ExecRequete & co, on the scratch query qAlter.
    QueryHelpers &helpers() { return *m_helpers; }
    UserInteraction &interaction() const { return m_helpers->interaction(); }
    void setInteraction(UserInteraction &interaction) { m_helpers->setInteraction(interaction); }
    // Second scratch query, for loops that call the helpers meanwhile.
    db::Query &q() { return *m_q; }
    GlobalTables &globalTables() { return *m_globalTables; }

    // Set by `backup=`: the main window then runs an unattended backup.
    QString BackupName;

    bool isConnected() const { return m_connection.isOpen(); }
    // For actions that need the database: true when connected, otherwise
    // says so to the user and returns false.
    bool requireConnection();

    // Progress lines go there while it is set (the splash window).
    void setProgress(StartupProgress *progress) { m_progress = progress; }
    StartupProgress *progress() const { return m_progress; }
    void newInfo(const QString &line);

    // Runs one script file (full path); a missing file or a failing
    // statement is shown and false returned.
    bool reloadsqlcode(const QString &fileName, const QString &info);
    // Loads the two statements scripts under the owner role.
    bool ReloadStatementsCode();
    void OpenGlobalTables();
    // Closes the configuration and the lookups, and reconnects.
    void CloseGlobalTables();

    void addService(std::unique_ptr<DataModuleService> service);
    template <class T> T *service() const
    {
        for (const auto &s : m_services)
            if (auto *t = dynamic_cast<T *>(s.get()))
                return t;
        return nullptr;
    }

    // The moment `backup=` stamps into its name, and the services' clock.
    const Clock &clock() const { return *m_clock; }
    void setClock(const Clock &clock) { m_clock = &clock; }

private:
    void afterConnect(db::Connection &connection);
    void finishPreparation(bool setupCommitted);
    // Shows `message` and closes the connection: the preparation ends.
    void stopPreparation(const QString &message);
    // The version recorded in `config` when it is newer than this program's,
    // else empty.
    QString newerRecordedVersion();

    StartupValues &m_values;
    db::Connection m_connection;
    std::unique_ptr<QueryHelpers> m_helpers;
    std::unique_ptr<db::Query> m_q;
    std::unique_ptr<GlobalTables> m_globalTables;
    std::vector<std::unique_ptr<DataModuleService>> m_services;
    StartupProgress *m_progress = nullptr;
    const Clock *m_clock = &systemClock();
};

// The program's data module; nullptr until main creates it.
extern TDM *DM;

} // namespace zelmo
