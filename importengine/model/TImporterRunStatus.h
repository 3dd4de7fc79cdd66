#pragma once

#include "importengine/model/ImportEnums.h"

#include <QString>

namespace zelmo::importengine
{

class TImporter;

// Where a run stands, as its host sees it: the current line, what the run is
// doing, how the last sheet or file ended and whether a stop was asked. The
// fields are read through the accessors; they change only through the
// operations below, which the run and the host call.
class TImporterRunStatus
{
public:
    // --- Read during and after a run --------------------------------------
    // Zero-based number of the current line; -1 before the first line.
    int currligne() const { return m_currligne; }
    // The last line the run reads on the current sheet or text.
    int MaxLigne() const { return m_maxLigne; }
    // What the run is doing; at the end, the run's final message.
    const QString &status_action() const { return m_action; }
    const QString &status_tabname() const { return m_tabName; }
    // Index of the current file in the importer's list, and of the part of
    // the current sheet (a sheet switch starts a new part).
    int currFilenumber() const { return m_currFilenumber; }
    int SubSheetIndex() const { return m_subSheetIndex; }
    // Status and error text of the last file or sheet processed.
    impProcessResultStatus status_lastresult() const { return m_lastResult; }
    const QString &status_lasterror() const { return m_lastError; }
    bool UserAbort() const { return m_userAbort; }
    bool FatalError() const { return m_fatalError; }
    // The run stops at the next line: the host asked, or a fatal failure.
    bool Stopping() const { return m_userAbort || m_fatalError; }

    // --- Asked by the host ------------------------------------------------
    // Stops the run at the next line, as a rule from inside a callback.
    void AskToStop() { m_userAbort = true; }

    // --- Reported by the run ----------------------------------------------
    // A new run: no stop asked, no failure.
    void Start()
    {
        m_userAbort = false;
        m_fatalError = false;
    }
    // A fatal check failure or script call: the run stops at the next line.
    void Fail() { m_fatalError = true; }
    // The error text of the current sheet or file, kept for the host.
    void SetLastError(const QString &text) { m_lastError = text; }
    void SetAction(const QString &action) { m_action = action; }
    void SetTab(const QString &name) { m_tabName = name; }
    void SetResult(impProcessResultStatus result, const QString &text)
    {
        m_lastResult = result;
        m_lastError = text;
    }
    void SetResult(impProcessResultStatus result) { m_lastResult = result; }
    void ReportLine(int line) { m_currligne = line; }
    void NextLine() { ++m_currligne; }
    void SetMaxLigne(int line) { m_maxLigne = line; }
    void ReportFile(int index) { m_currFilenumber = index; }
    void NextFile() { ++m_currFilenumber; }
    void ReportSubSheet(int index) { m_subSheetIndex = index; }
    void NextSubSheet() { ++m_subSheetIndex; }

private:
    // The global field "currentlinenumber" reads the current line itself.
    friend class TImporter;

    int m_currligne = -1;
    int m_maxLigne = -100;
    QString m_action;
    QString m_tabName;
    int m_currFilenumber = 0;
    int m_subSheetIndex = 0;
    impProcessResultStatus m_lastResult = prsOk;
    QString m_lastError;
    bool m_userAbort = false;
    bool m_fatalError = false;
};

} // namespace zelmo::importengine
