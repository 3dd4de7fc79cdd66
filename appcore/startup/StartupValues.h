#pragma once

#include <QString>

namespace zelmo
{

// Program-wide values fixed at start-up and read by the whole program (the
// main window, backup and restore, the task queue, the list frame).
struct StartupValues {
    QString AppVersion;
    QString AppBuild;
    QString AppFullVersion;
    QString AppBuildDate;
    QString ProgramDir; // folder of the executable, trailing '/'
    QString WorkingDir; // current folder at start, trailing '/'
    bool DeveloperMode = false;

    QString DbServer = QStringLiteral("localhost");
    QString DbName = QStringLiteral("zelmo");
    QString DbUser = QStringLiteral("postgres");
    QString DbOwner = QStringLiteral("postgres");
    // No built-in password: empty lets libpq use PGPASSWORD or ~/.pgpass.
    QString DbPassword;
    QString DbSchema = QStringLiteral("public");
    QString SslPrefix; // empty: no TLS
    bool IsSuperUser = false;
    QString WorkstationKey = QStringLiteral("NotUniqueYet");
};

// The one set of start-up values of this run.
StartupValues &startupValues();

// What runs before anything else: developer mode from the per-user value
// `ChezTarmo` of organisation "Qel", the working and program folders.
void initialiseStartupValues(StartupValues &values);

// `dir` with exactly one trailing '/'.
QString withTrailingSlash(const QString &dir);

} // namespace zelmo
