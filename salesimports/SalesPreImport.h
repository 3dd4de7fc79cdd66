#pragma once

#include "appcore/core/UserInteraction.h"
#include "appcore/core/Variant.h"
#include "importengine/model/ImportEnums.h"
#include "salesimports/SalesAdjustments.h"
#include "salesimports/SalesImportTables.h"
#include "salesimports/SalesLineSpool.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

namespace zelmo::db
{
class Connection;
}
namespace zelmo::importengine
{
class TImporter;
class TImpZone;
struct SalesRecordDeclaration;
} // namespace zelmo::importengine

namespace zelmo::salesimports
{

// What the window (or the command line) shows of a pre-import while it
// runs. Every call may let pending events run; abortRequested() is read
// after each of them.
class SalesPreImportHost
{
public:
    virtual ~SalesPreImportHost() = default;
    virtual void status(const QString &) {}
    virtual void fileLabel(const QString &) {}
    virtual void tabLabel(const QString &) {}
    // The bar: position out of maximum (a sheet's lines).
    virtual void progress(int, int) {}
    // The load into the database, in percent: the connection is busy, so
    // the host repaints its bar and lets no event run.
    virtual void loadProgress(int) {}
    virtual void processEvents() {}
    virtual bool abortRequested() { return false; }
    // False once the wizard left the pre-import: later records are dropped.
    virtual bool stillPreimporting() { return true; }
    // The wizard's state, for the error of a run that ended in another state.
    virtual QString stateText() { return {}; }
    // Where the engine's questions go; a window hands its own.
    virtual UserInteraction &interaction() { return consoleInteraction(); }
};

struct SalesPreImportSettings {
    QString definitionFile;
    QString definitionName;
    QDate saleDate;
    bool forceSalesDates = false;
    bool debugMessages = false;
    // The owner role (as SQL text) `tmpventes` is created under; empty: the
    // session's own role.
    QString ownerRole;
    int iddistributeur = 0;
    SalesAdjustmentSettings adjustments;
};

// A value of a statement that could not be read, or a file in which no
// sheet found its headers, as the run's log reports it. The command-line
// import refuses a batch with any of them; the wizard shows them.
struct SalesLineError {
    QString file; // the path as it was given
    int line = 0; // from 1; 0 for the whole file
    QString message;
    // "<file>: <message>", the message naming the line when there is one.
    QString text() const;
};

// (Re)creates the session's `tmpventes` in one transaction. Throws
// SalesImportError with "Erreur sur SET ROLE ..." or "PrepareTmpDb
// exception: ..." when that fails: a run must not go on against a stale table.
void PrepareTmpDb(db::Connection &connection, const QString &ownerRole);

// The pre-import: runs the import engine over the files under a definition
// and leaves every read line in `tmpventes`, adjusted, with the totals per
// file and per sheet.
class SalesPreImport
{
public:
    SalesPreImport(db::Connection &connection, SalesPreImportHost &host);
    ~SalesPreImport();
    SalesPreImport(const SalesPreImport &) = delete;
    SalesPreImport &operator=(const SalesPreImport &) = delete;

    // Runs the whole pre-import over `files` (filled in place). Returns the
    // engine's result; on anything but prsOk nothing was loaded. Exceptions
    // pass on after the clean-up; log() keeps what was logged so far.
    importengine::impProcessResultStatus RunPreImport(const SalesPreImportSettings &settings,
                                                      std::vector<SalesImportFile> &files);

    const std::vector<SalesImportTab> &tabs() const { return m_tabs; }
    const QStringList &log() const { return m_log; }
    // The last status shown (the engine's final status after a failed run).
    const QString &lastStatus() const { return m_lastStatus; }
    // The definition's name of the last run (the validation's `subtype`).
    const QString &lastDefinitionName() const { return m_definitionName; }
    const QStringList &zonesAVirer() const { return m_zonesAVirer; }
    // The errors of the last run's lines and files, in the order they came.
    const std::vector<SalesLineError> &lineErrors() const { return m_lineErrors; }
    // Identifies the `tmpventes` this run filled (see ownsTmpTable).
    quint64 tmpTableToken() const { return m_token; }
    // The `imports` rows of the distributor when the run began.
    const QList<int> &importsAtStart() const { return m_importsAtStart; }
    qint64 linesLoaded() const { return m_linesLoaded; }

    // Progress values for the window's timer.
    int currentLine() const { return m_currentLine; }
    int lastLine() const { return m_lastLine; }
    qint64 elapsedMs() const { return m_clock.isValid() ? m_clock.elapsed() : 0; }

private:
    void DeclareSalesFields(importengine::TImporter &imp);
    void OnImporterLog(importengine::TImporter *sender, const QString &message, bool isDebug);
    void OnImporterProgress(importengine::TImporter *sender, importengine::impProgressEventType pet);
    void OnImporterPost(importengine::TImporter *sender, importengine::TImpZone *zone);
    bool OnImporterReload(importengine::TImporter *sender, importengine::TImpZone *zone, int serial);
    void OnImporterResave(importengine::TImporter *sender, importengine::TImpZone *zone);
    void SalesLoaderProgress(int percent);
    void loadLines();
    // The fingerprint of the records each file brought, by file number
    // (SalesImportFile::recordsHash); reads only the spool and the zones
    // removed, so it runs beside the server's work.
    std::map<int, QString> recordFingerprints();
    void removeInvalidZones();
    void computeTotals(std::vector<SalesImportFile> &files);
    QString zoneIdentifier(importengine::TImporter &imp, importengine::TImpZone *zone);
    void setColumn(SalesLineSpool::Row &row, int column, const Variant &value, const QString &field);
    SalesImportFile *fileRow(const QString &fileName);
    void status(const QString &text);
    void lineError(int line, const QString &message);

    db::Connection &m_connection;
    SalesPreImportHost &m_host;
    const SalesPreImportSettings *m_settings = nullptr;
    std::vector<SalesImportFile> *m_files = nullptr;
    std::unique_ptr<importengine::SalesRecordDeclaration> m_declaration;
    SalesLineSpool m_spool;
    SalesLineSpool::Row m_currentRow;
    int m_currentSerial = -1;
    std::vector<SalesImportTab> m_tabs;
    QStringList m_log;
    QString m_lastStatus;
    QString m_definitionName;
    QStringList m_zonesAVirer;
    std::vector<SalesLineError> m_lineErrors;
    // The last value a check of the definition refused: the error of a run
    // that check stopped.
    SalesLineError m_fatalCheckFailure;
    QString m_currentFile;
    // Whether a sheet of the current file reached its data.
    bool m_fileHeadersFound = false;
    // Each zone identifier of the run, to the file and sheet it was read in.
    QHash<QString, std::pair<int, int>> m_zoneOwners;
    int m_idTabAutoInc = 0;
    int m_currentTab = -1;
    double m_amountFile = 0;
    double m_amountTab = 0;
    int m_currentLine = 0;
    int m_lastLine = 0;
    QElapsedTimer m_clock;
    quint64 m_token = 0;
    QList<int> m_importsAtStart;
    qint64 m_linesLoaded = 0;
    // Column of each declared field, by definition; -1 for scratch fields.
    QHash<const void *, int> m_fieldColumns;
    // The identifier of the zone last posted, reused while nothing changed.
    QString m_lastZoneId;
    const void *m_lastZone = nullptr;
    int m_lastZoneFile = -1, m_lastZoneSub = -1;
    QString m_lastZoneTab;
};

} // namespace zelmo::salesimports
