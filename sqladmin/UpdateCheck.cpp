/*
 * Finds out whether another version is announced and, if so, downloads its installer.
 * UpgradeRun::run() fetches the announcement through GetLatestVersionLine, which hands the body to
 * announcementFirstLine for decoding, then splits the line on tabs into a version and an installer
 * name. A differing version leads on to the name check, the folder and the download. Failures come
 * back as an empty string or an Outcome rather than an exception from the request helper, and
 * run() leaves its results in m_latest and m_saved.
 */
#include "sqladmin/UpdateCheck.h"

#include "appcore/core/Cp1252Codec.h"
#include "appcore/core/FieldExtraction.h"
#include "appcore/core/UserInteraction.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace zelmo::sqladmin
{

namespace
{

// The bound 0x20 takes in the blank, the tab and the carriage return. " 7.1\r" has begin = 1 and
// end = 4, which leaves "7.1"; a text of blanks alone ends with begin == end and gives an empty
// string. Tabs inside the line stay, since run() splits on them.
QString trimmedControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString announcementFirstLine(const QByteArray &bytes)
{
    QString text;
    // The encoding is recognised from the leading bytes. The mark itself must not stay in the
    // text: U+FEFF lies above 0x20, so the trimming below would keep it and the version would
    // never equal the current one.
    if (auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding, QStringDecoder::Flag::Stateless);
        text = decoder.decode(bytes);
        if (!text.isEmpty() && text.at(0) == QChar(0xFEFF))
            text.remove(0, 1);
    } else {
        text = Cp1252Codec::decode(bytes);
    }
    // Cutting at the line feed also serves CR LF files, as the carriage return left at the end is
    // trimmed. Without a line feed the whole text is the line.
    const qsizetype eol = text.indexOf(QLatin1Char('\n'));
    return trimmedControls(eol < 0 ? text : text.left(eol));
}

QString GetLatestVersionLine(const QString &baseUrl, const net::HttpsOptions &options,
                             UserInteraction &interaction)
{
    // The message is shown inside the try as well, so a failure while reporting also ends in an
    // empty string. Callers have that one result to test.
    try {
        const QString url = baseUrl + QStringLiteral("latest");
        const net::HttpsResponse r = net::httpsGet(url, options);
        if (!r.ok()) {
            const QString error = r.error.isEmpty() ? QStringLiteral("Erreur HTTP") : r.error;
            interaction.showMessage(error + QStringLiteral(": ") + QString::number(r.status) +
                                        QLatin1Char(' ') + r.reason + QLatin1Char(' ') + url,
                                    MessageKind::Error);
            return QString();
        }
        return announcementFirstLine(r.body);
    } catch (...) {
        return QString();
    }
}

QString installerUrl(const QString &baseUrl, const QString &installer)
{
    QString name = installer;
    // "Setup 7.2.exe" becomes "Setup%207.2.exe". The base is joined without a separator, so it
    // must already end with one.
    name.replace(QLatin1Char(' '), QStringLiteral("%20"));
    return baseUrl + name;
}

// The name comes from the announcement and is joined to the download folder; a separator or ".."
// in it would move the target elsewhere.
bool isBareFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

UpgradeRun::UpgradeRun(QString baseUrl, QString currentVersion, net::HttpsOptions options,
                       QString downloadFolder)
    : m_baseUrl(std::move(baseUrl)), m_currentVersion(std::move(currentVersion)),
      m_options(std::move(options)), m_downloadFolder(std::move(downloadFolder))
{
}

void UpgradeRun::info(const QString &line)
{
    // Calling an empty std::function throws, so a run without a listener skips the line.
    if (m_info)
        m_info(line);
}

UpgradeRun::Outcome UpgradeRun::run()
{
    // Cleared first, so that a run that fails early does not show the version or file of the run
    // before.
    m_latest.clear();
    m_saved.clear();
    info(QStringLiteral("Recherche de nouvelle version..."));
    const QString line = GetLatestVersionLine(m_baseUrl, m_options, *m_interaction);
    const QString version = ExtractEscapedField(line, 1, QLatin1Char('\t'));
    const QString installer = ExtractEscapedField(line, 2, QLatin1Char('\t'));
    if (line.isEmpty()) {
        m_interaction->showMessage(
            QStringLiteral("Information de nouvelle version indisponible : %1latest").arg(m_baseUrl),
            MessageKind::Warning);
        return Outcome::Unavailable;
    }
    // Set before the comparison and the download, so latestVersion() also answers after UpToDate
    // or DownloadFailed.
    m_latest = version;
    // Exact text: an older announced version counts as another one.
    if (version == m_currentVersion) {
        info(QStringLiteral("Vous utilisez déjà la dernière version."));
        return Outcome::UpToDate;
    }
    if (!isBareFileName(installer)) {
        info(QStringLiteral("Nom de fichier d'installation refusé : ") + installer);
        return Outcome::DownloadFailed;
    }
    if (!QDir().mkpath(m_downloadFolder)) {
        info(QStringLiteral("Impossible de créer le dossier ") + m_downloadFolder);
        return Outcome::DownloadFailed;
    }
    const QString target = QDir(m_downloadFolder).filePath(installer);
    // Received into a temporary file that replaces the target only when
    // complete: a failed download leaves nothing half-written.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        info(QStringLiteral("Impossible d'écrire %1 : %2").arg(target, file.errorString()));
        return Outcome::DownloadFailed;
    }
    info(QStringLiteral("Téléchargement de la nouvelle version..."));
    // A copy: the download's own settings do not reach m_options, which the next announcement
    // request uses.
    net::HttpsOptions options = m_options;
    options.http10 = true;
    options.userAgent = QStringLiteral("Mozilla/4.0");
    options.maxRedirects = 5;
    options.timeoutSeconds = 30;
    const net::HttpsResponse r = net::httpsGet(installerUrl(m_baseUrl, installer), options, &file);
    // Two failures are told apart: here the transfer itself did not complete, below it did but
    // with a failing status. Both cancel the file, so an error page cannot take the place of an
    // installer saved earlier.
    if (!r.transferred) {
        file.cancelWriting();
        info(QStringLiteral("Erreur : ") + r.error);
        return Outcome::DownloadFailed;
    }
    if (!r.ok()) {
        file.cancelWriting();
        info(QStringLiteral("Erreur : %1 %2").arg(r.status).arg(r.reason));
        return Outcome::DownloadFailed;
    }
    // The target appears under its own name at this point; m_saved is set after it, so it never
    // names a file that was not committed.
    if (!file.commit()) {
        info(QStringLiteral("Impossible d'écrire %1 : %2").arg(target, file.errorString()));
        return Outcome::DownloadFailed;
    }
    info(QStringLiteral("%1 octet(s) reçu(s)").arg(r.received));
    m_saved = target;
    info(QStringLiteral("Fichier enregistré : %1").arg(target));
    return Outcome::Downloaded;
}

} // namespace zelmo::sqladmin
