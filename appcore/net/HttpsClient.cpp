/*
 * Makes single blocking HTTPS requests with libcurl. The GET and POST entry points both end in
 * perform(), which sets up a fresh handle, runs it and turns the outcome into an HttpsResponse.
 * While it runs, libcurl calls back into the functions above it, which share one Transfer object
 * with perform(). Failures come back in the `error` text rather than as exceptions.
 */
#include "appcore/net/HttpsClient.h"

#include <QIODevice>
#include <QRegularExpression>
#include <QUrl>

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <memory>

namespace zelmo::net
{

namespace
{

// State shared between perform() and its callbacks. It lives on perform()'s stack, which is enough
// because the callbacks run only inside the blocking curl_easy_perform call.
struct Transfer {
    QIODevice *sink = nullptr;
    QByteArray body;
    qint64 received = 0;
    bool sinkFailed = false;
    QString statusLine;
    QByteArray extraCa;
};

// Receives the body piece by piece, into the sink if there is one and into memory otherwise.
// Returning anything but the full byte count makes libcurl abort the transfer, so 0 is how a
// failed write stops it; sinkFailed lets perform() tell that case apart.
size_t onData(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t n = size * count;
    if (t->sink) {
        if (t->sink->write(data, qint64(n)) != qint64(n)) {
            t->sinkFailed = true;
            return 0;
        }
    } else {
        t->body.append(data, qsizetype(n));
    }
    t->received += qint64(n);
    return n;
}

// libcurl calls this once per header line, line ending included, hence the trim. The full count
// must be returned even for lines of no interest, or the transfer stops.
size_t onHeader(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t n = size * count;
    const QString line = QString::fromLatin1(data, qsizetype(n)).trimmed();
    // The last status line wins: redirections each bring their own.
    if (line.startsWith(QLatin1String("HTTP/")))
        t->statusLine = line;
    return n;
}

// Adds the deployment's CA to OpenSSL's store, beside the system's roots.
CURLcode addExtraCa(CURL *, void *sslContext, void *user)
{
    // Runs while libcurl prepares the TLS connection. OpenSSL returns 1 on success; with any other
    // result the error code makes the request fail instead of going on without the CA.
    auto *t = static_cast<Transfer *>(user);
    if (SSL_CTX_load_verify_locations(static_cast<SSL_CTX *>(sslContext), t->extraCa.constData(), nullptr) !=
        1)
        return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

QString reasonOf(const QString &statusLine)
{
    // "HTTP/1.1 404 Not Found" -> "Not Found"
    const int first = int(statusLine.indexOf(QLatin1Char(' ')));
    if (first < 0)
        return QString();
    // The reason is optional: "HTTP/2 200" has no second space and gives an empty string.
    const int second = int(statusLine.indexOf(QLatin1Char(' '), first + 1));
    return second < 0 ? QString() : statusLine.mid(second + 1).trimmed();
}

// Carries out one request. A non-null `postBody` makes it a POST, even when the body is empty. The
// body of an error status such as 404 reaches the sink like any other, so callers must look at
// ok() before using what was received.
HttpsResponse perform(const QString &url, const HttpsOptions &options, QIODevice *sink,
                      const QByteArray *postBody, const QString &contentType)
{
    HttpsResponse response;
    if (!isHttpsUrl(url)) {
        response.error = QStringLiteral("Adresse refusée (https seulement) : ") + url;
        return response;
    }
    // The handle is freed on every way out of the function.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        response.error = QStringLiteral("Client HTTPS indisponible");
        return response;
    }
    CURL *c = curl.get();
    Transfer transfer;
    transfer.sink = sink;
    // Starts empty so that the end of the function can tell whether libcurl wrote a message.
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    const QByteArray urlBytes = QUrl(url).toEncoded();
    const QByteArray agent = options.userAgent.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its timeouts, which would affect the whole process and
    // do not suit threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &onData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(options.timeoutSeconds));
    // Gives up when nothing arrives for the time allowed.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // With the limit of one byte per second, a transfer ends only after staying below it for
    // timeoutSeconds. There is no cap on the total time, so a long but steady download goes
    // through.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(options.timeoutSeconds));
    // With 0, a redirection is not followed: its 3xx status comes back as a completed exchange for
    // which ok() is false.
    if (options.maxRedirects > 0) {
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, long(options.maxRedirects));
    }
    if (options.http10)
        curl_easy_setopt(c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    if (!agent.isEmpty())
        curl_easy_setopt(c, CURLOPT_USERAGENT, agent.constData());
    if (!options.extraCaFile.isEmpty()) {
        // Kept in the Transfer because addExtraCa reads it later, during the transfer.
        transfer.extraCa = options.extraCaFile.toLocal8Bit();
        curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, &addExtraCa);
        curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &transfer);
    }
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, &curl_slist_free_all);
    QStringList lines = options.headers;
    // An empty "Expect:" removes the header libcurl may add to larger posts, and with it the wait
    // for the server's "100 Continue".
    if (postBody)
        lines << QStringLiteral("Content-Type: ") + contentType << QStringLiteral("Expect:");
    // curl_slist_append takes the current list and returns its head, so ownership is released to
    // it and taken back each time.
    for (const QString &line : lines)
        headers.reset(curl_slist_append(headers.release(), line.toUtf8().constData()));
    if (headers)
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    if (postBody) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // libcurl does not copy these bytes; the caller's array must live until the transfer is
        // over. The explicit size below lets the body contain zero bytes.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, postBody->constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(postBody->size()));
    }

    const CURLcode code = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // Filled in before the result code is checked, so a transfer broken off half-way still reports
    // the status and the bytes it got.
    response.status = int(status);
    response.reason = reasonOf(transfer.statusLine);
    response.received = transfer.received;
    response.body = std::move(transfer.body);
    if (code != CURLE_OK) {
        // The sink comes first, since libcurl would only report a general write error. Its
        // detailed message is preferred to the generic text for the code.
        response.error = transfer.sinkFailed ? QStringLiteral("Impossible d'écrire le fichier reçu")
                         : errorBuffer[0]    ? QString::fromUtf8(errorBuffer)
                                             : QString::fromUtf8(curl_easy_strerror(code));
        return response;
    }
    response.transferred = true;
    return response;
}

} // namespace

bool isHttpsUrl(const QString &url)
{
    return url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

HttpsResponse httpsGet(const QString &url, const HttpsOptions &options, QIODevice *sink)
{
    return perform(url, options, sink, nullptr, QString());
}

HttpsResponse httpsPost(const QString &url, const QByteArray &body, const QString &contentType,
                        const HttpsOptions &options)
{
    return perform(url, options, nullptr, &body, contentType);
}

} // namespace zelmo::net
