#pragma once

#include <QString>
#include <QStringList>

namespace zelmo::test
{

// A throwaway certificate authority for tests that talk TLS to a local peer:
// "rootca.crt" and "ca.key" in `dir`, EC keys, valid two days; made with the
// openssl command.
class TestCertificateAuthority
{
public:
    explicit TestCertificateAuthority(const QString &dir,
                                      const QString &commonName = QStringLiteral("zelmo-ca"));

    // False (with the reason in error()) when the authority could not be made.
    bool isValid() const { return m_valid; }
    const QString &error() const { return m_error; }
    QString caFile() const;

    // Makes "<name>.key" and "<name>.crt" signed by this authority for
    // `commonName`; the key is encrypted with `keyPassPhrase` when given.
    // `altNames` become the certificate's subjectAltName ("IP:127.0.0.1").
    bool issue(const QString &name, const QString &commonName, const QString &keyPassPhrase = QString(),
               const QStringList &altNames = {});
    QString certFile(const QString &name) const;
    QString keyFile(const QString &name) const;

private:
    bool run(const QStringList &args);

    QString m_dir;
    bool m_valid = false;
    QString m_error;
};

} // namespace zelmo::test
