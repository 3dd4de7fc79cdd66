/*
 * Stands in for the user: each call is appended to a public list for the test to check, and
 * questions and passwords are answered from queues the test fills beforehand. Constructing the
 * object makes it the current interaction, and destroying it puts the previous one back.
 */
#pragma once

#include "appcore/core/UserInteraction.h"

#include <QStringList>

#include <deque>
#include <vector>

namespace zelmo::test {

// Records every message, question and toast, answers questions from a queue
// (then with `defaultAnswer`), and installs itself for its lifetime.
class RecordingInteraction final : public UserInteraction {
public:
    struct Toast {
        QString title;
        QString text;
        ToastLength length;
    };

    // Nested objects must be destroyed in reverse order, or a stale pointer is put back.
    RecordingInteraction() { m_previous = setUserInteraction(this); }
    ~RecordingInteraction() override { setUserInteraction(m_previous); }

    void showMessage(const QString &text, MessageKind, const QString &) override { messages << text; }
    Answer ask(const QString &question, Buttons buttons, const QString &) override
    {
        questions << question;
        questionButtons.push_back(buttons);
        if (answers.empty())
            return defaultAnswer;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    // An empty queue acts as a cancelled prompt and leaves the output untouched; a queued empty
    // string is consumed and written, but also returns false.
    bool askPassword(const QString &, const QString &prompt, QString *answer) override
    {
        passwordPrompts << prompt;
        if (passwords.empty())
            return false;
        *answer = passwords.front();
        passwords.pop_front();
        return !answer->isEmpty();
    }
    void toast(const QString &title, const QString &text, ToastLength length) override
    {
        toasts.push_back({title, text, length});
    }

    QStringList messages;
    QStringList questions;
    std::vector<Buttons> questionButtons; // of each question, in order
    QStringList passwordPrompts;
    std::vector<Toast> toasts;
    std::deque<Answer> answers;
    std::deque<QString> passwords;
    Answer defaultAnswer = Answer::No;

private:
    UserInteraction *m_previous = nullptr;
};

} // namespace zelmo::test
