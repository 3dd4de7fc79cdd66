#pragma once

#include "appcore/startup/DataModuleService.h"

#include <QList>
#include <QString>

#include <functional>

namespace zelmo
{

class QueryHelpers;
struct StartupValues;

// One import definition found on disk, identified by its file name.
struct FilterEntry {
    QString Name;
    QString Filename; // folder and file name, whole
    QString Type;
    QString comment;
    QString canonicalname;   // file name without folder
    bool overloaded = false; // read from the workstation's user folder
};

// The list of import definitions ("*.zelmosalesfilter*", any case) of the
// program's folder "Filters" and of the folder "Filters" under the
// workstation's user folder (setting WorkstationKey + ".userdir"); a file of
// the user folder replaces the program's file of the same name. Only the
// `filter` elements' list attributes are read; templates are left out.
class FilterList : public DataModuleService
{
public:
    FilterList(QueryHelpers &helpers, const StartupValues &values);

    // The rows ordered by Name (vtFiltres).
    QList<FilterEntry> vtFiltres() const;
    int rowCount() const { return int(m_rows.size()); }

    void RefreshFilterList();
    // Reads one definition file and updates or appends its row. An
    // unreadable file is reported ("<folder><name>: <error>") and skipped.
    void LoadFilterFile(const QString &folder, const QString &name, bool overloaded);

    // Called once after each refresh, also after a failed one (the import
    // wizard's list redraws then).
    void setChangedHandler(std::function<void()> handler) { m_changed = std::move(handler); }

    void globalTablesOpened(TDM &) override { RefreshFilterList(); }

private:
    void loadFolder(const QString &folder, bool overloaded);

    QueryHelpers &m_helpers;
    const StartupValues &m_values;
    QList<FilterEntry> m_rows;
    std::function<void()> m_changed;
};

} // namespace zelmo
