/*
 * Builds the pass-phrase dialog and wraps it in one blocking call. AskPassword creates the dialog,
 * sets caption and prompt, runs it and copies the typed text out before the dialog is destroyed.
 * The two buttons only close the dialog with a result code, and that code decides whether the text
 * is returned.
 */
#include "appcore/ui/dialogs/TFAskPassword.h"

#include "appcore/ui/dialogs/TDMGlyphs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>

namespace zelmo
{

TFAskPassword::TFAskPassword(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAskPassword"));
    resize(458, 119);
    auto *layout = new QVBoxLayout(this);
    liPassword = new QLabel(QStringLiteral("Mot de passe"), this);
    EPassword = new QLineEdit(this);
    EPassword->setEchoMode(QLineEdit::Password);
    liPassword->setBuddy(EPassword);
    auto *promptRow = new QHBoxLayout;
    auto *picture = new QLabel(this);
    picture->setPixmap(glyph(TDMGlyphs::Password).pixmap(24, 24));
    promptRow->addWidget(picture);
    promptRow->addWidget(liPassword, 1);
    layout->addLayout(promptRow);
    layout->addWidget(EPassword);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    bCancel = new QPushButton(QStringLiteral("Annuler"), this);
    bCancel->setIcon(glyph(TDMGlyphs::Cancel));
    bOk = new QPushButton(QStringLiteral("Ok"), this);
    bOk->setIcon(glyph(TDMGlyphs::Ok));
    bOk->setDefault(true);
    buttons->addWidget(bCancel);
    buttons->addWidget(bOk);
    layout->addLayout(buttons);
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString AskPassword(const QString &caption, const QString &prompt, QStyle *style)
{
    auto dialog = std::make_unique<TFAskPassword>();
    // QWidget::setStyle does not take ownership, so the caller must keep the style alive while the
    // dialog runs.
    if (style)
        dialog->setStyle(style);
    dialog->setWindowTitle(caption);
    dialog->liPassword->setText(prompt);
    // Stays empty unless Ok was used; Ok on an empty edit gives an empty answer too.
    QString answer;
    if (dialog->exec() == QDialog::Accepted)
        answer = dialog->EPassword->text();
    dialog->EPassword->clear();
    return answer;
}

} // namespace zelmo
