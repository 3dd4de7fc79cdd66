#pragma once

#include <QString>

namespace zelmo
{

// Whether the client certificate and its private key can be loaded with
// `passPhrase` (empty for a key stored in the clear) and belong together.
// Nothing is shown and the pass phrase is kept nowhere.
bool importClientCertificate(const QString &certificateFile, const QString &keyFile,
                             const QString &passPhrase);

// Whether `file` holds a PEM certificate OpenSSL can read.
bool isReadableCertificate(const QString &file);

} // namespace zelmo
