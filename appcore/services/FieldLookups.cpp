/*
 * Maps a field name to fixed SQL text. Each statement yields the columns id and nom, which is why
 * contracts rename numero; other names give a null string.
 */
#include "appcore/services/FieldLookups.h"

namespace zelmo
{

QString LookupSqlForField(const QString &fieldName)
{
    if (fieldName == QLatin1String("lu_idtitre"))
        return QStringLiteral("SELECT idtitre AS id,nom FROM titres ORDER BY nom");
    if (fieldName == QLatin1String("lu_idsupport"))
        return QStringLiteral("SELECT idsupport AS id,nom FROM supports ORDER BY nom");
    if (fieldName == QLatin1String("lu_idcontrat"))
        return QStringLiteral("SELECT idcontrat AS id,numero AS nom FROM contrats ORDER BY nom");
    return QString();
}

} // namespace zelmo
