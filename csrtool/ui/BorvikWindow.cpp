/*
 * Collects the subject, destination and pass phrase of a certificate request and hands them to
 * RequestMaker when the button is pressed. Leaving the name field derives the file name from it. A
 * successful run opens the folder, tells the user which file to send and closes the window; a
 * failed one shows the error and keeps the fields for another try.
 */
#include "csrtool/ui/BorvikWindow.h"

#include "appcore/core/PathRoutines.h"
#include "appcore/core/TextRoutines.h"
#include "appcore/core/UserInteraction.h"
#include "csrtool/RequestMaker.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

namespace zelmo::borvik
{

BorvikWindow::BorvikWindow(BorvikSettings settings, QWidget *parent)
    : QWidget(parent), m_settings(std::move(settings))
{
    setWindowTitle(QStringLiteral("Borvik 1.0"));
    setObjectName(QStringLiteral("Form1"));

    auto *form = new QFormLayout(this);
    EDest = new QLineEdit(this);
    auto *browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("Button1"));
    // Created without a parent; addRow() below gives it to the form, which then owns it.
    auto *destRow = new QHBoxLayout;
    destRow->addWidget(EDest);
    destRow->addWidget(browse);
    form->addRow(QStringLiteral("Dossier de destination"), destRow);

    ESociete = new QLineEdit(this);
    EFullName = new QLineEdit(this);
    EEmail = new QLineEdit(this);
    EMotDePasse = new QLineEdit(this);
    EMotDePasse->setEchoMode(QLineEdit::Password);
    EFileName = new QLineEdit(this);
    form->addRow(QStringLiteral("Société"), ESociete);
    form->addRow(QStringLiteral("Prénom et nom"), EFullName);
    form->addRow(QStringLiteral("Email"), EEmail);
    form->addRow(QStringLiteral("Mot de passe"), EMotDePasse);
    form->addRow(QStringLiteral("Fichier généré"), EFileName);

    BGenerer = new QPushButton(QStringLiteral("Générer"), this);
    BGenerer->setObjectName(QStringLiteral("BGenerer"));
    form->addRow(BGenerer);

    // The object names repeat the member names, so the fields can be found by name from outside
    // the class.
    EDest->setObjectName(QStringLiteral("EDest"));
    ESociete->setObjectName(QStringLiteral("ESociete"));
    EFullName->setObjectName(QStringLiteral("EFullName"));
    EEmail->setObjectName(QStringLiteral("EEmail"));
    EMotDePasse->setObjectName(QStringLiteral("EMotDePasse"));
    EFileName->setObjectName(QStringLiteral("EFileName"));

    // FormCreate: the desktop as destination, every other field empty. Qt
    // names a Desktop folder whether or not it exists: without one, the
    // home folder.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    EDest->setText(QFileInfo(desktop).isDir() ? desktop : QDir::homePath());
    ESociete->setFocus();

    // The default opener, which setFolderOpener can replace after construction.
    m_openFolder = [](const QString &folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };

    connect(browse, &QPushButton::clicked, this, &BorvikWindow::chooseFolder);
    connect(EFullName, &QLineEdit::editingFinished, this, &BorvikWindow::EFullNameExit);
    connect(BGenerer, &QPushButton::clicked, this, &BorvikWindow::bGenerer2Click);
}

void BorvikWindow::chooseFolder()
{
    // Cancelling the dialog returns an empty string, and the folder already entered is then kept.
    const QString dir =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Dossier de destination"), EDest->text());
    if (!dir.isEmpty())
        EDest->setText(dir);
}

// Runs whenever editing of the name ends, by Enter or by leaving the field, and replaces any file
// name typed by hand. If StripAccents returns "Jean Dupont", the blank is removed and "JeanDupont"
// goes on to the file name clean-up. setText() does not emit editingFinished, so the slot does not
// call itself.
void BorvikWindow::EFullNameExit()
{
    const QString folded = StripAccents(EFullName->text());
    EFullName->setText(folded);
    QString compact = folded;
    compact.remove(QLatin1Char(' '));
    EFileName->setText(SanitizeFileNameKeepControlChars(compact));
}

void BorvikWindow::bGenerer2Click()
{
    // The trimmed phrase is put back in the field, so what is shown is what protects the key. A
    // phrase made only of blanks becomes empty and leads to the question below.
    EMotDePasse->setText(EMotDePasse->text().trimmed());
    const QString passphrase = EMotDePasse->text();
    if (passphrase.isEmpty()) {
        const Answer a = userInteraction().ask(
            QStringLiteral(
                "Vous n'avez pas indiqué de mot de passe ce qui est une faille de sécurité MAJEURE et "
                "votre certificat ne sera pas compatible RGPD\r\nSouhaitez-vous continuer malgré tout ?"),
            Buttons::YesCancel);
        // Any answer other than Yes stops here, before a file is written.
        if (a != Answer::Yes)
            return;
    }

    RequestInput input;
    // make() appends file names directly to this folder: without a closing separator, "/tmp/out"
    // and "jean" would give "/tmp/outjean.csr".
    input.destinationFolder = AddTrailingBackslash(EDest->text());
    input.baseName = EFileName->text();
    input.subject = {ESociete->text(), EFullName->text(), EEmail->text()};
    input.passphrase = passphrase;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // make() runs an event loop while openssl works, so clicks are still delivered; the disabled
    // button prevents a second run from starting inside the first.
    BGenerer->setEnabled(false);
    const RequestOutcome outcome = RequestMaker(m_settings, m_openssl).make(input);
    BGenerer->setEnabled(true);
    QApplication::restoreOverrideCursor();

    if (!outcome.ok) {
        userInteraction().showMessage(outcome.error, MessageKind::Error);
        return;
    }
    // An empty function is accepted and means that no folder is opened.
    if (m_openFolder)
        m_openFolder(input.destinationFolder);
    // Both values go in through one arg() call, so a "%2" inside the path is not mistaken for the
    // second place marker.
    userInteraction().showMessage(
        QStringLiteral("Votre demande de certificat est prête\r\nElle se trouve dane le "
                       "fichier \"%1\"\r\nMerci de nous envoyer ce fichier (et "
                       "seulement celui-là) à\r\n%2")
            .arg(outcome.csrPath, m_settings.supportAddress));
    close();
}

} // namespace zelmo::borvik
