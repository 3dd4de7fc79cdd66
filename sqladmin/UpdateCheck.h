#pragma once

#include "appcore/core/UserInteraction.h"
#include "appcore/net/HttpsClient.h"

#include <QString>

#include <functional>

namespace zelmo::sqladmin
{

// The first line of the update folder's "latest" file, trimmed of blanks
// and control characters: read as ANSI unless it starts with a byte-order
// mark. Empty when it could not be read; the request's error is shown
// (text, ": ", status, reason, address). Never throws.
QString GetLatestVersionLine(const QString &baseUrl, const net::HttpsOptions &options,
                             UserInteraction &interaction);

// The text of an announcement file's first line (the decoding above).
QString announcementFirstLine(const QByteArray &bytes);

// The installer's address: blanks become "%20".
QString installerUrl(const QString &baseUrl, const QString &installer);

// A file name without any folder part ("..", "/" and "\" refused).
bool isBareFileName(const QString &name);

// "Mettre à jour" without its window: each step adds a line through `info`.
class UpgradeRun
{
public:
    using Info = std::function<void(const QString &line)>;

    UpgradeRun(QString baseUrl, QString currentVersion, net::HttpsOptions options, QString downloadFolder);
    void setInfo(Info info) { m_info = std::move(info); }
    // Where an unavailable announcement is reported: the window hands its own.
    void setInteraction(UserInteraction &interaction) { m_interaction = &interaction; }

    enum class Outcome { Unavailable, UpToDate, DownloadFailed, Downloaded };
    Outcome run();
    // The announced version of the last run (empty when none was read).
    const QString &latestVersion() const { return m_latest; }
    // The file saved by a successful run.
    const QString &savedFile() const { return m_saved; }

private:
    void info(const QString &line);

    QString m_baseUrl;
    QString m_currentVersion;
    net::HttpsOptions m_options;
    QString m_downloadFolder;
    UserInteraction *m_interaction = &consoleInteraction();
    Info m_info;
    QString m_latest;
    QString m_saved;
};

} // namespace zelmo::sqladmin
