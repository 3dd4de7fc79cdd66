/*
 * Imports a supplier's catalogue line by line into the tables of releases (`supports`), titles
 * (`titres`), their codes and the links between them. Preparing loads the existing catalogue into
 * memory and inserts the `imports` row. Each line then finds or creates its release and its title
 * by their codes, and links the two ids. Lookups go to the memory caches, so every row or code
 * written must also be put there, or a later line would create it again. Preparation has to be
 * finished before the first line, and the summary comes last, because it commits and empties the
 * caches.
 */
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

// Width of `codes.code`: a longer identifier fails its line.
constexpr int kCodeWidth = 40;
// Widths of the columns written.
constexpr int kReleaseName = 200;
constexpr int kReleaseArtist = 40;
constexpr int kReleaseLabel = 40;
constexpr int kTitleName = 200;
// Title and release columns differ in width: a 60-character artist is stored whole on a title but
// cut to 40 on a release.
constexpr int kTitleArtist = 200;
constexpr int kTitleLabel = 100;
constexpr int kTitleVersion = 40;

// Packs a link into one number, title in the high half and release in the low half: title 3 with
// release 5 gives 3 * 4294967296 + 5 = 12884901893. Going through quint32 stops a negative id from
// spreading its sign over the other half. The order of the arguments matters, since (3, 5) and (5,
// 3) are different keys.
quint64 linkKey(int idtitre, int idsupport)
{
    return (quint64(quint32(idtitre)) << 32) | quint32(idsupport);
}

// Empty text goes to the database as NULL. That also serves the code types in
// readIdentifyingCodes(), where a NULL type compares equal to nothing.
Variant textOrNull(const QString &text)
{
    return text.isEmpty() ? Variant::null() : Variant(text);
}

} // namespace

// The insert statements are set up once here and only bound anew for each row. Those for releases
// and titles return the new id, which the caches need at once.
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

// Waits without calling get(), which would rethrow a failed preparation from inside a destructor.
// After finishPreparing() the future is no longer valid and there is nothing to wait for.
CatalogueImport::~CatalogueImport()
{
    // A reader that failed before finishPreparing() leaves the reading
    // running on the connection the session is about to roll back.
    if (m_preparing.valid())
        m_preparing.wait();
}

bool CatalogueImport::Interrupt() const
{
    return m_feedback.interrupted();
}

// The run's log lines pass through here to be counted: FindOrCreateRelease() compares the count
// before and after a search to learn whether it logged anything.
void CatalogueImport::log(const QString &line)
{
    ++m_logLines;
    m_feedback.log(line);
}

// Cuts a text to its column and logs the full original when something was lost. Call it only for a
// value about to be written, or the log reports cuts that never reach the database.
QString CatalogueImport::fit(const QString &text, int width, const char *column)
{
    bool cut = false;
    QString result = cutToWidth(text, width, &cut);
    if (cut)
        log(QStringLiteral("%1 coupé à %2 caractères : %3")
                .arg(QString::fromLatin1(column))
                .arg(width)
                .arg(text));
    return result;
}

void CatalogueImport::PrepareCatalogueImport(const QString &subtype)
{
    beginPreparing(subtype);
    finishPreparing();
}

// Starts loading on another thread so that the caller can read its file meanwhile. Until
// finishPreparing() returns, the caches and the session's connection belong to that thread. The
// update mode and the file name are read there too, so they must be set before this call.
void CatalogueImport::beginPreparing(const QString &subtype)
{
    nbtnew = nbtupd = nbsnew = nbsupd = 0;
    m_subtype = subtype;
    otherCodeTypeT.clear();
    otherCodeTypeS.clear();
    if (subtype == QLatin1String("IDOL"))
        otherCodeTypeT = QStringLiteral("IDOL_ID");
    // Universal's 12-digit UPC is registered under a type of its own so that
    // later imports find the release by it, as IDOL's identifiers are.
    if (subtype == QLatin1String("IDOL"))
        otherCodeTypeS = QStringLiteral("IDOL_ID");
    else if (subtype == QLatin1String("UNIVERSAL"))
        otherCodeTypeS = QStringLiteral("UPC12");
    // Launched last, because prepare() reads the subtype and the code types set above without any
    // lock.
    m_preparing = std::async(std::launch::async, [this] { prepare(); });
}

// Waits for the loading and rethrows whatever made it fail. It takes the result away, so it is
// called once for each beginPreparing().
void CatalogueImport::finishPreparing()
{
    m_preparing.get();
}

// Loads the caches with up to three threads at work. They need no lock because each fills its own
// members: one the identifying codes and their keys, one the ISRC codes, and this one the releases
// and links.
void CatalogueImport::prepare()
{
    vtCodesT.clear();
    vtCodesT2.clear();
    m_moreTitleIsrcs.clear();
    vtCodesS.clear();
    vtRefsS.clear();
    vtCodesS2.clear();
    // Emptied after the code caches, which were given views of the text kept here.
    m_codeKeys.clear();
    // The codes that find an item are read meanwhile on a second connection:
    // the run has written nothing yet, so both see the same catalogue.
    std::future<void> identifying = std::async(std::launch::async, [this] {
        // The second connection is opened and used inside this task alone, so the two threads
        // never share one.
        const std::unique_ptr<db::Connection> reader = m_session.openReader();
        fillIdentifyingCodes(readIdentifyingCodes(*reader));
    });
    // Has to come before the ISRC codes are filled in: they are stored by the row index that this
    // gives each title.
    loadTitles();
    m_isrcs.clear();
    m_isrcs.readTitles(m_session.connection());
    // Declared before the task that reads it by reference. If a later statement throws, the task's
    // future is destroyed first and waits for it, so the rows outlive their reader.
    const db::ResultSet isrcs = readTitleIsrcs();
    // Each cache is filled in the background while the next statements run.
    std::future<void> isrcFilling = std::async(std::launch::async, [this, &isrcs] { fillTitleIsrcs(isrcs); });
    loadReleasesAndLinks();
    // get() rather than wait(), so that a failure in either background task ends the preparation
    // instead of leaving a cache half filled.
    isrcFilling.get();
    identifying.get();
    // The run's first write, made only once the second connection has finished reading. The file
    // name keeps its last 200 characters, so a long path loses its leading folders and not the
    // name itself.
    idimport = m_session.connection()
                   .selectValue(QStringLiteral("INSERT INTO imports (type, subtype, filename, dateimport) "
                                               "VALUES ('CATALOGUE', :subtype, :filename, current_date) "
                                               "RETURNING idimport"),
                                {{QStringLiteral("subtype"), m_subtype},
                                 {QStringLiteral("filename"), textOrNull(m_fileName.right(200))}})
                   .toInt();
}

// Gives each title a row index, which TTitres maps from its id. The same index is used in
// m_titleRows, m_titles and m_titleIsrc, so these must stay in step.
void CatalogueImport::loadTitles()
{
    // A title's texts are decoded when it is first needed: most are not. Out
    // of update mode they are not even read: only titles given new codes
    // need them, and those cost a statement anyway.
    m_titleRows = m_session.connection().exec(
        m_update ? QStringLiteral("SELECT idtitre, nom, interprete, version, label FROM titres")
                 : QStringLiteral("SELECT idtitre FROM titres"));
    TTitres.clear();
    TTitres.reserve(m_titleRows.rowCount());
    // An unset entry means that the texts are not decoded yet, which differs from a title whose
    // texts are empty. title() fills it on first use.
    m_titles.assign(size_t(m_titleRows.rowCount()), std::nullopt);
    m_titleIsrc.assign(size_t(m_titleRows.rowCount()), QString());
    for (int r = 0; r < m_titleRows.rowCount(); ++r)
        TTitres.insert(m_titleRows.value(r, 0).toInt(), r);
}

// Only the codes of the types the catalogue registers are read: they tell
// which codes an item lacks, so the data module's caches are not needed.
// First the codes that find an item, for a title or a release or both. The
// first row of a code (lowest idcode) wins: the rows come newest first, so
// that it is inserted last.
db::ResultSet CatalogueImport::readIdentifyingCodes(db::Connection &connection)
{
    // The first two columns tell which cache a code goes to, 0 meaning none. For IDOL both extra
    // types are IDOL_ID, so such a row carrying a title and a release gives 2 and 3 and serves
    // both. A subtype without an extra type passes NULL, which matches no row.
    return connection.exec(
        QStringLiteral(
            "SELECT CASE WHEN idtitre IS NULL THEN 0 WHEN codetype = 'UPC+ISRC' THEN 1 "
            "WHEN codetype = :othertitle THEN 2 ELSE 0 END, "
            "CASE WHEN idsupport IS NULL THEN 0 WHEN codetype = 'UPC' THEN 1 WHEN codetype = 'REF' THEN 2 "
            "WHEN codetype = :otherrelease THEN 3 ELSE 0 END, code, idtitre, idsupport FROM codes "
            "WHERE (idtitre IS NOT NULL AND codetype IN ('UPC+ISRC', :othertitle)) "
            "OR (idsupport IS NOT NULL AND codetype IN ('UPC', 'REF', :otherrelease)) ORDER BY idcode DESC"),
        {{QStringLiteral("othertitle"), textOrNull(otherCodeTypeT)},
         {QStringLiteral("otherrelease"), textOrNull(otherCodeTypeS)}});
}

void CatalogueImport::fillIdentifyingCodes(const db::ResultSet &codes)
{
    vtCodesT.reserve(codes.rowCount());
    for (int r = 0; r < codes.rowCount(); ++r) {
        const int titleKind = codes.value(r, 0).toInt();
        const int releaseKind = codes.value(r, 1).toInt();
        // The key is stored once, even when the code goes into both a title cache and a release
        // cache.
        const QStringView code = m_codeKeys.addUtf8(codes.bytes(r, 2));
        if (titleKind)
            (titleKind == 1 ? vtCodesT : vtCodesT2).insert(code, codes.value(r, 3).toInt());
        if (releaseKind)
            (releaseKind == 1   ? vtCodesS
             : releaseKind == 2 ? vtRefsS
                                : vtCodesS2)
                .insert(code, codes.value(r, 4).toInt());
    }
}

// Then the ISRC codes the titles have.
db::ResultSet CatalogueImport::readTitleIsrcs()
{
    return CatalogueIsrcs::readCodes(m_session.connection());
}

// Reads TTitres, which nothing changes meanwhile.
void CatalogueImport::fillTitleIsrcs(const db::ResultSet &codes)
{
    for (int r = 0; r < codes.rowCount(); ++r) {
        // A code whose title is not in TTitres gets index -1. addTitleIsrc() then files it without
        // touching the per-row list.
        const int idtitre = codes.value(r, 1).toInt();
        addTitleIsrc(idtitre, TTitres.value(idtitre, -1), codes.text(r, 0));
    }
}

void CatalogueImport::loadReleasesAndLinks()
{
    db::Connection &c = m_session.connection();
    const db::ResultSet releases =
        c.exec(QStringLiteral("SELECT idsupport, nom, label, interprete, nbtitres FROM supports"));
    TSupports.clear();
    TSupports.reserve(releases.rowCount());
    for (int r = 0; r < releases.rowCount(); ++r) {
        Release row{releases.text(r, 1), releases.text(r, 2), releases.text(r, 3), std::nullopt};
        // An unknown track count stays unset and is not turned into 0, since updateRelease() fills
        // in only a missing count.
        if (!releases.isNull(r, 4))
            row.nbtitres = releases.value(r, 4).toInt();
        TSupports.insert(releases.value(r, 0).toInt(), row);
    }
    const db::ResultSet links = c.exec(QStringLiteral(
        "SELECT idtitre, idsupport FROM titresupport WHERE idtitre IS NOT NULL AND idsupport IS NOT NULL"));
    // Holds the existing links as packed keys, so that LinkReleaseAndTitle() can skip a known pair
    // without asking the database.
    TTitreSupport.clear();
    TTitreSupport.reserve(links.rowCount());
    for (int r = 0; r < links.rowCount(); ++r)
        TTitreSupport.insert(linkKey(links.value(r, 0).toInt(), links.value(r, 1).toInt()));
}

int CatalogueImport::FindOrCreateRelease(const QString &provider, const QString &upcIn,
                                         const QString &displayUpcIn, const QString &ownCodeIn,
                                         const QString &nameIn, const QString &artistIn,
                                         const QString &labelIn, const QString &refIn, int trackCount)
{
    // The tracks of a release follow each other. A call repeating the
    // previous one finds the release that one found or created and changes
    // nothing more, unless the release has no identifier (each call creates
    // one) or the previous call logged something (this one would log it again).
    ReleaseCall call{provider, upcIn, displayUpcIn, ownCodeIn, nameIn, artistIn, labelIn, refIn, trackCount};
    // All the arguments must match as they were given. For a release of 12 tracks whose lines
    // repeat the same fields, one search is made and the other 11 calls are answered here.
    if (m_lastRelease && m_lastRelease->call == call)
        return m_lastRelease->id;
    const int logged = m_logLines;
    const int id = findOrCreateRelease(provider, upcIn, displayUpcIn, ownCodeIn, nameIn, artistIn, labelIn,
                                       refIn, trackCount);
    // Mirrors what the search does with its input: the two UPCs are trimmed there, the reference
    // and the own code are not. A UPC made of blanks therefore does not count as an identifier.
    const bool identified = !upcIn.trimmed().isEmpty() || !displayUpcIn.trimmed().isEmpty() ||
                            !refIn.isEmpty() || !ownCodeIn.isEmpty();
    if (identified && m_logLines == logged)
        m_lastRelease = LastRelease{std::move(call), id};
    else
        m_lastRelease.reset();
    return id;
}

// Looks for the release by UPC, display UPC, reference and own code, in that order, and the first
// match wins. An existing release has its texts changed only in update mode, but gets its missing
// codes in either mode.
int CatalogueImport::findOrCreateRelease(const QString &provider, const QString &upcIn,
                                         const QString &displayUpcIn, const QString &ownCodeIn,
                                         const QString &nameIn, const QString &artistIn,
                                         const QString &labelIn, const QString &refIn, int trackCount)
{
    const QString upc = wholeCode(upcIn.trimmed(), kCodeWidth, QStringLiteral("UPC"));
    QString displayUpc = wholeCode(displayUpcIn.trimmed(), kCodeWidth, QStringLiteral("Display UPC"));
    // With the display UPC defaulting to the UPC, `displayUpc != upc` means below, and in
    // AddReleaseCodes(), that there is a second code to handle.
    if (displayUpc.isEmpty())
        displayUpc = upc;
    const QString ref = wholeCode(refIn, kCodeWidth, QStringLiteral("ref"));
    const QString ownCode = wholeCode(ownCodeIn, kCodeWidth, QStringLiteral("code"));
    // Texts are cut to their columns where they are written, so that only a
    // cut that reaches the database is logged.
    const QString name = UnquoteField(nameIn);
    const QString artist = UnquoteField(artistIn);
    const QString label = UnquoteField(labelIn);

    // 0 stands for "not found" throughout, so each step runs only while the earlier ones found
    // nothing.
    int id = 0;
    if (!upc.isEmpty())
        id = vtCodesS.value(upc);
    if (!id && !displayUpc.isEmpty() && displayUpc != upc)
        id = vtCodesS.value(displayUpc);
    if (!id && !ref.isEmpty())
        id = vtRefsS.value(ref);
    if (!id && !ownCode.isEmpty())
        id = vtCodesS2.value(ownCode);

    if (id) {
        const auto it = TSupports.find(id);
        // The code is known but its release was not loaded. The id is returned all the same, and
        // LinkReleaseAndTitle() ignores it. As this logs a line, the call is not remembered and
        // the next track logs it again.
        if (it == TSupports.end()) {
            log(QStringLiteral("idsupport %1 non trouvé").arg(id));
            return id;
        }
        // Done before the codes are added, because AddReleaseCodes() registers the name and artist
        // found in the cached row, which this may just have filled.
        if (m_update)
            updateRelease(id, it.value(), name, artist, label, trackCount);
        AddReleaseCodes(id, provider, upc, displayUpc, ref, ownCode, false);
        return id;
    }
    ++nbsnew;
    // The row has to exist in the database and in TSupports before its codes are added, as they
    // need its id and its texts.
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
    // A negative track count means unknown and is stored as NULL, while 0 is stored as a real
    // count.
    qInsertRelease.bind(QStringLiteral("nbtitres"), trackCount >= 0 ? Variant(trackCount) : Variant::null());
    qInsertRelease.bind(QStringLiteral("ref"), textOrNull(ref));
    qInsertRelease.execute();
    const int id = qInsertRelease.firstValue().toInt();
    // Caches the texts as cut for the columns, so that memory and database agree when
    // updateRelease() looks for empty fields.
    Release row{name, label, artist, std::nullopt};
    if (trackCount >= 0)
        row.nbtitres = trackCount;
    TSupports.insert(id, row);
    return id;
}

// Only completes a release: a field that already has a value is never overwritten. A stored name
// with an empty label keeps its name and takes the label of the line.
void CatalogueImport::updateRelease(int idsupport, Release &row, const QString &name, const QString &artist,
                                    const QString &label, int trackCount)
{
    bool changed = false;
    // The cut happens only once the value is accepted, so a long text that is not needed logs
    // nothing.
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
    // Writes all four columns in one fixed statement. Those that did not change get their cached
    // value back.
    m_session.connection().exec(
        QStringLiteral("UPDATE supports SET nom = :nom, label = :label, interprete = :interprete, "
                       "nbtitres = :nbtitres WHERE idsupport = :idsupport"),
        {{QStringLiteral("nom"), textOrNull(row.nom)},
         {QStringLiteral("label"), textOrNull(row.label)},
         {QStringLiteral("interprete"), textOrNull(row.interprete)},
         {QStringLiteral("nbtitres"), row.nbtitres ? Variant(*row.nbtitres) : Variant::null()},
         {QStringLiteral("idsupport"), idsupport}});
    // Counts updates and not distinct releases: if one line brings the label and a later one the
    // artist, the same release counts twice.
    ++nbsupd;
}

// Registers the codes that the catalogue lacks. A code already known is left with the release that
// holds it, even when another code of the line led to a different one.
void CatalogueImport::AddReleaseCodes(int idsupport, const QString &provider, const QString &upc,
                                      const QString &displayUpc, const QString &ref, const QString &ownCode,
                                      bool created)
{
    QStringList list;
    const auto addShared = [&](CodeCache &cache, const QString &type, const QString &code) {
        if (code.isEmpty() || cache.contains(code))
            return;
        list << codeEntry(type, code);
        // Entered at once, so that the following lines find the release by this code without a new
        // read.
        cache.insert(m_codeKeys.add(code), idsupport);
    };
    addShared(vtCodesS, QStringLiteral("UPC"), upc);
    if (displayUpc != upc)
        addShared(vtCodesS, QStringLiteral("UPC"), displayUpc);
    addShared(vtRefsS, QStringLiteral("REF"), ref);
    if (!ownCode.isEmpty() && !vtCodesS2.contains(ownCode)) {
        list << codeEntry(otherCodeTypeS, ownCode);
        vtCodesS2.insert(m_codeKeys.add(ownCode), idsupport);
    }
    // A release whose identifiers are all known already gets nothing: an
    // empty list would register its title and artist once more.
    if (list.isEmpty() && !created)
        return;
    // Takes the stored texts and not those of the line, which may differ when the release existed
    // before.
    const Release &row = TSupports[idsupport];
    m_codes.InsertCodesForSupport(idsupport, idimport, provider, row.nom, row.interprete,
                                  list.join(QLatin1Char(',')));
}

// Looks for the title by its UPC+ISRC codes, then by own code, then by ISRC alone. The combined
// codes come first because they also tell on which release the recording appears.
int CatalogueImport::FindOrCreateTitle(const QString &provider, const QString &isrcIn,
                                       const QString &physicalIsrcIn, const QString &upcIn,
                                       const QString &displayUpcIn, const QString &ownCodeIn,
                                       const QString &nameIn, const QString &artistIn, const QString &labelIn,
                                       const QString &versionIn)
{
    const QString upc = wholeCode(upcIn, kCodeWidth, QStringLiteral("UPC"));
    QString displayUpc = wholeCode(displayUpcIn, kCodeWidth, QStringLiteral("Display UPC"));
    if (displayUpc.isEmpty())
        displayUpc = upc;
    const QString isrc = wholeCode(isrcIn, kCodeWidth, QStringLiteral("ISRC"));
    QString physicalIsrc = wholeCode(physicalIsrcIn, kCodeWidth, QStringLiteral("Physical ISRC"));
    if (physicalIsrc.isEmpty())
        physicalIsrc = isrc;
    const QString ownCode = wholeCode(ownCodeIn, kCodeWidth, QStringLiteral("code"));
    const QString name = UnquoteField(nameIn);
    const QString artist = UnquoteField(artistIn);
    const QString label = UnquoteField(labelIn);
    const QString version = UnquoteField(versionIn);

    // Pairs each UPC with each ISRC. UPCs U1 and U2 with ISRCs I1 and I2 give U1+I1, U2+I1, U1+I2
    // and U2+I2. When the display UPC and the physical ISRC are absent or the same, only U1+I1
    // remains. Without an ISRC the list is empty.
    CombinedCodes combined;
    if (!isrc.isEmpty()) {
        const auto add = [&](const QString &u, const QString &i) {
            QString code;
            code.reserve(u.size() + 1 + i.size());
            code.append(u).append(QLatin1Char('+')).append(i);
            // The joined code must itself fit the width: a 13-digit UPC, the plus sign and a
            // 12-character ISRC make 26 of the 40 characters allowed.
            combined.append({wholeCode(code, kCodeWidth, QStringLiteral("UPC+ISRC")), 0});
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
    // Goes on after the first match, because AddTitleCodes() needs to know for each code whether
    // it already had a title.
    for (CombinedCode &code : combined) {
        code.idtitre = vtCodesT.value(code.code);
        if (!id)
            id = code.idtitre;
    }
    if (!id && !ownCode.isEmpty())
        id = vtCodesT2.value(ownCode);
    // A title the catalogue holds under this ISRC, imported from elsewhere
    // or entered by hand, is this line's title: a second one would split
    // its sales.
    for (const QString &code : {isrc, physicalIsrc}) {
        if (id)
            break;
        id = m_isrcs.find(code);
        if (id)
            log(CatalogueIsrcs::foundLine(code, id));
    }

    if (id) {
        // As for releases, an id without a loaded title is logged and returned, and no link is
        // made from it. Returning here also keeps -1 from being used as an index below.
        const int index = TTitres.value(id, -1);
        if (index < 0) {
            log(QStringLiteral("idtitre %1 non trouvé").arg(id));
            return id;
        }
        // title() is called only in update mode, where the texts were read with the ids. Otherwise
        // an unchanged title would cost a query here.
        if (m_update)
            updateTitle(id, title(index), name, artist, label, version);
        AddTitleCodes(id, index, provider, isrc, physicalIsrc, combined, ownCode, false);
        return id;
    }
    ++nbtnew;
    id = createTitle(isrc, upc, name, artist, label, version);
    AddTitleCodes(id, TTitres.value(id), provider, isrc, physicalIsrc, combined, ownCode, true);
    return id;
}

// The index must be valid: AddTitleCodes() passes one that FindOrCreateTitle() has checked or just
// created.
bool CatalogueImport::titleHasIsrc(int idtitre, int index, const QString &isrc) const
{
    return m_titleIsrc[size_t(index)] == isrc || m_moreTitleIsrcs.contains(idtitre, isrc);
}

// The first ISRC of a title goes into the per-row list and further ones into m_moreTitleIsrcs. For
// a title with codes A and B, A takes the row's place and B goes to the other. This saves a hash
// entry for titles with a single code.
void CatalogueImport::addTitleIsrc(int idtitre, int index, const QString &isrc)
{
    m_isrcs.addCode(isrc, idtitre);
    if (index >= 0 && m_titleIsrc[size_t(index)].isEmpty())
        m_titleIsrc[size_t(index)] = isrc;
    else
        m_moreTitleIsrcs.insert(idtitre, isrc);
}

// Decodes a title's texts on first use and keeps them. The reference points into m_titles, so do
// not hold it across createTitle(), which appends there.
CatalogueImport::Title &CatalogueImport::title(int index)
{
    std::optional<Title> &row = m_titles[size_t(index)];
    if (row)
        return *row;
    db::ResultSet texts = m_titleRows;
    int r = index;
    // A single column means that only ids were loaded. The texts are then read for this one title,
    // and the row wanted is the first of that result instead of `index`.
    if (texts.columnCount() == 1) {
        texts = m_session.connection().exec(
            QStringLiteral(
                "SELECT idtitre, nom, interprete, version, label FROM titres WHERE idtitre = :idtitre"),
            {{QStringLiteral("idtitre"), m_titleRows.value(index, 0)}});
        r = 0;
    }
    // A title deleted meanwhile by another session lends no texts.
    row = r < texts.rowCount() ? Title{texts.text(r, 1), texts.text(r, 2), texts.text(r, 3), texts.text(r, 4)}
                               : Title{};
    return *row;
}

int CatalogueImport::createTitle(const QString &isrc, const QString &upc, const QString &nameIn,
                                 const QString &artistIn, const QString &labelIn, const QString &versionIn)
{
    const QString name = fit(nameIn, kTitleName, "nom");
    const QString artist = fit(artistIn, kTitleArtist, "interprete");
    const QString label = fit(labelIn, kTitleLabel, "label");
    const QString version = fit(versionIn, kTitleVersion, "version");
    qInsertTitle.bind(QStringLiteral("nom"), textOrNull(name));
    // The isrc and upc columns take shortened copies if need be. The codes registered by
    // AddTitleCodes() are the full ones.
    qInsertTitle.bind(QStringLiteral("isrc"), textOrNull(fit(isrc, 15, "isrc")));
    qInsertTitle.bind(QStringLiteral("interprete"), textOrNull(artist));
    qInsertTitle.bind(QStringLiteral("version"), textOrNull(version));
    qInsertTitle.bind(QStringLiteral("label"), textOrNull(label));
    qInsertTitle.bind(QStringLiteral("upc"), textOrNull(fit(upc, 20, "upc")));
    qInsertTitle.bind(QStringLiteral("idimport"), idimport);
    qInsertTitle.execute();
    const int id = qInsertTitle.firstValue().toInt();
    // The index is taken before the append: with 1000 titles loaded, the first one created gets
    // 1000. It lies beyond m_titleRows, which is harmless because the texts are set at once and
    // title() never goes to look for them.
    TTitres.insert(id, int(m_titles.size()));
    m_titles.emplace_back(Title{name, artist, version, label});
    // Keeps this list as long as m_titles. It stays empty here so that AddTitleCodes() sees the
    // ISRC as missing and registers it.
    m_titleIsrc.emplace_back();
    m_isrcs.addTitle(isrc, id);
    return id;
}

// Like updateRelease(), fills in what is empty and leaves the rest alone.
void CatalogueImport::updateTitle(int idtitre, Title &row, const QString &name, const QString &artist,
                                  const QString &label, const QString &version)
{
    bool changed = false;
    // A stored name of blanks counts as empty here, unlike the other fields. The last test avoids
    // rewriting a name that would not change.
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

void CatalogueImport::AddTitleCodes(int idtitre, int index, const QString &provider, const QString &isrc,
                                    const QString &physicalIsrc, const CombinedCodes &combined,
                                    const QString &ownCode, bool created)
{
    QStringList list;
    // Asks about this title alone, since several titles may carry the same ISRC. The other kinds
    // of code are checked against the whole catalogue.
    const auto addIsrc = [&](const QString &code) {
        if (code.isEmpty() || titleHasIsrc(idtitre, index, code))
            return;
        list << codeEntry(QStringLiteral("ISRC"), code);
        addTitleIsrc(idtitre, index, code);
    };
    addIsrc(isrc);
    if (physicalIsrc != isrc)
        addIsrc(physicalIsrc);
    for (const CombinedCode &code : combined) {
        // Skips a code that had a title when the line was searched, and one entered since, such as
        // by the previous turn of this loop.
        if (code.idtitre || vtCodesT.contains(code.code))
            continue;
        list << codeEntry(QStringLiteral("UPC+ISRC"), code.code);
        vtCodesT.insert(m_codeKeys.add(code.code), idtitre);
    }
    if (!ownCode.isEmpty() && !vtCodesT2.contains(ownCode)) {
        list << codeEntry(otherCodeTypeT, ownCode);
        vtCodesT2.insert(m_codeKeys.add(ownCode), idtitre);
    }
    // A title that has all its identifiers already gets nothing: an empty
    // list would register its title and artist once more.
    if (list.isEmpty() && !created)
        return;
    // Fetched only after the early return, because outside update mode the first call for an
    // existing title runs a query.
    const Title &row = title(index);
    m_codes.InsertCodesForTitre(idtitre, idimport, provider, row.nom, row.interprete,
                                list.join(QLatin1Char(',')));
}

// Links a title to its release once. The ids come from the two FindOrCreate calls, and the ones
// that cannot be linked are passed over in silence.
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
    // Shows which pair failed and then passes the error on, so the caller still decides what
    // becomes of the run.
    try {
        qInsertLink.bind(QStringLiteral("idtitre"), idtitle);
        qInsertLink.bind(QStringLiteral("idsupport"), idrelease);
        qInsertLink.execute();
    } catch (const db::DbError &e) {
        m_feedback.interaction().showMessage(
            QStringLiteral("LinkReleaseAndTitle: idrelease=%1, idtitle=%2 : %3")
                .arg(idrelease)
                .arg(idtitle)
                .arg(QString::fromUtf8(e.what())),
            MessageKind::Error);
        throw;
    }
    // Reached only when the insert succeeded, so a failed link is never taken for an existing one.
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
    // Comes first: if the commit throws, the success message below is not shown.
    m_session.commit();
    vtCodesS.clear();
    vtRefsS.clear();
    vtCodesS2.clear();
    vtCodesT.clear();
    vtCodesT2.clear();
    m_codeKeys.clear();
    m_titleIsrc.clear();
    m_moreTitleIsrcs.clear();
    m_isrcs.clear();
    TSupports.clear();
    TTitres.clear();
    m_titles.clear();
    m_titleRows = db::ResultSet();
    TTitreSupport.clear();
    // A remembered release must not outlive the caches, or the next run could be given its id
    // without any search.
    m_lastRelease.reset();
    m_feedback.progress(-1, QStringLiteral("Import terminé"));
    m_feedback.interaction().toast(summaryTitle(), summaryText());
}

} // namespace zelmo::salesimports
