/*
 * Decides whether the connection uses TLS with a client certificate, and fills in the settings for
 * it. The files are checked first, then the private key is opened, and `settings` is written only
 * at the very end. Every earlier return therefore leaves the settings as the caller passed them.
 */
#include "appcore/startup/TlsPreparation.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/db/ConnectionSettings.h"
#include "appcore/startup/ClientCertificateCheck.h"
#include "appcore/startup/StartupValues.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace zelmo
{

void prepareTls(StartupValues &values, db::ConnectionSettings &settings, UserInteraction &interaction)
{
    if (values.SslPrefix.isEmpty())
        return;
    // With working folder "/srv/zelmo/", the prefix "certs/poste1" gives
    // "/srv/zelmo/certs/poste1.crt", while "/etc/poste1" gives "/etc/poste1.crt".
    const QDir working(values.WorkingDir);
    const QString caFile = working.filePath(QStringLiteral("rootca.crt"));
    if (!QFileInfo::exists(caFile)) {
        interaction.showMessage(QStringLiteral("Certificat de la CA non trouvé : ") + caFile,
                                MessageKind::Warning);
        values.SslPrefix.clear();
        return;
    }
    // An absolute prefix stays as given; a relative one is taken from the
    // working folder.
    const QString certFile = working.filePath(values.SslPrefix + QStringLiteral(".crt"));
    if (!QFileInfo::exists(certFile)) {
        interaction.showMessage(QStringLiteral("Certificat personnel non trouvé : ") + certFile,
                                MessageKind::Warning);
        values.SslPrefix.clear();
        return;
    }
    // Unlike a missing file, an unreadable one throws, so TDM::DMCreate() gives up connecting.
    if (!isReadableCertificate(caFile))
        throw std::runtime_error(
            (QStringLiteral("certificat de la CA illisible : ") + caFile).toUtf8().toStdString());
    const QString keyFile = working.filePath(values.SslPrefix + QStringLiteral(".key"));
    if (!QFileInfo::exists(keyFile)) {
        interaction.showMessage(QStringLiteral("Clé privée non trouvée : ") + values.SslPrefix +
                                    QStringLiteral(".key"),
                                MessageKind::Warning);
        values.SslPrefix.clear();
        return;
    }

    QString passPhrase;
    // The first try uses an empty pass phrase, so the user is asked only if that fails. The number
    // of attempts is not limited: only success, a cancelled question or an empty answer ends the
    // loop.
    bool imported = importClientCertificate(certFile, keyFile, passPhrase);
    while (!imported) {
        QString answer;
        if (!interaction.askPassword(QStringLiteral("Déchiffrer votre clé privée"),
                                     QStringLiteral("Entrez le mot de passe de votre clé privée"), &answer) ||
            answer.isEmpty())
            return; // plain connection; the prefix keeps its value
        passPhrase = answer;
        imported = importClientCertificate(certFile, keyFile, passPhrase);
    }

    settings.sslMode = QStringLiteral("verify-ca");
    // Absolute paths keep naming the same files if the current folder changes before a later
    // reconnect.
    settings.sslRootCert = QFileInfo(caFile).absoluteFilePath();
    settings.sslCert = QFileInfo(certFile).absoluteFilePath();
    settings.sslKey = QFileInfo(keyFile).absoluteFilePath();
    settings.sslPassword = passPhrase;
}

} // namespace zelmo
