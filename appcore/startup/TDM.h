#pragma once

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
    explicit TDM(StartupValues &values = startupValues());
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

    // Test seam: the moment `backup=` stamps into its name.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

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
    std::function<QDateTime()> m_clock;
};

// The program's data module; nullptr until main creates it.
extern TDM *DM;

} // namespace zelmo
