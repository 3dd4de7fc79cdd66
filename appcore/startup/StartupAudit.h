#pragma once

#include <QString>

namespace zelmo
{

// Whether an unaudited table is put under audit at start-up: work tables
// ("tmp..."), `debug`, `pays`, `sprd` and the key of the stored passwords
// (`secretkey`) never are.
bool isAuditedAtStartup(const QString &tableName);

} // namespace zelmo
