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
    const QString owner = db::SqlFragment::identifier(ownerColumn.toLower()).text();
    const db::Params oldRow{{QStringLiteral("codetype"), Variant(codeType)},
                            {QStringLiteral("code"), Variant(oldCode)},
                            {QStringLiteral("owner"), Variant(key)}};
    connection.exec(
        QStringLiteral("DELETE FROM codes WHERE codetype=:codetype AND code=:code AND %1=:owner").arg(owner),
        oldRow);
    if (newCode.isEmpty())
        return;
    connection.exec(QStringLiteral("INSERT INTO codes (codetype,code,%1) SELECT :codetype,:code,:owner "
                                   "WHERE NOT EXISTS (SELECT 1 FROM codes WHERE codetype=:codetype "
                                   "AND code=:code AND %1=:owner)")
                        .arg(owner),
                    {{QStringLiteral("codetype"), Variant(codeType)},
                     {QStringLiteral("code"), Variant(newCode)},
                     {QStringLiteral("owner"), Variant(key)}});
}

} // namespace zelmo::entitylists
