#pragma once

#include "appcore/db/Query.h"
#include "salesimports/catalogue/CatalogueIsrcs.h"
#include "salesimports/catalogue/KeyStore.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVarLengthArray>

#include <future>
#include <optional>
#include <vector>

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
// memory: the codes and the three tables are read once when the run starts
// (in the background, two statements at a time), and the codes an item
// lacks are found from them alone, so a line that brings nothing new costs
// no statement.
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
    // The same in two steps, so that a reader can cut its file into lines
    // meanwhile: the reading runs in the background (on the run's connection
    // and a second one) until finishPreparing(), which throws what it threw.
    // Nothing else may be called in between.
    void beginPreparing(const QString &subtype);
    void finishPreparing();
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

    // The arguments of a FindOrCreateRelease call.
    struct ReleaseCall {
        QString provider;
        QString upc;
        QString displayUpc;
        QString ownCode;
        QString name;
        QString artist;
        QString label;
        QString ref;
        int trackCount;
        bool operator==(const ReleaseCall &) const = default;
    };
    // The previous call, when a repetition of it may be answered at once.
    struct LastRelease {
        ReleaseCall call;
        int id;
    };
    int findOrCreateRelease(const QString &provider, const QString &upc, const QString &displayUpc,
                            const QString &ownCode, const QString &name, const QString &artist,
                            const QString &label, const QString &ref, int trackCount);
    void log(const QString &line);
    void prepare();
    void loadTitles();
    db::ResultSet readIdentifyingCodes(db::Connection &connection);
    void fillIdentifyingCodes(const db::ResultSet &codes);
    db::ResultSet readTitleIsrcs();
    void fillTitleIsrcs(const db::ResultSet &codes);
    void loadReleasesAndLinks();
    void AddReleaseCodes(int idsupport, const QString &provider, const QString &upc,
                         const QString &displayUpc, const QString &ref, const QString &ownCode, bool created);
    // A title's "UPC+ISRC" codes, with the title each was found for (0: none).
    struct CombinedCode {
        QString code;
        int idtitre;
    };
    using CombinedCodes = QVarLengthArray<CombinedCode, 4>;
    // `index` is the title's place in m_titles.
    void AddTitleCodes(int idtitre, int index, const QString &provider, const QString &isrc,
                       const QString &physicalIsrc, const CombinedCodes &combined, const QString &ownCode,
                       bool created);
    Title &title(int index);
    bool titleHasIsrc(int idtitre, int index, const QString &isrc) const;
    // `index` is -1 for a title not read.
    void addTitleIsrc(int idtitre, int index, const QString &isrc);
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

    // The codes that find an item, each kept once in m_codeKeys.
    using CodeCache = QHash<QStringView, int>;
    KeyStore m_codeKeys;
    CodeCache vtCodesS; // "UPC" codes
    CodeCache vtRefsS;  // "REF" codes
    CodeCache vtCodesS2;
    CodeCache vtCodesT;
    CodeCache vtCodesT2;
    QHash<int, Release> TSupports;
    QHash<int, int> TTitres; // idtitre -> index in m_titles
    // The titles as read, each decoded from m_titleRows when first needed,
    // then those this run created.
    std::vector<std::optional<Title>> m_titles;
    db::ResultSet m_titleRows;
    // The "ISRC" codes of the titles: one in m_titleIsrc (same index as
    // m_titles), the others (and those of titles not read) by idtitre.
    std::vector<QString> m_titleIsrc;
    QMultiHash<int, QString> m_moreTitleIsrcs;
    // Every ISRC the catalogue holds, to find the title of a line whose
    // other codes are not known yet.
    CatalogueIsrcs m_isrcs;
    QSet<quint64> TTitreSupport;

    int m_logLines = 0;
    std::optional<LastRelease> m_lastRelease;
    std::future<void> m_preparing;
    QString m_subtype;

    db::Query qInsertRelease;
    db::Query qInsertTitle;
    db::Query qInsertLink;
    db::Query qUpdate;
};

} // namespace zelmo::salesimports
