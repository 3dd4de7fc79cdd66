#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QStyle;

namespace zelmo
{

// The pass-phrase prompt: a masked edit under a prompt, Ok and Annuler.
class TFAskPassword : public QDialog
{
    Q_OBJECT
public:
    explicit TFAskPassword(QWidget *parent = nullptr);

    QLineEdit *EPassword = nullptr;
    QLabel *liPassword = nullptr;
    QPushButton *bOk = nullptr;
    QPushButton *bCancel = nullptr;
};

// Asks for a password; the typed text when closed with Ok, "" otherwise
// (Annuler, Escape, the close box). A `style` replaces the window's own look.
QString AskPassword(const QString &caption, const QString &prompt, QStyle *style = nullptr);

} // namespace zelmo
