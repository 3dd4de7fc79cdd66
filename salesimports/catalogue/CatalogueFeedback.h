#pragma once

#include "appcore/core/UserInteraction.h"

#include <QString>

namespace zelmo::salesimports
{

// What an import run tells its window while it works, and the one thing it
// asks: whether the user interrupted it. The defaults do nothing, so a run
// without a window (tests, benchmarks) needs no code of its own.
class CatalogueFeedback
{
public:
    virtual ~CatalogueFeedback() = default;
    // A line for the window's log.
    virtual void log(const QString &line) { (void)line; }
    virtual void setProgressMaximum(int maximum) { (void)maximum; }
    // The progress bar's position and the progress text.
    virtual void progress(int position, const QString &text)
    {
        (void)position;
        (void)text;
    }
    // Processes the window's pending events (so "Interrompre" can be clicked).
    virtual void pump() {}
    virtual bool interrupted() const { return false; }

    // Where the run's messages, notices and questions go: the window hands
    // its own, a run without one writes to the console.
    UserInteraction &interaction() const { return *m_interaction; }
    void setInteraction(UserInteraction &interaction) { m_interaction = &interaction; }

private:
    UserInteraction *m_interaction = &consoleInteraction();
};

} // namespace zelmo::salesimports
