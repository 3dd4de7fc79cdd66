/*
 * Prepares the database at start-up over one connection and keeps the shared tables and services
 * that depend on it. DMCreate() leads: it fills the start-up values, connects, takes the owner
 * role, refuses a database recorded by a newer version, runs the set-up transaction and then opens
 * the shared tables and tells the services. Each step relies on the one before, so their order
 * matters. Failures are shown to the user and not thrown on to the caller of DMCreate(); a failed
 * connection or a refused database leaves the module disconnected.
 */
#include "appcore/startup/TDM.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/db/DbError.h"
#include "appcore/db/WorkstationId.h"
#include "appcore/setup/SqlScriptRunner.h"
#include "appcore/startup/AppVersion.h"
#include "appcore/startup/BlankDatabase.h"
#include "appcore/startup/CommandLine.h"
#include "appcore/startup/RoleName.h"
#include "appcore/startup/SetupTransaction.h"
#include "appcore/startup/StartupProgress.h"
#include "appcore/startup/StatementsScript.h"
#include "appcore/startup/TlsPreparation.h"

#include <QFile>
#include <QFileInfo>

#include <exception>

namespace zelmo
{

TDM *DM = nullptr;

// The helpers, the scratch query and the shared tables all refer to `m_connection`, which must
// stay declared before them so that it is built first and destroyed last. The hook captures
// `this`, which stays valid because the class can be neither copied nor moved.
TDM::TDM(StartupValues &values, UserInteraction &interaction)
    : m_values(values), m_helpers(std::make_unique<QueryHelpers>(m_connection, interaction)),
      m_q(std::make_unique<db::Query>(m_connection)),
      m_globalTables(std::make_unique<GlobalTables>(m_connection))
{
    m_connection.setAfterConnect([this](db::Connection &c) { afterConnect(c); });
}

TDM::~TDM()
{
    // Destroying a second instance must not clear the pointer to the program's own one.
    if (DM == this)
        DM = nullptr;
}

void TDM::newInfo(const QString &line)
{
    if (m_progress)
        m_progress->newInfo(line);
}

bool TDM::requireConnection()
{
    if (isConnected())
        return true;
    interaction().showMessage(QStringLiteral("Pas de connexion à la base de données."), MessageKind::Warning);
    return false;
}

// Gives a new session its values. The last argument of set_config is false, so they last for the
// whole session and not just for the current transaction. A value that cannot be set does not undo
// the connection.
void TDM::afterConnect(db::Connection &)
{
    // The values travel as bound parameters: they come from the command line.
    const QString sql = QStringLiteral("SELECT set_config(:name, :value, false)");
    const std::pair<const char *, QString> values[] = {{"myvars.owner", m_values.DbOwner},
                                                       {"myvars.schema", m_values.DbSchema}};
    for (const auto &[name, value] : values) {
        try {
            m_helpers->ExecRequeteP(sql, {QStringLiteral("name"), QStringLiteral("value")},
                                    {Variant(QString::fromLatin1(name)), Variant(value)});
        } catch (const db::DbError &) {
            // Already shown; the session simply lacks that value.
        }
    }
    // The layer has already set the path from the settings (private copies of
    // the connection rely on that); written again with quote_ident so that
    // SHOW search_path reads as a person would type it: "public, main".
    try {
        m_helpers->ExecRequeteP(
            QStringLiteral("SELECT set_config('search_path', quote_ident(:schema) || ', main', false)"),
            {QStringLiteral("schema")}, {Variant(m_values.DbSchema)});
    } catch (const db::DbError &) {
    }
}

void TDM::DMCreate(const QStringList &arguments)
{
    const AppVersionTexts &version = appVersionTexts();
    // The shortened version is the one shown, compared with the database and recorded there.
    m_values.AppVersion = version.version.left(10);
    m_values.AppBuild = version.build;
    m_values.AppFullVersion = version.fullVersion;
    m_values.AppBuildDate = version.buildDate;
    if (m_progress)
        m_progress->setVersionText(QStringLiteral("Version ") + m_values.AppVersion);

    // Built before the command line is read, with the default user name, so
    // the key of a workstation does not depend on `user=`.
    m_values.WorkstationKey = buildWorkstationId() + QStringLiteral(".postgres");

    newInfo(QStringLiteral("Lecture des paramètres"));
    // Cleared first, so that a name from an earlier call cannot start another backup.
    BackupName.clear();
    applyCommandLine(arguments, m_values, BackupName, m_clock->now(), interaction());

    newInfo(QStringLiteral("Connexion au serveur"));
    if (m_progress)
        m_progress->setDbName(m_values.DbName);

    try {
        db::ConnectionSettings settings;
        settings.host = m_values.DbServer;
        settings.port = 0; // libpq default: PGPORT, else 5432
        settings.database = m_values.DbName;
        settings.user = m_values.DbUser;
        settings.password = m_values.DbPassword;
        // "Zelmo " takes 6 characters and the version at most 10, so the limit of 16 cuts nothing
        // off.
        settings.applicationName = (QStringLiteral("Zelmo ") + m_values.AppVersion).left(16);
        settings.searchPath = {m_values.DbSchema, QStringLiteral("main")};
        // Writes the certificate settings into `settings`, so it must run before they are handed
        // to the connection. It throws a plain std::runtime_error for an unreadable CA file, which
        // the second handler below reports.
        prepareTls(m_values, settings, interaction());
        m_helpers->setSchema(m_values.DbSchema);
        m_connection.setSettings(settings);
        m_connection.connect();
    } catch (const db::DbError &e) {
        interaction().showMessage(QStringLiteral("La connexion au serveur PostgreSQL a échoué : ") +
                                      e.message(),
                                  MessageKind::Error);
        m_connection.disconnect();
        return;
    } catch (const std::exception &e) {
        interaction().showMessage(QStringLiteral("La connexion au serveur PostgreSQL a échoué : ") +
                                      QString::fromUtf8(e.what()),
                                  MessageKind::Error);
        m_connection.disconnect();
        return;
    }

    try {
        const Variant super =
            m_helpers->SelectValue(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname=:username"),
                                   {QStringLiteral("username")}, {Variant(m_values.DbUser)});
        // A missing role or a NULL is not a Boolean and counts as no superuser. The query names
        // the login user, so the flag does not describe the owner role taken next.
        m_values.IsSuperUser = super.type() == Variant::Type::Boolean && super.toBool();

        // Without the owner role every later step would fail or, worse, read
        // a full database as an empty one: the start-up stops here.
        try {
            // SET ROLE accepts no bound parameter, so the name is quoted into the statement text.
            m_connection.exec(QStringLiteral("SET ROLE ") + quotedRoleName(m_values.DbOwner));
        } catch (const db::DbError &e) {
            stopPreparation(e.message());
            return;
        }

        // Comes before the version check, so that the check reads `config` as this step leaves it.
        // The check in turn comes before the set-up transaction, so that the scripts of an older
        // program never run on a newer database.
        offerBlankDatabase(*this);
        if (const QString newer = newerRecordedVersion(); !newer.isEmpty()) {
            stopPreparation(
                QStringLiteral("La base a été mise à jour par la version %1 ; cette version (%2) ne peut pas "
                               "l'utiliser.")
                    .arg(newer, m_values.AppVersion));
            return;
        }
        const bool setupCommitted = runSetupTransaction(*this);
        // Also called when the set-up was rolled back: the tables are still opened, but the
        // version is not recorded.
        finishPreparation(setupCommitted);
    } catch (const std::exception &e) {
        const auto *dbe = dynamic_cast<const db::DbError *>(&e);
        interaction().showMessage(dbe ? dbe->message() : QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

// Does not throw, so the caller has to return by itself straight afterwards.
void TDM::stopPreparation(const QString &message)
{
    interaction().showMessage(message, MessageKind::Error);
    // Nothing else may reach this database: the program goes on as after a
    // failed connection.
    m_connection.disconnect();
}

// Without a `config` table there is nothing to compare, and the result is empty. The same holds
// for an equal or older version and for texts that give no order. With "2.5" recorded and program
// version "2.4", the order is positive and "2.5" is returned.
QString TDM::newerRecordedVersion()
{
    if (!m_helpers->TableExists(QStringLiteral("config")))
        return QString();
    const QString recorded =
        m_connection
            .selectValue(QStringLiteral("SELECT lastversiondbupdate FROM config ORDER BY idconfig LIMIT 1"))
            .toString()
            .trimmed();
    const std::optional<int> order = compareAppVersions(recorded, m_values.AppVersion);
    return order && *order > 0 ? recorded : QString();
}

// Records the version only after a commit, so a rolled-back set-up is not marked as done.
// Recording comes first, so the tables are opened on the updated row. An exception at any step
// skips the steps after it, including the services not yet told.
void TDM::finishPreparation(bool setupCommitted)
{
    try {
        if (setupCommitted)
            m_globalTables->recordVersion(m_values.AppVersion);
        OpenGlobalTables();
        for (auto &s : m_services)
            s->preparationFinished(*this);
    } catch (const db::DbError &e) {
        interaction().showMessage(QStringLiteral("Configuration: %1").arg(e.message()), MessageKind::Error);
    } catch (const std::exception &e) {
        interaction().showMessage(QStringLiteral("Configuration: %1").arg(QString::fromUtf8(e.what())),
                                  MessageKind::Error);
    }
}

bool TDM::reloadsqlcode(const QString &fileName, const QString &info)
{
    newInfo(info);
    if (!QFile::exists(fileName)) {
        interaction().showMessage(QStringLiteral("Fichier non trouvé : %1").arg(fileName),
                                  MessageKind::Error);
        return false;
    }
    // Collects both kinds of failure, a statement reported in the result and an exception, so that
    // they share one message.
    QString error;
    try {
        // Without an error handler the run stops at the first failing statement.
        const setup::ScriptRunResult result = setup::SqlScriptRunner(m_connection).runFile(fileName);
        if (!result.ok())
            error = result.lastError;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (error.isEmpty())
        return true;
    interaction().showMessage(QStringLiteral("Erreur dans le script %1 :\n%2").arg(fileName, error),
                              MessageKind::Error);
    return false;
}

// Runs as a chain in which each step needs the success of the one before: a refused script name
// also skips decomptes-new.sql. RESET ROLE stands to the left of `&& ok`, so it is executed after
// an earlier failure too, and that failure still decides the result.
bool TDM::ReloadStatementsCode()
{
    bool ok = m_helpers->ExecRequete(QStringLiteral("SET ROLE ") + quotedRoleName(m_values.DbOwner));
    if (ok) {
        // Tells a failed query from an empty value. A failed one ends the loading; a NULL or empty
        // value selects the default script, decomptes-1.0.sql in the program folder.
        bool read = true;
        const Variant v = m_helpers->SelectValue(
            QStringLiteral("SELECT statementsversion FROM config LIMIT 1"), {}, {}, &read);
        ok = read;
        if (ok) {
            const QString name = statementsScriptName(v.isNull() || v.isEmpty() ? QString() : v.toString());
            if (name.isEmpty()) {
                interaction().showMessage(
                    QStringLiteral("Nom de script des décomptes refusé : %1").arg(v.toString().trimmed()),
                    MessageKind::Error);
                ok = false;
            } else {
                ok = reloadsqlcode(m_values.ProgramDir + name,
                                   QStringLiteral("Mise en place du code des décomptes"));
            }
        }
        if (ok)
            ok = reloadsqlcode(m_values.ProgramDir + QStringLiteral("decomptes-new.sql"),
                               QStringLiteral("Mise en place du code des décomptes nouveau"));
    }
    // Back to the login role even after a failure, when the session still
    // accepts statements.
    if (m_connection.transactionStatus() != db::TransactionStatus::InFailedTransaction)
        ok = m_helpers->ExecRequete(QStringLiteral("RESET ROLE")) && ok;
    return ok;
}

void TDM::OpenGlobalTables()
{
    // The tables are open before any service is told, so services may read them in
    // globalTablesOpened().
    m_globalTables->open();
    for (auto &s : m_services)
        s->globalTablesOpened(*this);
}

// Mirrors OpenGlobalTables(): services are told while the tables are still open, so they can let
// go of them first. The session is replaced only after the tables are closed.
void TDM::CloseGlobalTables()
{
    for (auto &s : m_services)
        s->globalTablesClosing(*this);
    m_globalTables->close();
    m_connection.reconnect();
}

// Takes ownership; services are called in the order they were added. A service must not call this
// from one of its notifications, because growing the vector would invalidate the loop running over
// it. One added after DMCreate() gets no preparationFinished() from that run.
void TDM::addService(std::unique_ptr<DataModuleService> service)
{
    m_services.push_back(std::move(service));
}

} // namespace zelmo
