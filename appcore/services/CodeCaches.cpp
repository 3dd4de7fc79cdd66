/*
 * Finds or inserts rows of `codes` for titles and releases, and merges duplicate rows. A public
 * Add or Insert call packs the entity's data into an Owner, and addAll passes each parsed code to
 * one member function, which either looks for the code first or inserts it directly. Lookups use
 * the cache when it holds entries and query the server otherwise, so the key built in C++ must
 * equal the hash built in SQL. The clean-up functions work on the table alone and share the same
 * two duplicate lists.
 */
#include "appcore/services/CodeCaches.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/db/Connection.h"
#include "appcore/db/QueryHelpers.h"
#include "appcore/db/TransactionGuard.h"
#include "appcore/services/CodeList.h"

namespace zelmo
{

namespace
{

// Must give the same text as the hash in SyncCodesForTitles, or cached codes would be missed and
// inserted again. Title 12 with type ISRC and code X1 gives "12|ISRC|X1".
QString titleKey(int idtitre, const QString &type, const QString &code)
{
    return QString::number(idtitre) + QLatin1Char('|') + type + QLatin1Char('|') + code;
}

// Must match the hash in SyncCodesForReleases. For release 7, code 55 and provider P, type UPC
// gives "7|UPC|55", while a type that is not shared, say ABC, gives "7|ABC|55|P".
QString releaseKey(int idsupport, const QString &type, const QString &code, const QString &provider)
{
    QString key = QString::number(idsupport) + QLatin1Char('|') + type + QLatin1Char('|') + code;
    if (!isProviderFreeReleaseCodeType(type))
        key += QLatin1Char('|') + provider;
    return key;
}

// Expects the key in column 0 and the idcode in column 1. The callers' statements sort by idcode,
// so keeping the first row of a key means keeping its lowest idcode, the row that the duplicate
// clean-up also keeps.
void loadCache(db::Query &query, const QString &sql, QHash<QString, int> &cache)
{
    cache.clear();
    query.setSql(sql);
    query.open();
    const db::ResultSet &rows = query.result();
    cache.reserve(rows.rowCount());
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString key = rows.text(r, 0);
        // The first row of a key wins.
        if (!cache.contains(key))
            cache.insert(key, rows.value(r, 1).toInt());
    }
    query.close();
}

// Rows that repeat a lower idcode, with that lowest idcode. Both clean-up
// steps move the sales lines onto the kept row before deleting the others.
const char kSameTitleCode[] = "SELECT a.idcode, min(b.idcode) AS keep FROM codes a "
                              "JOIN codes b ON a.code=b.code AND a.codetype=b.codetype "
                              "AND a.idcode>b.idcode AND a.idtitre=b.idtitre GROUP BY a.idcode";
// Only the code is compared with NULL counting as equal; rows whose provider, title or artist is
// NULL never match here. If rows 4, 7 and 9 are all alike, the list holds (7, 4) and (9, 4), so
// row 4 stays.
const char kSameRow[] = "SELECT a.idcode, min(b.idcode) AS keep FROM codes a "
                        "JOIN codes b ON (a.idsupport=b.idsupport OR a.idtitre=b.idtitre) "
                        "AND a.codetype=b.codetype AND a.provider=b.provider AND a.title=b.title "
                        "AND a.artist=b.artist AND (a.code=b.code OR (a.code IS NULL AND b.code IS NULL)) "
                        "WHERE a.idcode>b.idcode GROUP BY a.idcode";

// One statement: the sales lines move onto the kept row, then the others
// go, both from the same list of duplicates.
QString repointAndDelete(const char *duplicates)
{
    // PostgreSQL runs a data-modifying WITH part to its end even though nothing reads `moved`.
    // Both parts see the table as it was when the statement began, so the order in which they run
    // does not change which rows they pick.
    return QStringLiteral("WITH dup AS (") + QLatin1String(duplicates) +
           QStringLiteral(
               "), moved AS (UPDATE ventes v SET idcode=d.keep FROM dup d WHERE v.idcode=d.idcode) "
               "DELETE FROM codes c USING dup d WHERE c.idcode=d.idcode");
}

} // namespace

// The first statement removes repeated title codes whatever their provider, title or artist; the
// second then finds repeated release rows and rows without a code. An error in either one leaves
// before the commit.
void removeDuplicateCodes(db::Connection &connection)
{
    db::TransactionGuard guard(connection);
    connection.exec(repointAndDelete(kSameTitleCode));
    connection.exec(repointAndDelete(kSameRow));
    guard.commit();
}

bool isProviderFreeReleaseCodeType(const QString &type)
{
    // The comparison is case-sensitive. The same two types are written out in the SQL of
    // SyncCodesForReleases, and both places must change together.
    return type == QLatin1String("UPC") || type == QLatin1String("REF");
}

CodeCaches::CodeCaches(db::Connection &connection, QueryHelpers &helpers)
    : m_connection(connection), m_helpers(helpers), qAddCodesForTitles(connection),
      qAddCodesForReleases(connection)
{
}

// Rows with a NULL part are left out because || with NULL gives NULL and so no usable key. If no
// row qualifies, the cache stays empty and lookups go on querying the server.
void CodeCaches::SyncCodesForTitles()
{
    loadCache(m_helpers.qAlter(),
              QStringLiteral(
                  "SELECT idtitre||'|'||codetype||'|'||code AS hash,idcode FROM codes "
                  "WHERE idtitre IS NOT NULL and code IS NOT NULL and codetype IS NOT NULL ORDER BY idcode"),
              dCodesForTitles);
}

void CodeCaches::SyncCodesForReleases()
{
    // A row without a provider is loaded only for UPC and REF, whose key does not contain it; for
    // other types the NULL would make the whole hash NULL.
    loadCache(m_helpers.qAlter(),
              QStringLiteral("SELECT idsupport||'|'||codetype||'|'||code"
                             "||CASE WHEN codetype IN ('UPC','REF') THEN '' ELSE '|'||provider END AS hash,"
                             "idcode FROM codes "
                             "WHERE idsupport IS NOT NULL AND codetype IS NOT NULL AND code IS NOT NULL "
                             "AND (codetype IN ('UPC','REF') OR provider IS NOT NULL) ORDER BY idcode"),
              dCodesForReleases);
}

CodeCaches::Owner CodeCaches::titleOwner(int idtitre, int idimport, const QString &signature,
                                         const QString &titre, const QString &artiste)
{
    return {idtitre, idimport, signature, titre.left(200), artiste.left(200)};
}

// The signature is cut before any key or query is built from it, so a 14-character signature is
// looked up by the same 10 characters that are stored.
CodeCaches::Owner CodeCaches::releaseOwner(int idsupport, int idimport, const QString &signature,
                                           const QString &titre, const QString &artiste)
{
    // Release codes keep the provider's signature to its column's size.
    return {idsupport, idimport, signature.left(10), titre.left(200), artiste.left(200)};
}

int CodeCaches::AddCodesForTitre(int idtitre, int idimport, const QString &signature, const QString &titre,
                                 const QString &artiste, const QString &codes)
{
    return addAll(titleOwner(idtitre, idimport, signature, titre, artiste), codes,
                  &CodeCaches::AddOneTitleCode);
}

int CodeCaches::AddCodesForSupport(int idsupport, int idimport, const QString &signature,
                                   const QString &titre, const QString &artiste, const QString &codes)
{
    return addAll(releaseOwner(idsupport, idimport, signature, titre, artiste), codes,
                  &CodeCaches::AddOneReleaseCode);
}

int CodeCaches::InsertCodesForTitre(int idtitre, int idimport, const QString &signature, const QString &titre,
                                    const QString &artiste, const QString &codes)
{
    return addAll(titleOwner(idtitre, idimport, signature, titre, artiste), codes,
                  &CodeCaches::insertTitleCode);
}

int CodeCaches::InsertCodesForSupport(int idsupport, int idimport, const QString &signature,
                                      const QString &titre, const QString &artiste, const QString &codes)
{
    return addAll(releaseOwner(idsupport, idimport, signature, titre, artiste), codes,
                  &CodeCaches::insertReleaseCode);
}

// All codes are processed even once the first id is known. A list whose first code exists as 40
// and whose second is inserted as 91 returns 40. An error thrown for one code stops the loop, and
// the codes after it are not registered.
int CodeCaches::addAll(const Owner &owner, const QString &codes, AddOne addOne)
{
    int first = -1;
    for (const CodeEntry &e : parseCodeList(codes)) {
        const int id = (this->*addOne)(owner, e.type, e.code);
        if (first == -1)
            first = id;
    }
    return first;
}

int CodeCaches::AddOneTitleCode(const Owner &owner, const QString &type, const QString &code)
{
    const QString key = titleKey(owner.id, type, code);
    // An empty cache means it is not in use, so the server is asked. With a cache in use a miss
    // counts as a new code and leads straight to the insert, so rows added elsewhere since the
    // last Sync are not noticed.
    if (dCodesForTitles.isEmpty()) {
        qAddCodesForTitles.setSql(QStringLiteral(
            "SELECT idcode FROM codes WHERE idtitre=:idtitre AND codetype=:codetype AND code=:code LIMIT 1"));
        qAddCodesForTitles.bind(QStringLiteral("idtitre"), owner.id);
        qAddCodesForTitles.bind(QStringLiteral("codetype"), type);
        qAddCodesForTitles.bind(QStringLiteral("code"), code);
        qAddCodesForTitles.open();
        if (qAddCodesForTitles.result().rowCount() > 0)
            return qAddCodesForTitles.firstValue().toInt();
    } else if (const auto it = dCodesForTitles.constFind(key); it != dCodesForTitles.constEnd()) {
        return it.value();
    }
    return insertTitleCode(owner, type, code);
}

int CodeCaches::insertTitleCode(const Owner &owner, const QString &type, const QString &code)
{
    const int idcode = insertCode(qAddCodesForTitles, "idtitre", owner, type, code);
    // Only a cache already in use learns the new code. A single entry put into an empty cache
    // would switch it on, and each stored code missing from it would then be inserted a second
    // time.
    if (!dCodesForTitles.isEmpty())
        dCodesForTitles.insert(titleKey(owner.id, type, code), idcode);
    return idcode;
}

int CodeCaches::AddOneReleaseCode(const Owner &owner, const QString &type, const QString &code)
{
    const QString key = releaseKey(owner.id, type, code, owner.signature);
    if (dCodesForReleases.isEmpty()) {
        const bool shared = isProviderFreeReleaseCodeType(type);
        qAddCodesForReleases.setSql(
            shared
                ? QStringLiteral("SELECT idcode FROM codes WHERE idsupport=:idsupport AND codetype=:codetype "
                                 "AND code=:code ORDER BY idcode LIMIT 1")
                : QStringLiteral("SELECT idcode FROM codes WHERE idsupport=:idsupport AND codetype=:codetype "
                                 "AND code=:code AND provider=:provider ORDER BY idcode LIMIT 1"));
        qAddCodesForReleases.bind(QStringLiteral("idsupport"), owner.id);
        qAddCodesForReleases.bind(QStringLiteral("codetype"), type);
        qAddCodesForReleases.bind(QStringLiteral("code"), code);
        // The provider is bound only when the chosen statement has that placeholder; UPC and REF
        // are found whichever provider registered them.
        if (!shared)
            qAddCodesForReleases.bind(QStringLiteral("provider"), owner.signature);
        qAddCodesForReleases.open();
        if (qAddCodesForReleases.result().rowCount() > 0)
            return qAddCodesForReleases.firstValue().toInt();
    } else if (const auto it = dCodesForReleases.constFind(key); it != dCodesForReleases.constEnd()) {
        return it.value();
    }
    return insertReleaseCode(owner, type, code);
}

int CodeCaches::insertReleaseCode(const Owner &owner, const QString &type, const QString &code)
{
    const int idcode = insertCode(qAddCodesForReleases, "idsupport", owner, type, code);
    if (!dCodesForReleases.isEmpty())
        dCodesForReleases.insert(releaseKey(owner.id, type, code, owner.signature), idcode);
    return idcode;
}

// The caller's query object serves for both lookup and insert, so the statement is set afresh each
// time. keyColumn becomes part of the SQL text and must be a fixed column name, here idtitre or
// idsupport, while the values are bound. RETURNING hands back the new idcode without a second
// query.
int CodeCaches::insertCode(db::Query &query, const char *keyColumn, const Owner &owner, const QString &type,
                           const QString &code)
{
    const QString column = QLatin1String(keyColumn);
    query.setSql(QStringLiteral("INSERT INTO codes (") + column +
                 QStringLiteral(",idimport,codetype,code,provider,title,artist) VALUES (:") + column +
                 QStringLiteral(", :idimport, :codetype,:code, :sig, :titre, :interprete) RETURNING idcode"));
    query.bind(column, owner.id);
    query.bind(QStringLiteral("idimport"), owner.idimport < 1 ? Variant::null() : Variant(owner.idimport));
    query.bind(QStringLiteral("codetype"), type);
    query.bind(QStringLiteral("code"), code);
    query.bind(QStringLiteral("sig"), owner.signature);
    query.bind(QStringLiteral("titre"), owner.titre);
    query.bind(QStringLiteral("interprete"), owner.artiste);
    query.execute();
    return query.firstValue().toInt();
}

void CodeCaches::CleanupDuplicateCodes()
{
    // Errors of this first step are shown and the second step still runs.
    m_helpers.ExecRequete(repointAndDelete(kSameTitleCode));
    {
        // Unlike in removeDuplicateCodes, the guard covers this step alone. An error here is
        // thrown to the caller, and the toast is then not shown.
        db::TransactionGuard guard(m_connection);
        m_connection.exec(repointAndDelete(kSameRow));
        guard.commit();
    }
    m_helpers.interaction().toast(QStringLiteral("Nettoyage des codes"), QStringLiteral("Nettoyage effectué"),
                                  ToastLength::Alert);
}

} // namespace zelmo
