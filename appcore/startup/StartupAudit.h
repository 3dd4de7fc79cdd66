#pragma once

#include <QString>

namespace zelmo
{

// Whether an unaudited table is put under audit at start-up: work tables
// ("tmp..."), `debug`, `pays` and `sprd` never are.
bool isAuditedAtStartup(const QString &tableName);

} // namespace zelmo
