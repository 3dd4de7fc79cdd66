#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zelmo
{

struct StartupValues;
class UserInteraction;

// The text shown for "/?" and "/help".
QString commandLineUsage();

// Applies the program's arguments (without the program name) from the first
// to the last: a later argument of a kind overrides an earlier one.
// Prefixes are matched without case, values keep theirs; unknown arguments
// are ignored. `backupName` receives `backup=` with its first "%DATE%"
// replaced by `now` as "yyyyMMdd-hhmmss".
void applyCommandLine(const QStringList &arguments, StartupValues &values, QString &backupName,
                      const QDateTime &now, UserInteraction &interaction);

} // namespace zelmo
