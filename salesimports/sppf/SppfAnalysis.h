#pragma once

#include "appcore/core/UserInteraction.h"
#include "salesimports/sppf/SppfWorkbooks.h"

#include <QString>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::salesimports
{

// What the declaration window shows while the workbooks are read.
class SppfAnalysisFeedback
{
public:
    virtual ~SppfAnalysisFeedback() = default;
    // The information line.
    virtual void info(const QString &text) = 0;
    // The titles' progress bar.
    virtual void titlesProgressMaximum(int maximum) = 0;
    virtual void titlesProgress(int value) = 0;
    // Lets the window paint and answer during long loops.
    virtual void keepAlive() = 0;

    // Where a workbook that is not compatible is reported: the window hands
    // its own, a run without one writes to the console.
    UserInteraction &interaction() const { return *m_interaction; }
    void setInteraction(UserInteraction &interaction) { m_interaction = &interaction; }

    // A work table was loaded: its matching queries can be opened now, before
    // the other workbook is read.
    virtual void supportsLoaded() {}
    virtual void titresLoaded() {}

private:
    UserInteraction *m_interaction = &consoleInteraction();
};

// The two workbooks of a declaration; an empty name leaves that workbook out.
struct SppfFiles {
    QString supports;
    QString titres;
};

// What an analysis found: which workbooks were read into their work table
// (their matching query can then be opened) and where their cells are.
struct SppfAnalysisResult {
    bool supportsLoaded = false;
    bool titresLoaded = false;
    // The releases workbook was chosen but lacks column codes.
    bool supportsRefused = false;
    // The titles workbook was chosen but has no header row.
    bool titresRefused = false;
    SppfSupportsColumns supportsColumns;
    int headerS = SppfSupportsHeaderRow; // header row of the releases workbook
    int headerT = 0;                     // header row of the titles workbook
};

// Recreates tmpSupportsSppf and tmpTitresSppf, reads the chosen workbooks,
// loads their rows (one COPY per table, then ANALYZE). A workbook that does
// not have its column codes or header row is reported through the
// feedback's interaction ("... n'est pas compatible.") and left out; the other is
// still read. Unreadable files and server errors are thrown.
SppfAnalysisResult analyseSppfWorkbooks(db::Connection &connection, const SppfFiles &files,
                                        SppfAnalysisFeedback &feedback);

} // namespace zelmo::salesimports
