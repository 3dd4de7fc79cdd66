#pragma once

#include "csrtool/BorvikSettings.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace zelmo::borvik {

// The one window of Borvik ("Borvik 1.0"): the subject and pass phrase of a
// certificate request, and the button that makes the key and the request.
class BorvikWindow : public QWidget {
    Q_OBJECT
public:
    explicit BorvikWindow(BorvikSettings settings, QWidget *parent = nullptr);

    // How the destination folder is shown to the user at the end (the desktop
    // opens it); tests replace it.
    void setFolderOpener(std::function<void(const QString &folder)> opener) { m_openFolder = std::move(opener); }
    void setOpensslProgram(const QString &program) { m_openssl = program; }

    QLineEdit *EDest = nullptr;
    QLineEdit *ESociete = nullptr;
    QLineEdit *EFullName = nullptr;
    QLineEdit *EEmail = nullptr;
    QLineEdit *EMotDePasse = nullptr;
    QLineEdit *EFileName = nullptr;
    QPushButton *BGenerer = nullptr;

public slots:
    void EFullNameExit();
    void bGenerer2Click();

private:
    void chooseFolder();

    BorvikSettings m_settings;
    QString m_openssl = QStringLiteral("openssl");
    std::function<void(const QString &)> m_openFolder;
};

} // namespace zelmo::borvik
