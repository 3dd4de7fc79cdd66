#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

namespace zelmo::net
{

// How one request is made. Only https is spoken, redirections included; the
// server's certificate and host name are always verified against the
// system's roots, plus `extraCaFile` when given (a deployment's own CA).
struct HttpsOptions {
    QString extraCaFile;
    bool http10 = false;
    QString userAgent;
    int maxRedirects = 0;
    int timeoutSeconds = 30;
    // Whole header lines ("Authorization: ..."); never logged.
    QStringList headers;
};

struct HttpsResponse {
    // The exchange happened (whatever the status); false: `error` says why.
    bool transferred = false;
    int status = 0;
    QString reason;
    QString error;
    QByteArray body; // when no sink was given
    qint64 received = 0;

    bool ok() const { return transferred && status >= 200 && status < 300; }
};

// One client per request, made and freed by the call; synchronous.
HttpsResponse httpsGet(const QString &url, const HttpsOptions &options, QIODevice *sink = nullptr);
HttpsResponse httpsPost(const QString &url, const QByteArray &body, const QString &contentType,
                        const HttpsOptions &options);

// True when `url` is an https address.
bool isHttpsUrl(const QString &url);

} // namespace zelmo::net
