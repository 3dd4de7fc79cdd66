#pragma once

#include "appcore/db/Query.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace zelmo
{
class CodeCaches;
}

namespace zelmo::salesimports
{

class CatalogueFeedback;
class ImportSession;

// Brings the releases and tracks of a distributor's catalogue export into
// the catalogue: finds each release (`supports`) or title (`titres`) by the
// codes it already carries, or creates it, registers the file's identifiers
// as its codes and links titles to releases (`titresupport`). The readers
// turn their file into calls of the routines below. Every lookup is made in
// memory: the codes and the three tables are read once when the run starts.
class CatalogueImport
{
public:
    CatalogueImport(ImportSession &session, CatalogueFeedback &feedback);
    ~CatalogueImport();

    // "Mettre à jour": fill values that are still empty on items found.
    void setUpdateMode(bool update) { m_update = update; }
    // The path as the file box holds it, stored in `imports.filename`.
    void setFileName(const QString &fileName) { m_fileName = fileName; }

    // Reads the caches and tables and inserts the `imports` row; subtype
    // "BELIEVE", "IDOL" or "UNIVERSAL".
    void PrepareCatalogueImport(const QString &subtype);
    // Returns the release key. `trackCount` is -1 when the file gives none.
    int FindOrCreateRelease(const QString &provider, const QString &upc, const QString &displayUpc,
                            const QString &ownCode, const QString &name, const QString &artist,
                            const QString &label, const QString &ref, int trackCount);
    // Returns the title key.
    int FindOrCreateTitle(const QString &provider, const QString &isrc, const QString &physicalIsrc,
                          const QString &upc, const QString &displayUpc, const QString &ownCode,
                          const QString &name, const QString &artist, const QString &label,
                          const QString &version);
    void LinkReleaseAndTitle(int idrelease, int idtitle);
    // Commits the run, releases the caches and shows the notice.
    void ShowCatalogueSummary();

    bool Interrupt() const;
    CatalogueFeedback &feedback() { return m_feedback; }

    int nbtnew = 0;
    int nbtupd = 0;
    int nbsnew = 0;
    int nbsupd = 0;
    int idimport = 0;
    QString otherCodeTypeS;
    QString otherCodeTypeT;

    // The notice's title and text.
    static QString summaryTitle();
    QString summaryText() const;

private:
    struct Release {
        QString nom;
        QString label;
        QString interprete;
        std::optional<int> nbtitres;
    };
    struct Title {
        QString nom;
        QString interprete;
        QString version;
        QString label;
    };

    void loadTables();
    void AddReleaseCodes(int idsupport, const QString &provider, const QString &upc,
                         const QString &displayUpc, const QString &ref, const QString &ownCode, bool created);
    void AddTitleCodes(int idtitre, const QString &provider, const QString &isrc, const QString &physicalIsrc,
                       const QStringList &combined, const QString &ownCode, bool created);
    int createRelease(const QString &upc, const QString &name, const QString &artist, const QString &label,
                      const QString &ref, int trackCount);
    int createTitle(const QString &isrc, const QString &upc, const QString &name, const QString &artist,
                    const QString &label, const QString &version);
    void updateRelease(int idsupport, Release &row, const QString &name, const QString &artist,
                       const QString &label, int trackCount);
    void updateTitle(int idtitre, Title &row, const QString &name, const QString &artist,
                     const QString &label, const QString &version);
    // The text cut to the column's width, with a log line when it was cut.
    QString fit(const QString &text, int width, const char *column);

    ImportSession &m_session;
    CatalogueFeedback &m_feedback;
    CodeCaches &m_codes;
    bool m_update = false;
    QString m_fileName;

    QHash<QString, int> vtCodesS; // "type\ncode"
    QHash<QString, int> vtCodesS2;
    QHash<QString, int> vtCodesT;
    QHash<QString, int> vtCodesT2;
    QHash<int, Release> TSupports;
    QHash<int, Title> TTitres;
    QSet<quint64> TTitreSupport;

    db::Query qInsertRelease;
    db::Query qInsertTitle;
    db::Query qInsertLink;
    db::Query qUpdate;
};

} // namespace zelmo::salesimports
