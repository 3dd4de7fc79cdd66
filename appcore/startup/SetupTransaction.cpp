/*
 * Runs the set-up scripts, the database upgrade and the audit registration in one transaction, so
 * they take effect together or not at all. Steps that report failure as false are turned into a
 * private exception, which leaves the block and lets the guard roll back. On success the session
 * stays in the role of DbUser; after a failure it returns to the login role where possible.
 */
#include "appcore/startup/SetupTransaction.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/db/DbError.h"
#include "appcore/db/TransactionGuard.h"
#include "appcore/startup/RoleName.h"
#include "appcore/startup/StartupAudit.h"
#include "appcore/startup/TDM.h"

namespace zelmo
{

namespace
{

// Ends the transaction early; what went wrong was already shown.
struct SetupStopped {
};

void check(bool ok)
{
    if (!ok)
        throw SetupStopped{};
}

void auditNewTables(TDM &dm)
{
    db::Query &q = dm.q();
    // Tables already in the audit list are taken out, so a later start handles only new ones.
    q.setSql(QStringLiteral("SELECT tablename::text FROM pg_tables WHERE schemaname=:schemaname "
                            "EXCEPT SELECT auditedtable::text FROM audit.tableslist"));
    q.bind(QStringLiteral("schemaname"), Variant(dm.values().DbSchema));
    q.open();
    // The rows are kept in a local result because the query object belongs to the data module and
    // is closed before the loop.
    const db::ResultSet tables = q.result();
    q.close();
    for (int r = 0; r < tables.rowCount(); ++r) {
        const QString table = tables.value(r, 0).toString();
        if (!isAuditedAtStartup(table))
            continue;
        try {
            dm.helpers().ExecRequeteP(QStringLiteral("SELECT audit.audit_table(:t)"), {QStringLiteral("t")},
                                      {Variant(table)});
        } catch (const db::DbError &) {
            // Replacing the database error keeps the caller from showing a second message.
            throw SetupStopped{};
        }
    }
}

} // namespace

bool runSetupTransaction(TDM &dm)
{
    const QString dir = dm.values().ProgramDir;
    db::Connection &connection = dm.PgConnection1();
    try {
        // Declared inside the try block, so its destructor has already rolled back when a handler
        // runs and when the connection is tested below.
        db::TransactionGuard tx(connection);
        check(dm.reloadsqlcode(dir + QStringLiteral("qelCommonFunctions.sql"),
                               QStringLiteral("Définition des fonctions communes")));
        check(dm.reloadsqlcode(dir + QStringLiteral("sql-functions.sql"),
                               QStringLiteral("Définition des fonctions SQL 1/2")));
        check(dm.reloadsqlcode(dir + QStringLiteral("upgradedb-zelmo.sql"),
                               QStringLiteral("Loading upgrade code")));
        // The upgrade script has to be loaded before this call, just as the audit script has to be
        // before addaudittrailsupport().
        check(dm.helpers().ExecRequete(QStringLiteral("SELECT upgradedb()")));
        check(dm.reloadsqlcode(dir + QStringLiteral("qelaudittrail.sql"),
                               QStringLiteral("Ajout des traces de suivi")));
        check(dm.helpers().ExecRequete(QStringLiteral("SELECT addaudittrailsupport()")));
        auditNewTables(dm);
        // SET ROLE takes no bound parameter, so the name goes into the text as a quoted
        // identifier. Without LOCAL, the role outlasts the commit.
        connection.exec(QStringLiteral("SET ROLE ") + quotedRoleName(dm.values().DbUser));
        check(dm.ReloadStatementsCode());
        tx.commit();
        return true;
    } catch (const SetupStopped &) {
    } catch (const db::DbError &e) {
        dm.interaction().showMessage(QStringLiteral("Exception : %1").arg(e.message()), MessageKind::Error);
    }
    // The rollback undid the role switches made inside the transaction; the
    // session goes back to the login role all the same.
    if (connection.isOpen() && !connection.inTransaction())
        dm.helpers().ExecRequete(QStringLiteral("RESET ROLE"));
    return false;
}

} // namespace zelmo
