/*
 * Replaces a record's row in `codes` when its code changes: the old row is deleted first, then the
 * new one is inserted if absent. The two are separate statements, so only the caller's transaction
 * keeps a failed insert from leaving the record without its old code.
 */
#include "entitylists/RecordCodeStep.h"

#include "appcore/db/Connection.h"
#include "appcore/db/SqlFragment.h"

namespace zelmo::entitylists
{

void syncRecordCode(db::Connection &connection, const QString &codeType, const QString &ownerColumn,
                    qint64 key, const QString &oldCode, const QString &newCode)
{
    if (newCode == oldCode)
        return;
    // A column name cannot be bound like a value, so it goes into the SQL text as an identifier.
    const QString owner = db::SqlFragment::identifier(ownerColumn.toLower()).text();
    const db::Params oldRow{{QStringLiteral("codetype"), Variant(codeType)},
                            {QStringLiteral("code"), Variant(oldCode)},
                            {QStringLiteral("owner"), Variant(key)}};
    // The owner is part of the condition, so the same code held by another record stays. Going
    // from "A1" to "B2" on key 12 deletes only the "A1" row of 12.
    connection.exec(
        QStringLiteral("DELETE FROM codes WHERE codetype=:codetype AND code=:code AND %1=:owner").arg(owner),
        oldRow);
    if (newCode.isEmpty())
        return;
    // Each parameter is used twice: the casts give both uses one type.
    connection.exec(
        QStringLiteral("INSERT INTO codes (codetype,code,%1) "
                       "SELECT CAST(:codetype AS varchar), CAST(:code AS varchar), CAST(:owner AS integer) "
                       "WHERE NOT EXISTS (SELECT 1 FROM codes WHERE codetype=CAST(:codetype AS varchar) "
                       "AND code=CAST(:code AS varchar) AND %1=CAST(:owner AS integer))")
            .arg(owner),
        {{QStringLiteral("codetype"), Variant(codeType)},
         {QStringLiteral("code"), Variant(newCode)},
         {QStringLiteral("owner"), Variant(key)}});
}

} // namespace zelmo::entitylists
