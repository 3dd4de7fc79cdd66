#pragma once

#include "appcore/net/HttpsClient.h"

#include <QString>

namespace zelmo::net
{

// What a deployment sets in "Zelmo.ini" beside the program:
//   [update]  url=https://.../          (the update folder, ending with "/")
//   [tracker] url=https://...           (the bug tracker's base address)
//   [help]    url=https://...
//   [tls]     extraca=file.crt          (a CA trusted beside the system's;
//                                        relative to the program folder)
// Empty when not set: the features that need an address then say so.
struct DeploymentSettings {
    QString updateUrl;
    QString trackerUrl;
    QString helpUrl;
    QString extraCaFile;

    static DeploymentSettings load(const QString &programDir);
    // The HTTPS options every request of the program starts from.
    HttpsOptions httpsOptions() const;
};

} // namespace zelmo::net
