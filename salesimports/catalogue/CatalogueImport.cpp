#include "salesimports/catalogue/CatalogueImport.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/db/DbError.h"
#include "appcore/services/CodeCaches.h"
#include "salesimports/catalogue/CatalogueFeedback.h"
#include "salesimports/catalogue/CatalogueText.h"
#include "salesimports/catalogue/ImportSession.h"

namespace zelmo::salesimports
{

namespace
{

// Width of `codes.code`: identifiers are cut to it before any lookup, so a
// cut code is found again by the next import of the same file.
constexpr int kCodeWidth = 40;
// Widths of the columns written.
constexpr int kReleaseName = 200;
constexpr int kReleaseArtist = 40;
constexpr int kReleaseLabel = 40;
constexpr int kTitleName = 200;
constexpr int kTitleArtist = 200;
constexpr int kTitleLabel = 100;
constexpr int kTitleVersion = 40;

QString releaseCodeKey(const QString &type, const QString &code)
{
    return type + QLatin1Char('\n') + code;
}

quint64 linkKey(int idtitre, int idsupport)
{
    return (quint64(quint32(idtitre)) << 32) | quint32(idsupport);
}

Variant textOrNull(const QString &text)
{
    return text.isEmpty() ? Variant::null() : Variant(text);
}

void loadCodes(db::Connection &c, const QString &sql, const db::Params &params, QHash<QString, int> &cache,
               bool withType)
{
    cache.clear();
    const db::ResultSet rows = c.exec(sql, params);
    cache.reserve(rows.rowCount());
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString key = withType ? releaseCodeKey(rows.text(r, 0), rows.text(r, 1)) : rows.text(r, 1);
        if (!cache.contains(key))
            cache.insert(key, rows.value(r, 2).toInt());
    }
}

// The data module's caches answer "not cached" while they are empty, which
// would send a query for every code of a catalogue imported into an empty
// database; an entry no code can produce keeps them in use.
void keepInUse(QHash<QString, int> &cache)
{
    if (cache.isEmpty())
        cache.insert(QStringLiteral("-"), 0);
}

} // namespace

CatalogueImport::CatalogueImport(ImportSession &session, CatalogueFeedback &feedback)
    : m_session(session), m_feedback(feedback), m_codes(session.codes()),
      qInsertRelease(session.connection()), qInsertTitle(session.connection()),
      qInsertLink(session.connection()), qUpdate(session.connection())
{
    qInsertRelease.setSql(QStringLiteral(
        "INSERT INTO supports (idimport, nom, codeean, label, interprete, nbtitres, ref) "
        "VALUES (:idimport, :nom, :codeean, :label, :interprete, :nbtitres, :ref) RETURNING idsupport"));
    qInsertTitle.setSql(QStringLiteral(
        "INSERT INTO titres (nom, isrc, interprete, version, label, upc, idimport, date_saisie) "
        "VALUES (:nom, :isrc, :interprete, :version, :label, :upc, :idimport, localtimestamp) RETURNING "
        "idtitre"));
    qInsertLink.setSql(
        QStringLiteral("INSERT INTO titresupport (idtitre, idsupport) VALUES (:idtitre, :idsupport)"));
}

CatalogueImport::~CatalogueImport()
{
    m_codes.UnsyncCodesForTitles();
    m_codes.UnsyncCodesForReleases();
}

bool CatalogueImport::Interrupt() const
{
    return m_feedback.interrupted();
}

QString CatalogueImport::fit(const QString &text, int width, const char *column)
{
    bool cut = false;
    QString result = cutToWidth(text, width, &cut);
    if (cut)
        m_feedback.log(QStringLiteral("%1 coupé à %2 caractères : %3")
                           .arg(QString::fromLatin1(column))
                           .arg(width)
                           .arg(text));
    return result;
}

void CatalogueImport::PrepareCatalogueImport(const QString &subtype)
{
    db::Connection &c = m_session.connection();
    nbtnew = nbtupd = nbsnew = nbsupd = 0;
    otherCodeTypeS.clear();
    otherCodeTypeT.clear();

    const QString byType = QStringLiteral(
        "SELECT codetype, code, %1 FROM codes WHERE %1 IS NOT NULL AND codetype = :codetype ORDER BY idcode");
    const auto ofType = [](const QString &codetype) {
        return db::Params{{QStringLiteral("codetype"), codetype}};
    };
    loadCodes(c, byType.arg(QStringLiteral("idtitre")), ofType(QStringLiteral("UPC+ISRC")), vtCodesT, false);
    vtCodesT2.clear();
    if (subtype == QLatin1String("IDOL")) {
        otherCodeTypeT = QStringLiteral("IDOL_ID");
        loadCodes(c, byType.arg(QStringLiteral("idtitre")), ofType(otherCodeTypeT), vtCodesT2, false);
    }
    loadCodes(c,
              QStringLiteral("SELECT codetype, code, idsupport FROM codes WHERE idsupport IS NOT NULL "
                             "AND codetype IN ('UPC', 'REF') ORDER BY idcode"),
              {}, vtCodesS, true);
    vtCodesS2.clear();
    // Universal's 12-digit UPC is registered under a type of its own so that
    // later imports find the release by it, as IDOL's identifiers are.
    if (subtype == QLatin1String("IDOL"))
        otherCodeTypeS = QStringLiteral("IDOL_ID");
    else if (subtype == QLatin1String("UNIVERSAL"))
        otherCodeTypeS = QStringLiteral("UPC12");
    if (!otherCodeTypeS.isEmpty())
        loadCodes(c, byType.arg(QStringLiteral("idsupport")), ofType(otherCodeTypeS), vtCodesS2, false);

    m_codes.SyncCodesForTitles();
    m_codes.SyncCodesForReleases();
    keepInUse(m_codes.dCodesForTitles);
    keepInUse(m_codes.dCodesForReleases);

    loadTables();

    idimport = c.selectValue(QStringLiteral("INSERT INTO imports (type, subtype, filename, dateimport) "
                                            "VALUES ('CATALOGUE', :subtype, :filename, current_date) "
                                            "RETURNING idimport"),
                             {{QStringLiteral("subtype"), subtype},
                              {QStringLiteral("filename"), textOrNull(m_fileName.right(200))}})
                   .toInt();
}

void CatalogueImport::loadTables()
{
    db::Connection &c = m_session.connection();
    TSupports.clear();
    TTitres.clear();
    TTitreSupport.clear();
    c.forEachRow(QStringLiteral("SELECT idsupport, nom, label, interprete, nbtitres FROM supports"), {},
                 [this](const db::ResultSet &row) {
                     Release r{row.text(0, 1), row.text(0, 2), row.text(0, 3), std::nullopt};
                     if (!row.isNull(0, 4))
                         r.nbtitres = row.value(0, 4).toInt();
                     TSupports.insert(row.value(0, 0).toInt(), r);
                     return true;
                 });
    c.forEachRow(QStringLiteral("SELECT idtitre, nom, interprete, version, label FROM titres"), {},
                 [this](const db::ResultSet &row) {
                     TTitres.insert(row.value(0, 0).toInt(),
                                    Title{row.text(0, 1), row.text(0, 2), row.text(0, 3), row.text(0, 4)});
                     return true;
                 });
    c.forEachRow(QStringLiteral("SELECT idtitre, idsupport FROM titresupport "
                                "WHERE idtitre IS NOT NULL AND idsupport IS NOT NULL"),
                 {}, [this](const db::ResultSet &row) {
                     TTitreSupport.insert(linkKey(row.value(0, 0).toInt(), row.value(0, 1).toInt()));
                     return true;
                 });
}

int CatalogueImport::FindOrCreateRelease(const QString &provider, const QString &upcIn,
                                         const QString &displayUpcIn, const QString &ownCodeIn,
                                         const QString &nameIn, const QString &artistIn,
                                         const QString &labelIn, const QString &refIn, int trackCount)
{
    const QString upc = fit(upcIn.trimmed(), kCodeWidth, "UPC");
    QString displayUpc = fit(displayUpcIn.trimmed(), kCodeWidth, "Display UPC");
    if (displayUpc.isEmpty())
        displayUpc = upc;
    const QString ref = fit(refIn, kCodeWidth, "ref");
    const QString ownCode = fit(ownCodeIn, kCodeWidth, "code");
    // Texts are cut to their columns where they are written, so that only a
    // cut that reaches the database is logged.
    const QString name = UnquoteField(nameIn);
    const QString artist = UnquoteField(artistIn);
    const QString label = UnquoteField(labelIn);

    int id = 0;
    if (!upc.isEmpty())
        id = vtCodesS.value(releaseCodeKey(QStringLiteral("UPC"), upc));
    if (!id && !displayUpc.isEmpty() && displayUpc != upc)
        id = vtCodesS.value(releaseCodeKey(QStringLiteral("UPC"), displayUpc));
    if (!id && !ref.isEmpty())
        id = vtCodesS.value(releaseCodeKey(QStringLiteral("REF"), ref));
    if (!id && !ownCode.isEmpty())
        id = vtCodesS2.value(ownCode);

    if (id) {
        const auto it = TSupports.find(id);
        if (it == TSupports.end()) {
            m_feedback.log(QStringLiteral("idsupport %1 non trouvé").arg(id));
            return id;
        }
        if (m_update)
            updateRelease(id, it.value(), name, artist, label, trackCount);
        AddReleaseCodes(id, provider, upc, displayUpc, ref, ownCode, false);
        return id;
    }
    ++nbsnew;
    id = createRelease(upc, name, artist, label, ref, trackCount);
    AddReleaseCodes(id, provider, upc, displayUpc, ref, ownCode, true);
    return id;
}

int CatalogueImport::createRelease(const QString &upc, const QString &nameIn, const QString &artistIn,
                                   const QString &labelIn, const QString &ref, int trackCount)
{
    const QString name = fit(nameIn, kReleaseName, "nom");
    const QString artist = fit(artistIn, kReleaseArtist, "interprete");
    const QString label = fit(labelIn, kReleaseLabel, "label");
    qInsertRelease.bind(QStringLiteral("idimport"), idimport);
    qInsertRelease.bind(QStringLiteral("nom"), textOrNull(name));
    qInsertRelease.bind(QStringLiteral("codeean"), textOrNull(fit(upc, 20, "codeean")));
    qInsertRelease.bind(QStringLiteral("label"), textOrNull(label));
    qInsertRelease.bind(QStringLiteral("interprete"), textOrNull(artist));
    qInsertRelease.bind(QStringLiteral("nbtitres"), trackCount >= 0 ? Variant(trackCount) : Variant::null());
    qInsertRelease.bind(QStringLiteral("ref"), textOrNull(ref));
    qInsertRelease.execute();
    const int id = qInsertRelease.firstValue().toInt();
    Release row{name, label, artist, std::nullopt};
    if (trackCount >= 0)
        row.nbtitres = trackCount;
    TSupports.insert(id, row);
    return id;
}

void CatalogueImport::updateRelease(int idsupport, Release &row, const QString &name, const QString &artist,
                                    const QString &label, int trackCount)
{
    bool changed = false;
    const auto take = [this, &changed](QString &stored, const QString &value, int width, const char *column) {
        if (stored.isEmpty() && !value.isEmpty()) {
            stored = fit(value, width, column);
            changed = true;
        }
    };
    take(row.nom, name, kReleaseName, "nom");
    take(row.label, label, kReleaseLabel, "label");
    take(row.interprete, artist, kReleaseArtist, "interprete");
    if (!row.nbtitres && trackCount >= 0) {
        row.nbtitres = trackCount;
        changed = true;
    }
    if (!changed)
        return;
    m_session.connection().exec(
        QStringLiteral("UPDATE supports SET nom = :nom, label = :label, interprete = :interprete, "
                       "nbtitres = :nbtitres WHERE idsupport = :idsupport"),
        {{QStringLiteral("nom"), textOrNull(row.nom)},
         {QStringLiteral("label"), textOrNull(row.label)},
         {QStringLiteral("interprete"), textOrNull(row.interprete)},
         {QStringLiteral("nbtitres"), row.nbtitres ? Variant(*row.nbtitres) : Variant::null()},
         {QStringLiteral("idsupport"), idsupport}});
    ++nbsupd;
}

void CatalogueImport::AddReleaseCodes(int idsupport, const QString &provider, const QString &upc,
                                      const QString &displayUpc, const QString &ref, const QString &ownCode,
                                      bool created)
{
    QStringList list;
    const auto addShared = [&](const QString &type, const QString &code) {
        const QString key = releaseCodeKey(type, code);
        if (code.isEmpty() || vtCodesS.contains(key))
            return;
        list << codeEntry(type, code);
        vtCodesS.insert(key, idsupport);
    };
    addShared(QStringLiteral("UPC"), upc);
    if (displayUpc != upc)
        addShared(QStringLiteral("UPC"), displayUpc);
    addShared(QStringLiteral("REF"), ref);
    if (!ownCode.isEmpty() && !vtCodesS2.contains(ownCode)) {
        list << codeEntry(otherCodeTypeS, ownCode);
        vtCodesS2.insert(ownCode, idsupport);
    }
    // A release whose identifiers are all known already gets nothing: an
    // empty list would register its title and artist once more.
    if (list.isEmpty() && !created)
        return;
    const Release &row = TSupports[idsupport];
    m_codes.AddCodesForSupport(idsupport, idimport, provider, row.nom, row.interprete,
                               list.join(QLatin1Char(',')));
}

int CatalogueImport::FindOrCreateTitle(const QString &provider, const QString &isrcIn,
                                       const QString &physicalIsrcIn, const QString &upcIn,
                                       const QString &displayUpcIn, const QString &ownCodeIn,
                                       const QString &nameIn, const QString &artistIn, const QString &labelIn,
                                       const QString &versionIn)
{
    const QString upc = fit(upcIn, kCodeWidth, "UPC");
    QString displayUpc = fit(displayUpcIn, kCodeWidth, "Display UPC");
    if (displayUpc.isEmpty())
        displayUpc = upc;
    const QString isrc = fit(isrcIn, kCodeWidth, "ISRC");
    QString physicalIsrc = fit(physicalIsrcIn, kCodeWidth, "Physical ISRC");
    if (physicalIsrc.isEmpty())
        physicalIsrc = isrc;
    const QString ownCode = fit(ownCodeIn, kCodeWidth, "code");
    const QString name = UnquoteField(nameIn);
    const QString artist = UnquoteField(artistIn);
    const QString label = UnquoteField(labelIn);
    const QString version = UnquoteField(versionIn);

    QStringList combined;
    if (!isrc.isEmpty()) {
        const auto add = [&](const QString &u, const QString &i) {
            combined << fit(u + QLatin1Char('+') + i, kCodeWidth, "UPC+ISRC");
        };
        add(upc, isrc);
        if (displayUpc != upc)
            add(displayUpc, isrc);
        if (physicalIsrc != isrc)
            add(upc, physicalIsrc);
        if (displayUpc != upc && physicalIsrc != isrc)
            add(displayUpc, physicalIsrc);
    }

    int id = 0;
    for (const QString &code : std::as_const(combined)) {
        if ((id = vtCodesT.value(code)))
            break;
    }
    if (!id && !ownCode.isEmpty())
        id = vtCodesT2.value(ownCode);

    if (id) {
        const auto it = TTitres.find(id);
        if (it == TTitres.end()) {
            m_feedback.log(QStringLiteral("idtitre %1 non trouvé").arg(id));
            return id;
        }
        if (m_update)
            updateTitle(id, it.value(), name, artist, label, version);
        AddTitleCodes(id, provider, isrc, physicalIsrc, combined, ownCode, false);
        return id;
    }
    ++nbtnew;
    id = createTitle(isrc, upc, name, artist, label, version);
    AddTitleCodes(id, provider, isrc, physicalIsrc, combined, ownCode, true);
    return id;
}

int CatalogueImport::createTitle(const QString &isrc, const QString &upc, const QString &nameIn,
                                 const QString &artistIn, const QString &labelIn, const QString &versionIn)
{
    const QString name = fit(nameIn, kTitleName, "nom");
    const QString artist = fit(artistIn, kTitleArtist, "interprete");
    const QString label = fit(labelIn, kTitleLabel, "label");
    const QString version = fit(versionIn, kTitleVersion, "version");
    qInsertTitle.bind(QStringLiteral("nom"), textOrNull(name));
    qInsertTitle.bind(QStringLiteral("isrc"), textOrNull(fit(isrc, 15, "isrc")));
    qInsertTitle.bind(QStringLiteral("interprete"), textOrNull(artist));
    qInsertTitle.bind(QStringLiteral("version"), textOrNull(version));
    qInsertTitle.bind(QStringLiteral("label"), textOrNull(label));
    qInsertTitle.bind(QStringLiteral("upc"), textOrNull(fit(upc, 20, "upc")));
    qInsertTitle.bind(QStringLiteral("idimport"), idimport);
    qInsertTitle.execute();
    const int id = qInsertTitle.firstValue().toInt();
    TTitres.insert(id, Title{name, artist, version, label});
    return id;
}

void CatalogueImport::updateTitle(int idtitre, Title &row, const QString &name, const QString &artist,
                                  const QString &label, const QString &version)
{
    bool changed = false;
    if (row.nom.trimmed().isEmpty() && !name.isEmpty() && name != row.nom) {
        row.nom = fit(name, kTitleName, "nom");
        changed = true;
    }
    const auto take = [this, &changed](QString &stored, const QString &value, int width, const char *column) {
        if (stored.isEmpty() && !value.isEmpty()) {
            stored = fit(value, width, column);
            changed = true;
        }
    };
    take(row.interprete, artist, kTitleArtist, "interprete");
    take(row.version, version, kTitleVersion, "version");
    take(row.label, label, kTitleLabel, "label");
    if (!changed)
        return;
    m_session.connection().exec(
        QStringLiteral("UPDATE titres SET nom = :nom, interprete = :interprete, version = :version, "
                       "label = :label WHERE idtitre = :idtitre"),
        {{QStringLiteral("nom"), textOrNull(row.nom)},
         {QStringLiteral("interprete"), textOrNull(row.interprete)},
         {QStringLiteral("version"), textOrNull(row.version)},
         {QStringLiteral("label"), textOrNull(row.label)},
         {QStringLiteral("idtitre"), idtitre}});
    ++nbtupd;
}

void CatalogueImport::AddTitleCodes(int idtitre, const QString &provider, const QString &isrc,
                                    const QString &physicalIsrc, const QStringList &combined,
                                    const QString &ownCode, bool created)
{
    QStringList list;
    if (!isrc.isEmpty())
        list << codeEntry(QStringLiteral("ISRC"), isrc);
    if (!physicalIsrc.isEmpty() && physicalIsrc != isrc)
        list << codeEntry(QStringLiteral("ISRC"), physicalIsrc);
    for (const QString &code : combined) {
        if (vtCodesT.contains(code))
            continue;
        list << codeEntry(QStringLiteral("UPC+ISRC"), code);
        vtCodesT.insert(code, idtitre);
    }
    if (!ownCode.isEmpty() && !vtCodesT2.contains(ownCode)) {
        list << codeEntry(otherCodeTypeT, ownCode);
        vtCodesT2.insert(ownCode, idtitre);
    }
    if (list.isEmpty() && !created)
        return;
    const Title &row = TTitres[idtitre];
    m_codes.AddCodesForTitre(idtitre, idimport, provider, row.nom, row.interprete,
                             list.join(QLatin1Char(',')));
}

void CatalogueImport::LinkReleaseAndTitle(int idrelease, int idtitle)
{
    if (idrelease <= 0 || idtitle <= 0)
        return;
    // A key taken from a code whose item was deleted links nothing.
    if (!TSupports.contains(idrelease) || !TTitres.contains(idtitle))
        return;
    const quint64 key = linkKey(idtitle, idrelease);
    if (TTitreSupport.contains(key))
        return;
    try {
        qInsertLink.bind(QStringLiteral("idtitre"), idtitle);
        qInsertLink.bind(QStringLiteral("idsupport"), idrelease);
        qInsertLink.execute();
    } catch (const db::DbError &e) {
        userInteraction().showMessage(QStringLiteral("LinkReleaseAndTitle: idrelease=%1, idtitle=%2 : %3")
                                          .arg(idrelease)
                                          .arg(idtitle)
                                          .arg(QString::fromUtf8(e.what())),
                                      MessageKind::Error);
        throw;
    }
    TTitreSupport.insert(key);
}

QString CatalogueImport::summaryTitle()
{
    return QStringLiteral("Import titres Believe/IDOL");
}

QString CatalogueImport::summaryText() const
{
    return QStringLiteral(
               "Import terminé, titres : %1 nouveau(x), %2 mis à jour\nsupports : %3 nouveau(x), %4 "
               "mis à jour")
        .arg(nbtnew)
        .arg(nbtupd)
        .arg(nbsnew)
        .arg(nbsupd);
}

void CatalogueImport::ShowCatalogueSummary()
{
    m_session.commit();
    m_codes.UnsyncCodesForTitles();
    m_codes.UnsyncCodesForReleases();
    vtCodesS.clear();
    vtCodesS2.clear();
    vtCodesT.clear();
    vtCodesT2.clear();
    TSupports.clear();
    TTitres.clear();
    TTitreSupport.clear();
    m_feedback.progress(-1, QStringLiteral("Import terminé"));
    userInteraction().toast(summaryTitle(), summaryText());
}

} // namespace zelmo::salesimports
