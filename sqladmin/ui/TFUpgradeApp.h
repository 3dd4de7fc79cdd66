#pragma once

#include "appcore/net/HttpsClient.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zelmo::sqladmin
{

// "Mise à jour automatique": reads the announced version and downloads its
// installer into the per-user folder. Nothing is run: the folder is shown
// and the program keeps running.
class TFUpgradeApp : public QDialog
{
    Q_OBJECT
public:
    TFUpgradeApp(QString urlUpdate, QString currentVersion, net::HttpsOptions options, QString downloadFolder,
                 QWidget *parent = nullptr);

    void BUpgradeClick();

    QPlainTextEdit *MInfo() const { return m_info; }
    QLabel *LLatest() const { return m_latest; }
    // Where a downloaded installer is shown (the file manager by default).
    void setShowFolder(std::function<void(const QString &folder)> show) { m_showFolder = std::move(show); }

private:
    QString m_url;
    QString m_current;
    net::HttpsOptions m_options;
    QString m_downloadFolder;
    QLabel *m_latest;
    QPushButton *m_upgrade;
    QPlainTextEdit *m_info;
    std::function<void(const QString &)> m_showFolder;
};

} // namespace zelmo::sqladmin
