#include "appcore/db/DbError.h"

namespace zelmo::db
{

DbError::DbError(Kind kind, const QString &message, const QString &sqlState, const QString &detail)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message), m_sqlState(sqlState),
      m_detail(detail)
{
}

} // namespace zelmo::db
