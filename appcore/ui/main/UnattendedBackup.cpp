/*
 * Runs the one registered backup routine and turns a missing routine or a thrown std::exception
 * into a message on standard error and false.
 */
#include "appcore/ui/main/UnattendedBackup.h"

#include <QTextStream>

#include <exception>

namespace zelmo
{

namespace
{

UnattendedBackupRunner &runner()
{
    static UnattendedBackupRunner r;
    return r;
}

void reportError(const QString &text)
{
    QTextStream(stderr) << text << Qt::endl;
}

} // namespace

void registerUnattendedBackup(UnattendedBackupRunner r)
{
    runner() = std::move(r);
}

bool runUnattendedBackup(const QString &fileName)
{
    if (!runner()) {
        reportError(QStringLiteral(
                        "Sauvegarde impossible : la sauvegarde n'est pas disponible dans cette version (") +
                    fileName + QLatin1Char(')'));
        return false;
    }
    try {
        // A false from the routine is passed on without a message here; only an exception's text
        // is printed.
        return runner()(fileName);
    } catch (const std::exception &e) {
        reportError(QStringLiteral("Sauvegarde impossible : ") + QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace zelmo
