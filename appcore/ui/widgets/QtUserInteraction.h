#pragma once

#include "appcore/core/UserInteraction.h"
#include "appcore/ui/widgets/ToastManager.h"

#include <QPointer>

#include <functional>

class QWidget;

namespace zelmo::ui
{

// The interaction of the running program: modal message boxes and
// questions, a password dialog whose answer is never logged, and toasts.
// The program's main creates one, gives it the main window and installs it
// with install() (setUserInteraction).
class QtUserInteraction final : public UserInteraction
{
public:
    QtUserInteraction();
    ~QtUserInteraction() override;

    // Parent of the dialogs and host of the toasts.
    void setMainWindow(QWidget *window);
    ToastManager &toasts() { return m_toasts; }
    // Installs this interaction until it is destroyed.
    void install();
    // The dialog that asks for a secret; by default a plain masked input box.
    // Zelmo puts its own pass-phrase window here.
    using PasswordAsker = std::function<QString(const QString &caption, const QString &prompt)>;
    void setPasswordAsker(PasswordAsker asker) { m_askPassword = std::move(asker); }

    void showMessage(const QString &text, MessageKind kind, const QString &caption) override;
    Answer ask(const QString &question, Buttons buttons, const QString &caption) override;
    bool askPassword(const QString &caption, const QString &prompt, QString *answer) override;
    void toast(const QString &title, const QString &text, ToastLength length) override;

private:
    QPointer<QWidget> m_window;
    ToastManager m_toasts;
    PasswordAsker m_askPassword;
    bool m_installed = false;
    UserInteraction *m_previous = nullptr;
};

} // namespace zelmo::ui
