/*
 * Produces a private key and a certificate request by running openssl twice. The configuration is
 * written first, "openssl req" then makes the request and an encrypted intermediate key, and
 * "openssl rsa" turns that key into the final one. Both runs share one pass phrase, and the second
 * happens only if the first succeeded. Intermediate files are removed before the outcome is
 * examined.
 */
#include "csrtool/RequestMaker.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>

namespace zelmo::borvik {

namespace {

// Fills 32 bytes as eight 32-bit words from the system generator, giving 64 hexadecimal
// characters. Being plain ASCII, they reach openssl unchanged through the environment.
QString randomPassphrase()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

void removeFiles(const QStringList &paths)
{
    for (const QString &p : paths)
        QFile::remove(p);
}

} // namespace

RequestMaker::RequestMaker(BorvikSettings settings, QString opensslProgram)
    : m_settings(std::move(settings)), m_openssl(std::move(opensslProgram))
{
}

// runOpenssl sets this variable and make names it in the "env:" arguments; both go through here so
// that they agree.
QString RequestMaker::passphraseVariable()
{
    return QStringLiteral("BORVIK_PASSPHRASE");
}

// Runs one openssl command to its end and reports its error output on failure. Paths in the
// arguments must be absolute, since the child does not run in the caller's working folder.
RequestMaker::StepResult RequestMaker::runOpenssl(const QStringList &arguments, const QString &passphrase) const
{
    StepResult result;
    // openssl writes its seed file in its working folder; the program folder
    // is read-only, so each run gets a folder of its own.
    QTemporaryDir work;
    // Declared after the folder, so it is destroyed first and the folder is deleted once the
    // process is gone.
    QProcess process;
    if (work.isValid())
        process.setWorkingDirectory(work.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(passphraseVariable(), passphrase);
    process.setProcessEnvironment(env);
    process.setProgram(m_openssl);
    process.setArguments(arguments);

    // Wait in an event loop, looking every 500 ms, so the window stays alive.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    // A second way out of the loop, should the process have stopped without the signal ending the
    // wait.
    QTimer poll;
    poll.setInterval(500);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&process, &loop] {
        if (process.state() == QProcess::NotRunning)
            loop.quit();
    });
    process.start();
    // A start can fail inside start() itself, and a quit sent before exec() has no effect. The
    // loop is therefore entered only while the process is starting or running.
    if (process.state() != QProcess::NotRunning || process.error() != QProcess::FailedToStart) {
        poll.start();
        if (process.state() != QProcess::NotRunning)
            loop.exec();
    }
    if (process.error() == QProcess::FailedToStart) {
        result.error = QStringLiteral("Error starting ") + m_openssl;
        return result;
    }
    // Returns at once when the process has ended; if the loop was left early, it blocks until the
    // exit code is final.
    process.waitForFinished(-1);
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    // A crash has no meaningful exit code, so the exit status is tested as well. The message names
    // the step by its first argument, for instance "openssl req : code 1".
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        result.error = QStringLiteral("openssl %1 : code %2\n%3")
                           .arg(arguments.value(0))
                           .arg(process.exitCode())
                           .arg(errors);
        return result;
    }
    result.ok = true;
    return result;
}

RequestOutcome RequestMaker::make(const RequestInput &input) const
{
    RequestOutcome outcome;
    const QString d = input.destinationFolder;
    const QString cfgPath = d + QStringLiteral("cfg");
    const QString pemPath = d + input.baseName + QStringLiteral(".pem");
    const QString csrPath = d + input.baseName + QStringLiteral(".csr");
    const QString keyPath = d + input.baseName + QStringLiteral(".key");
    const QStringList intermediates = {cfgPath, pemPath};

    // Tested before anything is written, so this return leaves nothing to remove.
    if (input.baseName.trimmed().isEmpty()) {
        outcome.error = QStringLiteral("Le nom du fichier à générer est vide.");
        return outcome;
    }

    // QSaveFile writes to a temporary file and puts it in place on commit(), so openssl never
    // reads a half-written configuration.
    QSaveFile cfg(cfgPath);
    if (!cfg.open(QIODevice::WriteOnly)
        || cfg.write(requestConfigText(m_settings, input.subject).toUtf8()) < 0 || !cfg.commit()) {
        outcome.error = QStringLiteral("Impossible d'écrire le fichier %1 : %2").arg(cfgPath, cfg.errorString());
        return outcome;
    }

    // The intermediate key is encrypted in both cases; an empty pass phrase only changes what
    // protects it and whether the final key is encrypted.
    const bool encrypt = !input.passphrase.isEmpty();
    const QString runPassphrase = encrypt ? input.passphrase : randomPassphrase();
    const QString passSource = QStringLiteral("env:") + passphraseVariable();

    StepResult step = runOpenssl({QStringLiteral("req"), QStringLiteral("-utf8"), QStringLiteral("-passout"),
                                  passSource, QStringLiteral("-keyout"), pemPath, QStringLiteral("-new"),
                                  QStringLiteral("-config"), cfgPath, QStringLiteral("-text"),
                                  QStringLiteral("-out"), csrPath},
                                 runPassphrase);
    if (step.ok) {
        // Without a cipher option "openssl rsa" writes the key in clear, so -aes256 and -passout
        // are added only when the user gave a pass phrase. Both sources name the same variable:
        // the phrase that opens the intermediate key also closes the final one.
        QStringList args = {QStringLiteral("rsa"), QStringLiteral("-passin"), passSource};
        if (encrypt)
            args << QStringLiteral("-passout") << passSource;
        args << QStringLiteral("-in") << pemPath;
        if (encrypt)
            args << QStringLiteral("-aes256");
        args << QStringLiteral("-out") << keyPath;
        step = runOpenssl(args, runPassphrase);
    }

    // Done before the result is tested, so that success and failure both pass through it. A file
    // that was never created is simply skipped.
    removeFiles(intermediates);
    if (!step.ok) {
        removeFiles({csrPath, keyPath});
        outcome.error = step.error;
        return outcome;
    }
    // An exit code of 0 is not taken as proof: both files must exist, and one without the other is
    // removed.
    if (!QFile::exists(csrPath) || !QFile::exists(keyPath)) {
        removeFiles({csrPath, keyPath});
        outcome.error = QStringLiteral("openssl n'a pas produit %1").arg(csrPath);
        return outcome;
    }
    outcome.ok = true;
    outcome.csrPath = csrPath;
    outcome.keyPath = keyPath;
    return outcome;
}

} // namespace zelmo::borvik
