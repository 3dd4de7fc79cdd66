/*
 * Shows the version in use and, on a click, runs an UpgradeRun that finds the latest version and
 * may download it. The run is done inside BUpgradeClick: its messages go to the MInfo box line by
 * line, and its outcome decides whether the download folder is opened.
 */
#include "sqladmin/ui/TFUpgradeApp.h"

#include "sqladmin/UpdateCheck.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace zelmo::sqladmin
{

TFUpgradeApp::TFUpgradeApp(QString urlUpdate, QString currentVersion, net::HttpsOptions options,
                           QString downloadFolder, QWidget *parent)
    : QDialog(parent), m_url(std::move(urlUpdate)), m_current(std::move(currentVersion)),
      m_options(std::move(options)), m_downloadFolder(std::move(downloadFolder))
{
    setObjectName(QStringLiteral("FUpgradeApp"));
    setWindowTitle(QStringLiteral("Mise à jour automatique"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    auto *current = new QLabel(m_current, this);
    current->setObjectName(QStringLiteral("LCurrent"));
    m_latest = new QLabel(this);
    m_latest->setObjectName(QStringLiteral("LLatest"));
    form->addRow(QStringLiteral("Vous utilisez la version "), current);
    form->addRow(QStringLiteral("Dernière version disponible"), m_latest);
    layout->addLayout(form);
    m_upgrade = new QPushButton(QStringLiteral("Mettre à jour"), this);
    m_upgrade->setObjectName(QStringLiteral("BUpgrade"));
    layout->addWidget(m_upgrade);
    m_info = new QPlainTextEdit(this);
    m_info->setObjectName(QStringLiteral("MInfo"));
    m_info->setReadOnly(true);
    layout->addWidget(m_info, 1);
    // The default opens the folder with the desktop's file manager; setShowFolder replaces it, and
    // an empty function shows nothing.
    m_showFolder = [](const QString &folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    connect(m_upgrade, &QPushButton::clicked, this, &TFUpgradeApp::BUpgradeClick);
}

void TFUpgradeApp::BUpgradeClick()
{
    // Each click makes a new run object from the stored settings.
    UpgradeRun run(m_url, m_current, m_options, m_downloadFolder);
    run.setInteraction(userInteraction());
    run.setInfo([this](const QString &line) {
        m_info->appendPlainText(line);
        // The click handler holds the event loop until the run is over, so each line is painted at
        // once.
        m_info->repaint();
    });
    m_upgrade->setEnabled(false);
    const UpgradeRun::Outcome outcome = run.run();
    m_upgrade->setEnabled(true);
    // Filled in whatever the outcome, also when nothing was downloaded.
    m_latest->setText(run.latestVersion());
    if (outcome == UpgradeRun::Outcome::Downloaded) {
        // Installers are not run from here on this system: the file is shown.
        m_info->appendPlainText(QStringLiteral("Aucun programme d'installation n'a été lancé."));
        // absolutePath drops the file name: /tmp/maj/setup.exe gives /tmp/maj.
        if (m_showFolder)
            m_showFolder(QFileInfo(run.savedFile()).absolutePath());
    }
}

} // namespace zelmo::sqladmin
