#pragma once

#include "appcore/core/UserInteraction.h"
#include "appcore/core/Variant.h"
#include "appcore/db/Connection.h"
#include "appcore/db/Query.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zelmo
{

// The data module's one-statement helpers on the shared connection, the
// `settings` table, the workstation key, per-user values and the audit
// switch. All helpers use the one scratch query qAlter(): a helper call
// closes what the previous one left there, so copy rows out before the
// next call. Main thread only.
//
// SQL errors are shown through the interaction it is handed as
// "Erreur SQL\r\n" + statement + "\r\n" + server message.
// Errors of the parameterised helpers are db::DbError exceptions.
class QueryHelpers
{
public:
    using ParamNames = QStringList;
    using ParamValues = QList<Variant>;

    explicit QueryHelpers(db::Connection &connection, UserInteraction &interaction = consoleInteraction());

    db::Connection &connection() const { return m_connection; }
    // Where the services on these helpers show their messages and ask.
    UserInteraction &interaction() const { return *m_interaction; }
    void setInteraction(UserInteraction &interaction) { m_interaction = &interaction; }
    db::Query &qAlter() { return m_qAlter; }
    // The program's schema (`DbSchema`), used by TableExists.
    void setSchema(const QString &schema) { m_schema = schema; }
    const QString &schema() const { return m_schema; }

    // Runs `sql` (no parameters; several statements allowed). On an error
    // shows it and returns false, so a caller in a transaction can roll back.
    bool ExecRequete(const QString &sql);

    // Puts `sql` into qAlter() and binds the values by name. Accepted kinds:
    // Integer, Boolean, Float, Text, Currency (bound as exact numeric) and
    // Int64 (bound as a 32-bit integer). Throws DbError:
    //  - "ExecRequete: Nombre de paramètres incohérent " + sql when the lists
    //    differ in length;
    //  - "doPrepareRequeteP: paramValues[i] : type inconnu <kind>" for any
    //    other kind (Null, Empty, dates, arrays);
    //  - a Range error for an Int64 outside the 32-bit range;
    //  - a Parameter error for a name the statement does not use.
    // Nothing is sent to the server.
    void doPrepareRequeteP(const QString &sql, const ParamNames &names, const ParamValues &values);
    // doPrepareRequeteP then execute; any error is shown, then thrown again.
    void ExecRequeteP(const QString &sql, const ParamNames &names, const ParamValues &values);
    // doPrepareRequeteP then open; the rows stay in qAlter().result(). Any
    // error is shown and false returned.
    bool OpenRequeteP(const QString &sql, const ParamNames &names, const ParamValues &values);
    // First column of the first row; Null when there is no row. Any error is
    // shown and an Empty value returned (and *ok set to false).
    Variant SelectValue(const QString &sql, const ParamNames &names = {}, const ParamValues &values = {},
                        bool *ok = nullptr);

    // Whether a base table of that exact name (case ignored) exists in schema().
    bool TableExists(const QString &tableName);
    // Whether the table (resolved through the search path) has that
    // constraint. Throws DbError for an unknown table.
    bool ConstraintExists(const QString &tableName, const QString &constraintName);

    // The `settings` table (token text primary key, value text). Tokens are
    // compared exactly. GetSetting gives "" for a missing row or a NULL
    // value; SetSetting is one upsert and joins the caller's transaction.
    // These throw DbError.
    bool SettingExists(const QString &token);
    QString GetSetting(const QString &token);
    void SetSetting(const QString &token, const QString &value);

    static QString BuildWorkstationId();
    static QString ReadUserConfig(const QString &name);
    static void WriteUserConfig(const QString &name, const QString &value);

    // Session value `myvars.skipaudit` ("TRUE"/"FALSE"), not local to a
    // transaction: it survives COMMIT and is unset after a reconnect.
    void SkipAuditOn();
    void SkipAuditOff();

    // Shows "Erreur SQL\r\n" + sql + "\r\n" + message.
    void showSqlError(const QString &sql, const QString &message) const;
    static void showSqlError(UserInteraction &interaction, const QString &sql, const QString &message);

private:
    // Opens the prepared qAlter, keeps its first value and closes it again.
    Variant readFirstValueAndClose();

    db::Connection &m_connection;
    UserInteraction *m_interaction;
    db::Query m_qAlter;
    QString m_schema = QStringLiteral("public");
};

// Turns the audit off for its lifetime and back on when it ends, also
// during an exception.
class SkipAuditScope
{
public:
    explicit SkipAuditScope(QueryHelpers &helpers) : m_helpers(helpers) { m_helpers.SkipAuditOn(); }
    ~SkipAuditScope();
    SkipAuditScope(const SkipAuditScope &) = delete;
    SkipAuditScope &operator=(const SkipAuditScope &) = delete;

private:
    QueryHelpers &m_helpers;
};

} // namespace zelmo
