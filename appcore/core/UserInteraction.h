#pragma once

#include <QString>

namespace zelmo {

enum class MessageKind { Information, Warning, Error };
// YesNoDefaultNo, YesCancelDefaultCancel: No or Cancel as the default
// button, for a question that a careless Enter must not answer with Yes.
enum class Buttons { Ok, YesNo, YesNoCancel, YesCancel, YesNoDefaultNo, YesCancelDefaultCancel };
enum class Answer { Ok, Yes, No, Cancel };
// The data module's two toast managers: `Alert` stays 15 s, `ShortAlert` 2 s.
enum class ToastLength { Alert, ShortAlert };

// Everything a service needs to say to or ask of the person at the screen.
// Services never open a window themselves, nor reach the interaction in
// force: they are handed one in the context they take (the windows pass the
// Qt implementation, tests one that records and answers).
class UserInteraction {
public:
    virtual ~UserInteraction() = default;

    virtual void showMessage(const QString &text, MessageKind kind = MessageKind::Information,
                             const QString &caption = QString()) = 0;
    virtual Answer ask(const QString &question, Buttons buttons = Buttons::YesNo,
                       const QString &caption = QString()) = 0;
    // Asks for a secret; false when the person cancels. The answer is never logged.
    virtual bool askPassword(const QString &caption, const QString &prompt, QString *answer) = 0;
    virtual void toast(const QString &title, const QString &text, ToastLength length = ToastLength::Alert) = 0;
};

// Messages to stderr, every question answered with No (or Cancel): what a
// service holds until it is handed the interaction of a window or a test.
UserInteraction &consoleInteraction();

// The interaction in force, for windows and the program's entry. Until one
// is installed, messages go to stderr and every question is answered with No
// (or Cancel), so nothing unattended starts work that nobody agreed to.
UserInteraction &userInteraction();
// Installs `interaction` (not owned; nullptr restores the default) and
// returns the one it replaces.
UserInteraction *setUserInteraction(UserInteraction *interaction);

} // namespace zelmo
