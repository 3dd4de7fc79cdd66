/*
 * Runs an import over the list of files, from installing the caller's callbacks to choosing the
 * final status. DoImport() builds an ImportRun, whose run() hands each file to processFile(),
 * which in turn calls processTab() for each pass over a sheet or text. The parts communicate
 * through the importer's Status() and RunState(): a script failure or load error is recorded there
 * and weighed once the files are done. The scripts at the start and end of a file run around the
 * passes, while the source is open.
 */
#include "importengine/model/EImporterException.h"
#include "importengine/model/TImporter.h"
#include "importengine/run/ImportRun.h"
#include "importengine/run/TImporterRunState.h"
#include "importengine/script/ImportScriptCompiler.h"

#include <QFileInfo>

namespace zelmo::importengine
{

impProcessResultStatus TImporter::DoImport(bool checkOnly, int maxLigne, TImporterLogCallback onLog,
                                           TImporterProgressCallback onProgress, TImporterPostCallback onPost,
                                           TImporterReloadCallback onReload, TImporterResaveCallback onResave)
{
    // The callbacks are installed before the run is built, because line debugging is switched on
    // only when there is a log to receive it.
    OnLog = std::move(onLog);
    OnProgress = std::move(onProgress);
    OnPost = std::move(onPost);
    OnReload = std::move(onReload);
    OnResave = std::move(onResave);
    RunState().scriptFailure.clear();
    ImportRun run(*this, RunState().source, RunState().debugLines && static_cast<bool>(OnLog));
    return run.run(checkOnly, maxLigne);
}

ImportRun::ImportRun(TImporter &imp, TImporterSource &source, bool debugLines)
    : m_imp(imp), m_src(source), m_debug(debugLines)
{
    // The zone starts are noted before any file is opened, so they are the values the run began
    // with.
    m_src.SetFieldReadLog(m_debug);
    for (const TImpZone *z : m_imp.Zones) {
        m_definedZoneStart.insert(z, z->fStart);
        for (const TImpZoneField *f : z->fFields)
            m_anyFieldHeader = m_anyFieldHeader || !f->fghregex.isEmpty();
    }
}

namespace
{

void progress(TImporter &imp, impProgressEventType pet)
{
    if (imp.OnProgress)
        imp.OnProgress(&imp, pet);
}

} // namespace

impProcessResultStatus ImportRun::run(bool checkOnly, int maxLigne)
{
    m_imp.Status().Start();
    m_src.StartRun();
    m_imp.RunState().SomeDataPosted = false;
    m_imp.Status().SetAction(QStringLiteral("Analyse du fichier"));
    progress(m_imp, petStatusupdate);
    impProcessResultStatus result = prsOk;
    // The final notice and log line go out whatever happens, exceptions included.
    struct Finish {
        TImporter &imp;
        // The action text is read at the moment run() is left, so each return path sets its action
        // first.
        ~Finish()
        {
            progress(imp, petStatusupdate);
            imp.Log(imp.Status().status_action());
        }
    } finish{m_imp};

    if (m_imp.FFilenames.isEmpty()) {
        m_imp.Status().SetAction(QStringLiteral("Aucun fichier à traiter"));
        return prsFatalError;
    }
    TImporterRunState &state = m_imp.RunState();
    state.fileName = Variant(QString());
    state.tabName = Variant(QString());
    // The two global fields receive the addresses of these values, which processFile() assigns
    // again for each file and each pass.
    m_imp.AddGlobalField(QStringLiteral("filename"), iftString, &state.fileName);
    m_imp.AddGlobalField(QStringLiteral("tabname"), iftString, &state.tabName);
    m_imp.Status().ReportFile(0);
    bool lastFileUnread = false;
    QString firstLoadError;
    for (const QString &fileName : std::as_const(m_imp.FFilenames)) {
        if (m_imp.Status().Stopping())
            break;
        processFile(fileName, checkOnly, maxLigne);
        // This flag follows the latest file, while firstLoadError keeps the first failure. The
        // error text must be taken now, because the next processFile() clears the status.
        lastFileUnread = m_fileLoadError;
        if (m_fileLoadError && firstLoadError.isEmpty())
            firstLoadError =
                QFileInfo(fileName).fileName() + QStringLiteral(" : ") + m_imp.Status().status_lasterror();
        progress(m_imp, petEndFile);
        m_imp.Log(QString());
        m_imp.Status().NextFile();
    }

    // The order of these tests is the order of importance: a user abort hides a fatal error, which
    // hides a load error, and so on down to missing headers. If the first of two files is
    // unreadable and the second reads well, the result is still prsFileLoadError, with the first
    // file's name in the message.
    if (m_imp.Status().UserAbort()) {
        result = prsUserAbort;
        m_imp.Status().SetAction(
            QStringLiteral("Interruption utilisateur ligne %1").arg(m_imp.Status().currligne() + 1));
    } else if (m_imp.Status().FatalError()) {
        result = prsFatalError;
        // A script that ran past its budget stopped the run: it says why.
        m_imp.Status().SetAction(state.scriptFailure.isEmpty()
                                     ? QStringLiteral("Erreur fatale")
                                     : QStringLiteral("Erreur de script : ") + state.scriptFailure);
    } else if (lastFileUnread) {
        result = prsFileLoadError;
        m_imp.Status().SetAction(QStringLiteral("Erreur de lecture du fichier : ") +
                                 m_imp.Status().status_lasterror());
    } else if (!firstLoadError.isEmpty()) {
        // An earlier file of the list could not be read: the run is not a success.
        result = prsFileLoadError;
        m_imp.Status().SetAction(QStringLiteral("Erreur de lecture du fichier : ") + firstLoadError);
    } else if (!state.scriptFailure.isEmpty()) {
        // A script that failed may have left records incomplete.
        result = prsFatalError;
        m_imp.Status().SetAction(QStringLiteral("Erreur de script : ") + state.scriptFailure);
    } else if (m_imp.RunState().SomeheadersFound) {
        result = prsOk;
        m_imp.Status().SetAction(QStringLiteral("Import terminé"));
    } else {
        result = prsHeadersNotFound;
        m_imp.Status().SetAction(QStringLiteral("En-têtes non trouvés"));
    }
    return result;
}

void ImportRun::processFile(const QString &fileName, bool checkOnly, int maxLigne)
{
    // Each file starts with a clean result; otherwise the error of the previous file would make
    // this one look unreadable.
    m_imp.Status().SetResult(prsOk, QString());
    m_fileLoadError = false;
    progress(m_imp, petNewfile);
    try {
        m_src.OpenSourceFile(fileName);
    } catch (const EImporterException &) {
        // An unreadable text file is reported and the run goes on with the
        // next one; an unreadable workbook stops the run.
        if (m_imp.RunState().RealFileType == ftExcel ||
            m_imp.Status().status_lastresult() != prsFileLoadError)
            throw;
    }
    m_imp.RunState().fileName = Variant(QFileInfo(fileName).fileName());
    // Reached with an error when the exception above was absorbed, or when opening set a result
    // without throwing. The file is then left before its zones are reset, and neither of its
    // scripts runs.
    if (m_imp.Status().status_lastresult() != prsOk) {
        m_fileLoadError = m_imp.Status().status_lastresult() == prsFileLoadError;
        m_imp.Log(m_imp.Status().status_lasterror());
        return;
    }
    resetZones(ireNewFile);
    // These resets come before the OnBOFProg script, so they cannot undo what that script sets.
    m_imp.RunState().SheetIndex = 0;
    m_imp.Status().ReportSubSheet(0);
    m_imp.RunState().AbortFile = false;
    m_imp.RunState().StartAtLine = -1;
    runFileScript(m_imp.OnBOFProg);
    // A text's line count is learned once: the stream engine counts by reading
    // to the end and rewinding, which a pass resumed after a sheet switch
    // cannot afford (it reads on from the switching line).
    const int textLastLine = m_imp.RunState().RealFileType == ftExcel ? -1 : m_src.LastLineIndex();
    // MaxSheetIndex is inclusive: with 2, sheets 0, 1 and 2 are read. A pending StartAtLine also
    // keeps the loop going, whatever the sheet index has become.
    while ((m_imp.RunState().SheetIndex <= m_imp.RunState().MaxSheetIndex ||
            m_imp.RunState().StartAtLine >= 0) &&
           !m_imp.Status().Stopping()) {
        if (m_imp.RunState().RealFileType == ftExcel) {
            m_src.SelectSheet(m_imp.RunState().SheetIndex);
            m_imp.Status().SetTab(m_src.SheetName(m_imp.RunState().SheetIndex));
        } else {
            m_imp.Status().SetTab(QString());
        }
        m_imp.Status().SetMaxLigne(m_imp.RunState().RealFileType == ftExcel ? m_src.LastLineIndex()
                                                                            : textLastLine);
        // The tab name is published before the pass, so that the pass runs with the name of its
        // own sheet; a text file has an empty one.
        m_imp.RunState().tabName = Variant(m_imp.Status().status_tabname());
        // A line limit never reads past the end of the sheet.
        if (maxLigne > 0)
            m_imp.Status().SetMaxLigne(std::min(m_imp.Status().MaxLigne(), maxLigne - 1));
        processTab(checkOnly);
        // A check needs only one pass that finds headers. Leaving the loop this way still runs the
        // OnEOFProg script and closes the source.
        if (checkOnly && m_imp.RunState().SomeheadersFound)
            break;
        // With no resume line pending the next sheet follows. Otherwise SheetIndex stays as it
        // stands, and the next pass selects that sheet.
        if (m_imp.RunState().StartAtLine == -1) {
            ++m_imp.RunState().SheetIndex;
            m_imp.Status().ReportSubSheet(0);
        } else {
            m_imp.Status().NextSubSheet();
        }
    }
    runFileScript(m_imp.OnEOFProg);
    m_src.Close();
}

// A file's scripts belong to no zone, so they run with a null one.
void ImportRun::runFileScript(TImpCompiledScript *script)
{
    if (script)
        runZoneScript(nullptr, script);
}

void ImportRun::runZoneScript(TImpZone *zone, TImpCompiledScript *script)
{
    ImportScriptContext context(m_imp, zone);
    const script::ScriptRunResult result = RunImportScript(context, script);
    // A failed script does not throw: it is logged and the import goes on. Only the first failure
    // is kept, and run() later turns it into a fatal result. An interrupted script is logged but
    // not recorded as a failure.
    if (!result.ok) {
        m_imp.Log(result.text());
        if (!result.interrupted && m_imp.RunState().scriptFailure.isEmpty())
            m_imp.RunState().scriptFailure = result.text();
    }
}

} // namespace zelmo::importengine
