/*
 * Supplies a console fallback for messages and questions, and holds the pointer to the interaction
 * in force. Nothing here waits for input, so unattended runs do not block.
 */
#include "appcore/core/UserInteraction.h"

#include <cstdio>

namespace zelmo {

namespace {

class ConsoleInteraction final : public UserInteraction {
public:
    void showMessage(const QString &text, MessageKind, const QString &caption) override
    {
        std::fprintf(stderr, "%s%s\n", caption.isEmpty() ? "" : qPrintable(caption + QStringLiteral(": ")),
                     qPrintable(text));
    }
    Answer ask(const QString &question, Buttons buttons, const QString &) override
    {
        std::fprintf(stderr, "%s [answered no]\n", qPrintable(question));
        return buttons == Buttons::YesCancel ? Answer::Cancel : (buttons == Buttons::Ok ? Answer::Ok : Answer::No);
    }
    bool askPassword(const QString &, const QString &, QString *answer) override
    {
        // Emptied so that the caller does not go on with a text it held before the call.
        if (answer)
            answer->clear();
        return false;
    }
    void toast(const QString &title, const QString &text, ToastLength) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    }
};

ConsoleInteraction g_console;
// Null stands for the console.
UserInteraction *g_current = nullptr;

} // namespace

UserInteraction &consoleInteraction()
{
    return g_console;
}

UserInteraction &userInteraction()
{
    // Chosen at each call; a reference kept from an earlier call does not follow a later
    // setUserInteraction().
    return g_current ? *g_current : g_console;
}

UserInteraction *setUserInteraction(UserInteraction *interaction)
{
    // May be null; passing it back later restores the console just the same.
    UserInteraction *previous = g_current;
    g_current = interaction;
    return previous;
}

} // namespace zelmo
