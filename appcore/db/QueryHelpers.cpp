/*
 * Runs single statements through one shared scratch query, m_qAlter, which each database helper
 * refills with setSql and which thereby loses its earlier rows, values and macros. Parameterised
 * helpers first pass through doPrepareRequeteP, which checks and binds without running anything.
 * Errors take two routes: the general Exec, Open and Select helpers show them, whereas the table,
 * constraint, settings and audit helpers let DbError reach the caller with no message shown.
 */
#include "appcore/db/QueryHelpers.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/db/DbError.h"
#include "appcore/db/WorkstationId.h"
#include "appcore/settings/UserConfig.h"

#include <limits>

namespace zelmo
{

using db::DbError;

QueryHelpers::QueryHelpers(db::Connection &connection, UserInteraction &interaction)
    : m_connection(connection), m_interaction(&interaction), m_qAlter(connection)
{
}

void QueryHelpers::showSqlError(const QString &sql, const QString &message) const
{
    showSqlError(*m_interaction, sql, message);
}

void QueryHelpers::showSqlError(UserInteraction &interaction, const QString &sql, const QString &message)
{
    interaction.showMessage(QStringLiteral("Erreur SQL\r\n") + sql + QStringLiteral("\r\n") + message,
                            MessageKind::Error);
}

bool QueryHelpers::ExecRequete(const QString &sql)
{
    // The text still goes through macro and parameter rewriting, so a `:name` outside literals and
    // comments becomes a parameter, and one that is never bound is sent as NULL.
    try {
        m_qAlter.setSql(sql);
        m_qAlter.execute();
        return true;
    } catch (const DbError &e) {
        showSqlError(sql, e.message());
        return false;
    }
}

void QueryHelpers::doPrepareRequeteP(const QString &sql, const ParamNames &names, const ParamValues &values)
{
    if (names.size() != values.size())
        throw DbError(DbError::Kind::Parameter,
                      QStringLiteral("ExecRequete: Nombre de paramètres incohérent ") + sql);
    // A length mismatch is caught before this point and leaves the previous result readable. From
    // here on that result is gone, and a later failure leaves the new statement with only part of
    // its values bound.
    m_qAlter.setSql(sql);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const Variant &value = values[i];
        if (!m_qAlter.hasParam(names[i]))
            throw DbError(DbError::Kind::Parameter,
                          QStringLiteral("Paramètre '%1' introuvable").arg(names[i]));
        switch (value.type()) {
        case Variant::Type::Integer:
        case Variant::Type::Boolean:
        case Variant::Type::Float:
        case Variant::Type::Text:
        case Variant::Type::Currency:
            m_qAlter.bind(names[i], value);
            break;
        case Variant::Type::Int64: {
            // 64-bit values go to 32-bit integer parameters.
            const qint64 v = value.toInt64();
            // 2147483647 still passes and is bound as Integer; 2147483648 is refused here, since
            // the narrowing cast below would otherwise change the value.
            if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
                throw DbError(
                    DbError::Kind::Range,
                    QStringLiteral("doPrepareRequeteP: paramValues[%1] : %2 hors des limites d'un entier")
                        .arg(i)
                        .arg(v));
            m_qAlter.bind(names[i], Variant(static_cast<int>(v)));
            break;
        }
        default:
            // Null and Empty land here as well. To send NULL, leave both the name and its value
            // out of the lists, as an unbound parameter goes out as NULL.
            throw DbError(DbError::Kind::Parameter,
                          QStringLiteral("doPrepareRequeteP: paramValues[%1] : type inconnu %2")
                              .arg(i)
                              .arg(value.typeName()));
        }
    }
}

void QueryHelpers::ExecRequeteP(const QString &sql, const ParamNames &names, const ParamValues &values)
{
    try {
        doPrepareRequeteP(sql, names, values);
        m_qAlter.execute();
    } catch (const DbError &e) {
        showSqlError(sql, e.message());
        // Rethrown after being shown, so a caller that catches it should not show it a second
        // time.
        throw;
    }
}

bool QueryHelpers::OpenRequeteP(const QString &sql, const ParamNames &names, const ParamValues &values)
{
    try {
        doPrepareRequeteP(sql, names, values);
        m_qAlter.open();
        return true;
    } catch (const DbError &e) {
        showSqlError(sql, e.message());
        return false;
    }
}

Variant QueryHelpers::SelectValue(const QString &sql, const ParamNames &names, const ParamValues &values,
                                  bool *ok)
{
    try {
        doPrepareRequeteP(sql, names, values);
        m_qAlter.open();
        // Set before the value is read; if reading throws a DbError, the handler below turns it
        // back to false. Without `ok`, a caller can tell failure from "no row" only by Empty
        // against Null. The result stays open in m_qAlter after a successful return.
        if (ok)
            *ok = true;
        return m_qAlter.firstValue();
    } catch (const DbError &e) {
        showSqlError(sql, e.message());
        if (ok)
            *ok = false;
        return Variant();
    }
}

Variant QueryHelpers::readFirstValueAndClose()
{
    m_qAlter.open();
    // Copied out before close, which drops the result the value is read from. If open throws, the
    // query is already closed.
    const Variant value = m_qAlter.firstValue();
    m_qAlter.close();
    return value;
}

// Table names are lower-cased on both sides, so `Titres` finds `titres`, but the schema name must
// match in case. information_schema lists just the tables the current user has some access to, so
// a table without any rights counts as missing.
bool QueryHelpers::TableExists(const QString &tableName)
{
    // Compared as a name, not a LIKE pattern: "_" and "%" are characters here.
    doPrepareRequeteP(QStringLiteral("SELECT COUNT(*) cnt FROM information_schema.tables WHERE "
                                     "table_schema=:schemaname AND table_type='BASE TABLE' AND "
                                     "lower(table_name)=lower(:tablename)"),
                      {QStringLiteral("schemaname"), QStringLiteral("tablename")}, {m_schema, tableName});
    return readFirstValueAndClose().toInt64() > 0;
}

// In `:TableName::regclass` the marker ends at the first colon of the cast, giving
// `$1::regclass::oid`. The cast raises an error for an unknown table instead of yielding a count
// of 0, and it folds unquoted names to lower case, while conname is compared exactly.
bool QueryHelpers::ConstraintExists(const QString &tableName, const QString &constraintName)
{
    doPrepareRequeteP(QStringLiteral("SELECT COUNT(*) cnt FROM pg_constraint WHERE "
                                     "conrelid = :TableName::regclass::oid AND conname=:extname "),
                      {QStringLiteral("TableName"), QStringLiteral("extname")}, {tableName, constraintName});
    return readFirstValueAndClose().toInt64() > 0;
}

bool QueryHelpers::SettingExists(const QString &token)
{
    doPrepareRequeteP(QStringLiteral("SELECT COUNT(*) cnt FROM settings WHERE token=:token"),
                      {QStringLiteral("token")}, {token});
    return readFirstValueAndClose().toInt64() > 0;
}

QString QueryHelpers::GetSetting(const QString &token)
{
    doPrepareRequeteP(QStringLiteral("SELECT value FROM settings WHERE token=:token"),
                      {QStringLiteral("token")}, {token});
    // No row and a NULL value both read as "".
    return readFirstValueAndClose().toString();
}

void QueryHelpers::SetSetting(const QString &token, const QString &value)
{
    // One statement, so two workstations writing a new token at once cannot
    // collide on the key.
    doPrepareRequeteP(QStringLiteral("INSERT INTO settings (token,value) VALUES (:token,:value) "
                                     "ON CONFLICT (token) DO UPDATE SET value=EXCLUDED.value"),
                      {QStringLiteral("token"), QStringLiteral("value")}, {token, value});
    m_qAlter.execute();
    m_qAlter.close();
}

QString QueryHelpers::BuildWorkstationId()
{
    return buildWorkstationId();
}

QString QueryHelpers::ReadUserConfig(const QString &name)
{
    return readUserConfig(name);
}

void QueryHelpers::WriteUserConfig(const QString &name, const QString &value)
{
    writeUserConfig(name, value);
}

// The last argument FALSE makes the value last for the session, not just the transaction. If the
// transaction that set it rolls back, PostgreSQL restores the earlier value.
void QueryHelpers::SkipAuditOn()
{
    m_qAlter.setSql(QStringLiteral("SELECT set_config('myvars.skipaudit','TRUE',FALSE); "));
    m_qAlter.execute();
}

void QueryHelpers::SkipAuditOff()
{
    m_qAlter.setSql(QStringLiteral("SELECT set_config('myvars.skipaudit','FALSE',FALSE); "));
    m_qAlter.execute();
}

// Ending the scope runs a statement on the scratch query, so copy rows out of qAlter() before
// then. Scopes keep no count: when an inner one ends, the value is FALSE for the rest of the outer
// one too.
SkipAuditScope::~SkipAuditScope()
{
    try {
        m_helpers.SkipAuditOff();
    } catch (const DbError &e) {
        // A destructor cannot throw; a session that cannot take the switch
        // back is broken anyway, and a reconnect starts with it unset.
        m_helpers.interaction().showMessage(e.message(), MessageKind::Error);
    }
}

} // namespace zelmo
