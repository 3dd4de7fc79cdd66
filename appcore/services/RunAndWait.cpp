#include "appcore/services/RunAndWait.h"

#include "appcore/core/UserInteraction.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

namespace zelmo
{

int RunAndWait(UserInteraction &interaction, const QString &program, const QString &workingDir,
               const QStringList &arguments, const QHash<QString, QString> &extraEnvironment,
               QString *errorOutput)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = extraEnvironment.cbegin(); it != extraEnvironment.cend(); ++it)
        environment.insert(it.key(), it.value());
    process.setProcessEnvironment(environment);
    // The program talks to the user itself; its output is not ours to read.
    process.setProcessChannelMode(errorOutput ? QProcess::ForwardedOutputChannel
                                              : QProcess::ForwardedChannels);

    process.start();
    if (!process.waitForStarted(-1)) {
        interaction.showMessage(QStringLiteral("Error starting ") + program, MessageKind::Error);
        return kRunAndWaitFailed;
    }
    // Nobody types into the program: a prompt on its input reads end of file
    // instead of waiting for ever.
    process.closeWriteChannel();
    // Polled rather than waited for at once, so that a program quitting
    // during the wait is noticed.
    QByteArray error;
    while (!process.waitForFinished(500)) {
        if (errorOutput)
            error += process.readAllStandardError();
        if (process.state() == QProcess::NotRunning)
            break;
        if (QCoreApplication::closingDown())
            return kRunAndWaitFailed;
    }
    if (errorOutput)
        *errorOutput = QString::fromLocal8Bit(error + process.readAllStandardError());
    if (process.exitStatus() == QProcess::CrashExit)
        return kRunAndWaitFailed;
    return process.exitCode();
}

} // namespace zelmo
