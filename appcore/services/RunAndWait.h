#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include "appcore/core/UserInteraction.h"

namespace zelmo
{

// Result of RunAndWait when the program could not be started or crashed.
constexpr int kRunAndWaitFailed = -1;

// Starts `program` in `workingDir` with `arguments` (handed to the program
// as they are, never through a shell) and blocks until it ends; returns its
// exit code. `extraEnvironment` is added to the child's environment only
// (a password for pg_dump, ...), never to this process's. A program that
// cannot start shows "Error starting " + program and gives
// kRunAndWaitFailed; so does one that crashes. With `errorOutput`, what the
// program writes to its standard error is kept there instead of passed on.
int RunAndWait(UserInteraction &interaction, const QString &program, const QString &workingDir,
               const QStringList &arguments, const QHash<QString, QString> &extraEnvironment = {},
               QString *errorOutput = nullptr);

} // namespace zelmo
