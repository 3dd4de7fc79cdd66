/*
 * Turns a rule file name into a path in the configured program folder, or in the executable's
 * folder when none is configured.
 */
#include "appcore/rules/RuleFileLocation.h"

#include "appcore/startup/StartupValues.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace zelmo
{

QString ruleFileInProgramFolder(const QString &fileName)
{
    QString folder = startupValues().ProgramDir;
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    return withTrailingSlash(folder) + QFileInfo(fileName).fileName();
}

} // namespace zelmo
