#pragma once

#include "importengine/model/TImporter.h"
#include "importengine/regex/RememberedRegexTest.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <utility>
#include <vector>

namespace zelmo::importengine
{

class TImporterSource;

// One DoImport: the file, sheet and line loops over an importer and the
// zone work done on each line. The importer keeps the state the host and
// the scripts see; this class only carries the steps.
class ImportRun
{
public:
    ImportRun(TImporter &imp, TImporterSource &source, bool debugLines);

    impProcessResultStatus run(bool checkOnly, int maxLigne);

    // --- Zones and headers ---------------------------------------------
    void resetZones(impResetEvent ire);
    void updateZoneValidity();
    void searchHeaders();
    void enterDataPhase();
    void removeZone(TImpZone *zone);
    void detectSubZone();
    void testZoneActive(TImpZone *zone);

    // --- Lines and records ---------------------------------------------
    void analyzeLine(TImpZone *zone);
    void fillZoneWithData(TImpZone *zone, bool headerMode);
    void closeLevels(TImpLevel *level);
    void closeLevel(TImpLevel *level, int depth);

private:
    void processFile(const QString &fileName, bool checkOnly, int maxLigne);
    void processTab(bool checkOnly);
    bool lineLoopEnds(bool checkOnly) const;
    void readZonesOfLine();
    void passStatus();
    void runFileScript(TImpCompiledScript *script);
    void runZoneScript(TImpZone *zone, TImpCompiledScript *script);
    QString validZoneNames() const;

    void searchZoneHeader(TImpZone *zone, int &columnCount);
    void searchFieldHeaders(TImpZone *zone, int &columnCount);
    void fillBeforeHeadersFound();

    bool conditionsMet(TImpZone *zone);
    bool conditionMet(TImpZone *zone, const TImpNewrecCondition &c);
    bool fieldIsActive(TImpZoneField *field);
    bool checkPasses(const TImpZoneField *field, const Variant &value) const;
    // Applies the failure action; true when the value is dropped.
    bool applyFailAction(TImpZone *zone, TImpZoneField *field, Variant &value, bool headerMode);
    void storeValue(TImpZone *zone, TImpZoneField *field, Variant value, bool headerMode);
    void postRecord(TImpZone *zone);
    bool parentsOpen(const TImpZone *zone) const;
    // A value of the current line that could not be read as its field's
    // type. It is the line's error only if the record it belongs to is
    // posted: a line the definition drops (a "Total" row, a failed check,
    // a save test) reports nothing.
    void holdReadError(const TImpZone *zone, const TImpZoneField *field, const QString &message);
    void reportReadErrors(const TImpZone *zone);

    void debug(const QString &text, int indent = 0)
    {
        if (m_debug)
            m_imp.Log(text, true, indent);
    }
    bool isNoneLevel(const TImpZone *zone) const;
    int lineColumnCount(int &cache);

    TImporter &m_imp;
    TImporterSource &m_src;
    bool m_debug;
    bool m_anyFieldHeader = false;
    bool m_fileLoadError = false;
    bool m_dataPhaseReached = false;
    int m_passStart = -1;
    QSet<const TImpZone *> m_removed;
    // The values a line gives its zone, stored once every field has been read.
    std::vector<std::pair<TImpZoneField *, Variant>> m_kept;
    mutable QHash<const TImpZoneField *, RememberedRegexTest> m_checkRegex;
    // Each zone's column as the definition gave it: a header found on one
    // sheet must not fix the column searched on the next.
    QHash<const TImpZone *, int> m_definedZoneStart;
    // The read errors of each zone's record, as "Ligne N, champ F : ...".
    QHash<const TImpZone *, QStringList> m_readErrors;
};

} // namespace zelmo::importengine
