/*
 * Shows messages, questions, password prompts and toasts with Qt widgets for callers that go
 * through the UserInteraction interface. Installing swaps this object in through
 * setUserInteraction and keeps the one it replaced, which the destructor puts back. The main
 * window is the parent of the dialogs and the host of the toasts. The dialogs are modal, so those
 * calls return only once the user has answered.
 */
#include "appcore/ui/widgets/QtUserInteraction.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace zelmo::ui
{

QtUserInteraction::QtUserInteraction() = default;

QtUserInteraction::~QtUserInteraction()
{
    // An object that was never installed still has a null m_previous and must leave the current
    // interaction alone.
    if (m_installed)
        setUserInteraction(m_previous);
}

void QtUserInteraction::setMainWindow(QWidget *window)
{
    m_window = window;
    m_toasts.setHost(window);
}

void QtUserInteraction::install()
{
    // A repeated call must not swap again: m_previous would become this object, and the destructor
    // would then reinstall it while it is being destroyed.
    if (!m_installed)
        m_previous = setUserInteraction(this);
    m_installed = true;
}

void QtUserInteraction::showMessage(const QString &text, MessageKind kind, const QString &caption)
{
    const QString title = caption.isEmpty() ? QApplication::applicationName() : caption;
    switch (kind) {
    case MessageKind::Error:
        QMessageBox::critical(m_window, title, text);
        break;
    case MessageKind::Warning:
        QMessageBox::warning(m_window, title, text);
        break;
    case MessageKind::Information:
        QMessageBox::information(m_window, title, text);
        break;
    }
}

Answer QtUserInteraction::ask(const QString &question, Buttons buttons, const QString &caption)
{
    QMessageBox::StandardButtons shown;
    // The button that Escape or closing the box stands for. No suits both Yes/No sets; the other
    // cases replace it, so a dismissed Yes/No question answers No, not Cancel.
    QMessageBox::StandardButton escape = QMessageBox::No;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    switch (buttons) {
    case Buttons::Ok:
        shown = QMessageBox::Ok;
        escape = QMessageBox::Ok;
        break;
    case Buttons::YesNo:
        shown = QMessageBox::Yes | QMessageBox::No;
        break;
    case Buttons::YesNoCancel:
        shown = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    case Buttons::YesCancel:
        shown = QMessageBox::Yes | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    case Buttons::YesNoDefaultNo:
        shown = QMessageBox::Yes | QMessageBox::No;
        defaultButton = QMessageBox::No;
        break;
    case Buttons::YesCancelDefaultCancel:
        shown = QMessageBox::Yes | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        defaultButton = QMessageBox::Cancel;
        break;
    }
    QMessageBox box(QMessageBox::Question, caption.isEmpty() ? QApplication::applicationName() : caption,
                    question, shown, m_window);
    box.setEscapeButton(escape);
    // NoButton means that the case named no default, and Qt picks one.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

bool QtUserInteraction::askPassword(const QString &caption, const QString &prompt, QString *answer)
{
    bool ok = false;
    QString text;
    // A custom asker returns only text, so an empty text counts as a refusal. The input box
    // reports OK separately, so there an empty password confirmed with OK returns true.
    if (m_askPassword) {
        text = m_askPassword(caption, prompt);
        ok = !text.isEmpty();
    } else {
        text = QInputDialog::getText(m_window, caption, prompt, QLineEdit::Password, QString(), &ok);
    }
    if (answer)
        *answer = ok ? text : QString();
    return ok;
}

void QtUserInteraction::toast(const QString &title, const QString &text, ToastLength length)
{
    m_toasts.show(title, text, length);
}

} // namespace zelmo::ui
