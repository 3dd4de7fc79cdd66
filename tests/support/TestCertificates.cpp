/*
 * Makes a small certificate authority by calling the openssl command, with its files kept in one
 * folder. The constructor creates the self-signed root certificate and its key; issue() then makes
 * a key with a signing request and has the root sign it. Both go through run(), which keeps
 * openssl's error output for error(). The folder must already exist and stays the caller's to
 * remove.
 */
#include "tests/support/TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>

namespace zelmo::test
{

namespace
{

// With -newkey, `req` generates the key itself, here on the P-256 curve, so neither the root nor
// an issued certificate needs a separate key step.
const QStringList EcKey = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                           QStringLiteral("ec_paramgen_curve:prime256v1")};

} // namespace

TestCertificateAuthority::TestCertificateAuthority(const QString &dir, const QString &commonName) : m_dir(dir)
{
    // The root key is left unencrypted (-nodes), so that issue() can sign with it without a pass
    // phrase.
    m_valid =
        run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + EcKey +
            QStringList{QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyFile(QStringLiteral("ca")),
                        QStringLiteral("-out"), caFile(), QStringLiteral("-days"), QStringLiteral("2"),
                        QStringLiteral("-subj"), QStringLiteral("/CN=") + commonName});
}

QString TestCertificateAuthority::caFile() const
{
    return QDir(m_dir).filePath(QStringLiteral("rootca.crt"));
}

QString TestCertificateAuthority::certFile(const QString &name) const
{
    return QDir(m_dir).filePath(name + QStringLiteral(".crt"));
}

QString TestCertificateAuthority::keyFile(const QString &name) const
{
    return QDir(m_dir).filePath(name + QStringLiteral(".key"));
}

bool TestCertificateAuthority::run(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    return true;
}

bool TestCertificateAuthority::issue(const QString &name, const QString &commonName,
                                     const QString &keyPassPhrase, const QStringList &altNames)
{
    if (!m_valid)
        return false;
    const QString csr = QDir(m_dir).filePath(name + QStringLiteral(".csr"));
    // One of the two options is needed: without either, `req` would ask for a pass phrase, and no
    // one is there to answer. The "pass:" prefix tells openssl that the phrase itself follows.
    const QStringList keyProtection =
        keyPassPhrase.isEmpty()
            ? QStringList{QStringLiteral("-nodes")}
            : QStringList{QStringLiteral("-passout"), QStringLiteral("pass:") + keyPassPhrase};
    if (!run(QStringList{QStringLiteral("req")} + EcKey + keyProtection +
             QStringList{QStringLiteral("-keyout"), keyFile(name), QStringLiteral("-out"), csr,
                         QStringLiteral("-subj"), QStringLiteral("/CN=") + commonName}))
        return false;
    // -CAcreateserial creates the authority's serial number file on first use, so the first
    // certificate needs no preparation.
    QStringList sign = {QStringLiteral("x509"),
                        QStringLiteral("-req"),
                        QStringLiteral("-in"),
                        csr,
                        QStringLiteral("-CA"),
                        caFile(),
                        QStringLiteral("-CAkey"),
                        keyFile(QStringLiteral("ca")),
                        QStringLiteral("-CAcreateserial"),
                        QStringLiteral("-days"),
                        QStringLiteral("2"),
                        QStringLiteral("-out"),
                        certFile(name)};
    if (!altNames.isEmpty()) {
        const QString ext = QDir(m_dir).filePath(name + QStringLiteral(".ext"));
        QFile f(ext);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        f.write("subjectAltName=" + altNames.join(QLatin1Char(',')).toUtf8() + "\n");
        f.close();
        sign << QStringLiteral("-extfile") << ext;
    }
    if (!run(sign))
        return false;
    ::chmod(QFile::encodeName(keyFile(name)).constData(), 0600);
    return true;
}

} // namespace zelmo::test
