#pragma once

#include "csrtool/BorvikSettings.h"
#include "csrtool/RequestConfig.h"

#include <QString>
#include <QStringList>

namespace zelmo::borvik {

struct RequestInput {
    QString destinationFolder; // ends with a separator
    QString baseName;          // file name of the key and request, without extension
    RequestSubject subject;
    // Protects the key. Empty: the key is written unencrypted, a random pass
    // phrase protecting only the intermediate key.
    QString passphrase;
};

struct RequestOutcome {
    bool ok = false;
    QString error;   // what failed, with openssl's own words
    QString csrPath; // set when ok
    QString keyPath; // set when ok
};

// Makes the private key and the certificate signing request with the
// `openssl` command-line tool. openssl is started with an argument list (no
// shell), the pass phrase reaches it only through the child's environment,
// and every step's exit status is checked. Whatever happens, the
// configuration and the intermediate key are removed; on failure no key or
// request is left behind either.
class RequestMaker {
public:
    explicit RequestMaker(BorvikSettings settings, QString opensslProgram = QStringLiteral("openssl"));

    RequestOutcome make(const RequestInput &input) const;

    // The name of the variable that carries the pass phrase to openssl.
    static QString passphraseVariable();

private:
    struct StepResult {
        bool ok = false;
        QString error;
    };
    StepResult runOpenssl(const QStringList &arguments, const QString &passphrase) const;

    BorvikSettings m_settings;
    QString m_openssl;
};

} // namespace zelmo::borvik
