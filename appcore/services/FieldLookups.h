#pragma once

#include <QString>

namespace zelmo
{

// The lookup statement of a query tool's "lu_" field (columns id and nom):
// "lu_idtitre", "lu_idsupport", "lu_idcontrat" (names compared exactly);
// empty for any other field.
QString LookupSqlForField(const QString &fieldName);

} // namespace zelmo
