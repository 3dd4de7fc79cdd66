/*
 * Reads one sheet, or a whole file of another type than Excel, line by line. Lines are searched
 * for headers until all global ones are found; after that, non-blank lines go to the top-level
 * zones. The loop, readZonesOfLine and passStatus share the run state and m_dataPhaseReached,
 * which tells whether the pass got as far as data. A sheet switch ends the pass and leaves a start
 * line behind, and passStatus turns what happened into a result.
 */
#include "importengine/model/TImporter.h"
#include "importengine/readers/TImporterSource.h"
#include "importengine/run/ImportRun.h"
#include "importengine/run/TImporterRunState.h"

namespace zelmo::importengine
{

namespace
{

void progress(TImporter &imp, impProgressEventType pet)
{
    if (imp.OnProgress)
        imp.OnProgress(&imp, pet);
}

} // namespace

bool ImportRun::isNoneLevel(const TImpZone *zone) const
{
    return zone->fLevel && zone->fLevel->fname == QLatin1String("none");
}

QString ImportRun::validZoneNames() const
{
    QStringList names;
    for (const TImpZone *z : m_imp.Zones) {
        if (z->isvalid && !z->ZoneIsExcluded)
            names << z->fname;
    }
    return names.join(QStringLiteral(", "));
}

void ImportRun::processTab(bool checkOnly)
{
    if (m_debug) {
        if (m_imp.RunState().RealFileType == ftExcel)
            m_imp.Log(QStringLiteral("Processing tab \"%1\"").arg(m_imp.Status().status_tabname()), true);
        else
            m_imp.Log(QStringLiteral("Processing file"), true);
    }
    m_imp.RunState().AbortTab = false;
    m_imp.Status().SetResult(prsOk, QString());
    m_imp.RunState().SomeDataPosted = false;
    m_imp.Status().ReportLine(m_imp.RunState().StartAtLine);
    // The start line is saved before it is set to -1, because from here on a value of 0 or more
    // means a sheet switch, and the loop ends on it.
    m_passStart = m_imp.RunState().StartAtLine;
    m_imp.RunState().StartAtLine = -1;
    m_dataPhaseReached = false;
    m_readErrors.clear();
    progress(m_imp, petNewtab);
    resetZones(ireNewTab);

    // A sheet without lines (or a switch on its last line) reads nothing.
    bool more = m_imp.Status().MaxLigne() >= 0 && m_imp.Status().currligne() < m_imp.Status().MaxLigne();
    while (more) {
        m_imp.Status().NextLine();
        // Reset for each line, so that a skip asked for on one line does not carry over to the
        // next.
        m_imp.RunState().TransformerAction = itaNone;
        if (m_imp.RunState().RealFileType != ftExcel && !m_imp.Transformers.isEmpty())
            m_src.ApplyTransformers(m_src.StreamGetLine(m_imp.Status().currligne()));
        if (m_imp.RunState().TransformerAction != itaSkipLine) {
            updateZoneValidity();
            // A blank line among the data holds no record and fails no check.
            if (m_imp.RunState().AllGlobalHeadersFound) {
                if (!m_src.LineIsBlank(m_imp.Status().currligne()))
                    readZonesOfLine();
            } else {
                searchHeaders();
                updateZoneValidity();
                enterDataPhase();
            }
        }
        const bool headerPhase = !m_imp.RunState().AllGlobalHeadersFound;
        if (m_imp.Status().currligne() >= m_imp.Status().MaxLigne() ||
            (headerPhase && m_imp.Status().currligne() + 1 == m_imp.MaxHeader))
            break;
        more = m_imp.RunState().StartAtLine < 0 && !m_imp.RunState().AbortTab &&
               !m_imp.RunState().AbortFile && !m_imp.Status().Stopping() &&
               !(checkOnly && m_dataPhaseReached);
    }

    if (m_dataPhaseReached) {
        m_imp.RunState().SomeheadersFound = true;
        for (TImpZone *z : m_imp.Zones) {
            if (!z->fParent)
                closeLevels(z->fLevel);
        }
    } else if (m_imp.OnLog) {
        if (m_imp.RunState().RealFileType == ftExcel)
            m_imp.Log(QStringLiteral("Onglet ") + m_imp.Status().status_tabname() + QStringLiteral(" - ") +
                      QStringLiteral("En-têtes non trouvés"));
        else
            m_imp.Log(QStringLiteral("En-têtes non trouvés"));
        updateZoneValidity();
        for (const TImpLevel *l : m_imp.Levels) {
            if (l->fname != QLatin1String("none") && !l->AtLeastOneZoneOk)
                m_imp.Log(QStringLiteral("Niveau sans zone : %1").arg(l->fname));
        }
        m_imp.DumpZones();
    }
    passStatus();
    progress(m_imp, petEndTab);
}

void ImportRun::readZonesOfLine()
{
    if (m_imp.RunState().FirstLineNumberAfterHeaders < 0) {
        m_imp.RunState().FirstLineNumberAfterHeaders = m_imp.Status().currligne();
        m_dataPhaseReached = true;
        m_imp.Log(QStringLiteral("En-têtes trouvés, zones valides : %1").arg(validZoneNames()));
    }
    progress(m_imp, petNewline);
    for (TImpZone *z : m_imp.Zones) {
        if (z->fParent)
            continue;
        analyzeLine(z);
        // Copied after the zone is analyzed, so during the analysis LastLineValue still holds what
        // the previous line read left.
        for (TImpZoneField *f : z->fFields)
            f->LastLineValue = f->Value;
    }
    // The switch is acted on after the top-level zones have read the line. Levels are closed
    // before NextSubSheet because the sub-sheet index is part of a record's zone identifier, and
    // records posted by the closing belong to the old one.
    if (!m_imp.RunState().SheetSwitchTriggered)
        return;
    m_imp.Log(QStringLiteral("--- SheetSwitch %1 -------------------------").arg(m_imp.Status().currligne()));
    for (TImpZone *z : m_imp.Zones) {
        if (!z->fParent)
            closeLevels(z->fLevel);
    }
    progress(m_imp, petEndTab);
    resetZones(ireNewTab);
    m_imp.Status().NextSubSheet();
    m_imp.RunState().StartAtLine = m_imp.Status().currligne() - 1;
    m_imp.RunState().SheetSwitchTriggered = false;
}

// The first matching case wins: an abort or a fatal error hides missing headers, and missing
// headers hide an empty import. An error text already set is kept when nothing was imported.
void ImportRun::passStatus()
{
    if (m_imp.Status().UserAbort()) {
        m_imp.Status().SetResult(
            prsUserAbort,
            QStringLiteral("Interruption utilisateur ligne %1").arg(m_imp.Status().currligne() + 1));
    } else if (m_imp.Status().FatalError()) {
        m_imp.Status().SetResult(prsFatalError, QStringLiteral("Erreur fatale"));
    } else if (!m_dataPhaseReached) {
        m_imp.Status().SetResult(prsHeadersNotFound, QStringLiteral("En-têtes non trouvés"));
    } else if (!m_imp.RunState().SomeDataPosted) {
        m_imp.Status().SetResult(prsNothingImported);
        if (m_imp.Status().status_lasterror().isEmpty())
            m_imp.Status().SetLastError(QStringLiteral("Rien n'a été importé"));
    } else {
        m_imp.Status().SetResult(prsOk);
    }
}

} // namespace zelmo::importengine
