#pragma once

#include "importengine/model/ImportCallbacks.h"
#include "importengine/model/ImportEnums.h"
#include "importengine/model/ImportScript.h"
#include "importengine/model/TImpFieldDef.h"
#include "importengine/model/TImpGlobalField.h"
#include "importengine/model/TImpLevel.h"
#include "importengine/model/TImpLookupTable.h"
#include "importengine/model/TImpOption.h"
#include "importengine/model/TImpSubZone.h"
#include "importengine/model/TImpTable.h"
#include "importengine/model/TImpTransformer.h"
#include "importengine/model/TImpZone.h"
#include "importengine/model/TImporterRunStatus.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace zelmo
{
class UserInteraction;
}

namespace zelmo::importengine
{

// What the run keeps while it reads a file: the open readers and their
// position. Defined by the run; the importer only owns it.
struct TImporterRunState;

// The import engine: reads statement files under an import definition and
// hands completed records to its host one at a time. It never touches the
// database. A host creates one per run, declares its levels, field
// definitions and global fields, loads a definition (LoadFilter), adds the
// files and runs DoImport.
class TImporter
{
public:
    TImporter();
    virtual ~TImporter();
    TImporter(const TImporter &) = delete;
    TImporter &operator=(const TImporter &) = delete;

    // --- Set-up, in the order a host calls it -------------------------
    // Raises "Le niveau "%s" existe déjà" for a name already used.
    TImpLevel *AddLevel(TImpLevel *parent, const QString &name);
    // Raises "Champ %s dupliqué" for a (lower-case) name already declared.
    // `link` is the host's own field object (see TImpFieldLink), or nullptr.
    template <class T>
    TImpFieldDef *AddFieldDef(TImpLevel *level, const QString &name, impFieldType type, T *link,
                              int maxLength)
    {
        return addFieldDef(level, name, type, TImpFieldLink(link), maxLength);
    }
    TImpFieldDef *AddFieldDef(TImpLevel *level, const QString &name, impFieldType type, std::nullptr_t,
                              int maxLength)
    {
        return addFieldDef(level, name, type, TImpFieldLink(), maxLength);
    }
    TImpFieldDef *AddFieldDef(TImpLevel *level, const QString &name, impFieldType type,
                              const QString &fieldName, int maxLength);
    // `variable` is the host's own variable (a Variant or a typed one, see
    // TImpHostVariable); it is set to the type's initial value at once.
    // Raises "Champ global %s dupliqué".
    TImpGlobalField *AddGlobalField(const QString &name, impFieldType type, TImpHostVariable variable);
    // Reads an import definition (importengine/loader). Raises on every error.
    void LoadFilter(const QString &fileName);
    void ResetFileNames() { FFilenames.clear(); }
    void AddFileName(const QString &fileName) { FFilenames.append(fileName); }

    // --- The run (importengine/run) -------------------------------------
    impProcessResultStatus DoImport(bool checkOnly, int maxLigne, TImporterLogCallback onLog,
                                    TImporterProgressCallback onProgress, TImporterPostCallback onPost,
                                    TImporterReloadCallback onReload, TImporterResaveCallback onResave);
    void DumpZones();

    // --- Scripts ---------------------------------------------------------
    // Compiles `source` with the importer's compiler. The script belongs to
    // the importer. A failure raises "Erreur de compilation pour %s\r\n%s".
    TImpCompiledScript *CompileScript(const QString &label, const QString &source);
    void setScriptCompiler(std::shared_ptr<TImpScriptCompiler> compiler)
    {
        m_scriptCompiler = std::move(compiler);
    }
    TImpScriptCompiler &scriptCompiler() const { return *m_scriptCompiler; }

    // --- Messages --------------------------------------------------------
    // The engine's own message boxes go to this interaction; by default the
    // one the program installed (zelmo::userInteraction()).
    void setNotifier(UserInteraction *notifier) { m_notifier = notifier; }
    UserInteraction &notifier() const;
    // A log line through OnLog, when set.
    void Log(const QString &message, bool isDebug = false, int indent = 0);

    // --- The definition ----------------------------------------------------
    // The host's declarations (AddLevel, AddFieldDef, AddGlobalField) and what
    // LoadFilter reads. A run reads the settings and leaves them as loaded
    // (the reader keeps its own choice of engine and delimiter); it adds the
    // globals "filename" and "tabname", and the zones, levels and fields hold
    // the values of the record under way, which the host reads in its callbacks.
    TImpFieldDefList FieldDefs;
    TImpLevelList Levels;
    TImpGlobalFieldList GlobalFields;
    TImpSubZoneList SubZones;
    TImpTransformerList Transformers;
    TImpTableList Tables;
    QChar csvDelim;        // NUL = detect
    QString PossibleDelim; // empty = the reader's own candidates
    QChar strsep;
    impEngine Engine = eeFileRead;
    impEngine xlsEngine = eeCx;
    // "UTF8", "UNICODE", "ANSI", "ASCII" or "CP" followed by a code page.
    QString Encoding = QStringLiteral("UTF8");
    bool ReconcileLines = false;
    bool RemoveNulls = false;
    bool Unquote = false;
    bool FirstMatchingZoneOnly = false;
    TImpCompiledScript *OnBOFProg = nullptr;
    TImpCompiledScript *OnEOFProg = nullptr;
    TImpLookupTablesList LookupTables;
    TImpOptionList Options;
    impFileType FileType = ftExcel;
    TImpZoneList Zones;
    int MaxHeader = 20;

    // --- The files and the callbacks ----------------------------------------
    QStringList FFilenames;
    // DoImport stores the first five; a host that lets scripts add codes sets
    // OnAddCode.
    TImporterLogCallback OnLog;
    TImporterProgressCallback OnProgress;
    TImporterPostCallback OnPost;
    TImporterReloadCallback OnReload;
    TImporterResaveCallback OnResave;
    TImporterAddCodeCallback OnAddCode;

    // --- The run's status ------------------------------------------------
    // The current line, the activity, the last result and the stop requests.
    // A host reads them and asks the run to stop through AskToStop().
    const TImporterRunStatus &Status() const { return m_status; }
    TImporterRunStatus &Status() { return m_status; }
    // The run's own state: where the reader stands in the files, sheets and
    // lines, what it found and what scripts asked of it. The run and its
    // script functions change it; hosts read Status() and turn detail lines
    // off with SetDetailLines (run/RunDetailLines.h).
    TImporterRunState &RunState() { return *m_runState; }
    const TImporterRunState &RunState() const { return *m_runState; }

private:
    TImpFieldDef *addFieldDef(TImpLevel *level, const QString &name, impFieldType type, TImpFieldLink link,
                              int maxLength);

    std::vector<std::unique_ptr<TImpCompiledScript>> m_scripts;
    std::shared_ptr<TImpScriptCompiler> m_scriptCompiler;
    UserInteraction *m_notifier = nullptr;
    TImporterRunStatus m_status;
    std::unique_ptr<TImporterRunState> m_runState;
};

} // namespace zelmo::importengine
