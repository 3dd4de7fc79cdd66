/*
 * Gives the query behind the list of imports and carries out the changes made to them: removal,
 * locking, rescaling of amounts and new dates. The query is only returned as text, for the caller
 * to run, while the other functions execute their statements at once. Those that may need several
 * statements wrap them in one transaction, so the list and the sales lines change together.
 */
#include "salesimports/ImportsList.h"

#include "appcore/db/Connection.h"
#include "appcore/db/TransactionGuard.h"

namespace zelmo::salesimports
{

// `status` reads countries/releases/titles and counts distinct keys, not lines. Three unmatched
// 'T' lines that share one unknown country text and hold two different title keys give 1/0/2. A
// locked import shows 0/0/0 with NULL sums, because its joins find nothing; an import without
// lines shows the same.
QString importsListSql()
{
    // Two parallel passes over the lines, each hashed: the sums per import,
    // and the distinct keys of the unmatched lines (a few percent) with their
    // kind (1 territory, 2 release, 3 title), a key being its columns as one
    // record text, so that NULL and empty stay apart as DISTINCT keeps them.
    // Locked imports are left out at the join. The cheap NULL tests come
    // first: most lines stop there.
    return QStringLiteral(
        "WITH s AS (SELECT idimport, SUM(montant) AS mnt, SUM(originalamount) AS orimnt "
        "  FROM ventes GROUP BY idimport), "
        "k AS (SELECT v.idimport, m.kind, m.key FROM ventes v CROSS JOIN LATERAL (VALUES "
        "    (1, CASE WHEN v.idpays IS NULL THEN ROW(v.country_text)::text END), "
        "    (2, CASE WHEN v.tors = 'S' AND v.idsupport IS NULL "
        "        THEN ROW(v.upc, v.rcode1, v.title, v.artists)::text END), "
        "    (3, CASE WHEN v.tors = 'T' AND v.idtitre IS NULL "
        "        THEN ROW(v.isrc, v.tcode1, v.title, v.artists)::text END)) AS m(kind, key) "
        "  WHERE (v.idpays IS NULL OR (v.idsupport IS NULL AND v.tors = 'S') "
        "         OR (v.idtitre IS NULL AND v.tors = 'T')) AND m.key IS NOT NULL "
        "  GROUP BY 1, 2, 3), "
        "c AS (SELECT idimport, count(*) FILTER (WHERE kind = 1) AS nbnopays, "
        "  count(*) FILTER (WHERE kind = 2) AS nbnorelease, count(*) FILTER (WHERE kind = 3) AS nbnotitle "
        "  FROM k GROUP BY idimport) "
        "SELECT i.idimport, (i.lockeddate IS NOT NULL) AS islocked, i.dateimport, i.datevente, i.type, "
        "  i.subtype, i.iddistributeur, d.nom AS nomdistributeur, i.filename, "
        "  ( COALESCE(c.nbnopays,0) || '/' || COALESCE(c.nbnorelease,0) || '/' || "
        "COALESCE(c.nbnotitle,0) )::VARCHAR(40) AS status, "
        "  s.mnt, s.orimnt, i.lockeddate "
        "FROM imports i LEFT JOIN distributeurs d ON d.iddistributeur = i.iddistributeur "
        "LEFT JOIN s ON s.idimport = i.idimport AND i.lockeddate IS NULL "
        "LEFT JOIN c ON c.idimport = i.idimport AND i.lockeddate IS NULL "
        "ORDER BY i.idimport DESC");
}

void unimportSales(db::Connection &connection, int idImport)
{
    db::TransactionGuard transaction(connection);
    const db::Params p{{QStringLiteral("idimport"), Variant(idImport)}};
    // The lines go before the import they refer to, and the shared transaction keeps an import
    // from losing its lines while its own row stays.
    connection.exec(QStringLiteral("DELETE FROM ventes WHERE idimport=:idimport;"), p);
    connection.exec(QStringLiteral("DELETE FROM imports WHERE idimport=:idimport;"), p);
    transaction.commit();
}

// `locked` is the state the row has now, not the one wanted: true clears the date and unlocks,
// false stamps the server's current date.
void ToggleLockRow(db::Connection &connection, int idImport, bool locked)
{
    connection.exec(
        locked ? QStringLiteral("UPDATE imports SET lockeddate=NULL WHERE idimport=:idimport")
               : QStringLiteral("UPDATE imports SET lockeddate=CURRENT_DATE WHERE idimport=:idimport"),
        {{QStringLiteral("idimport"), Variant(idImport)}});
}

// Rescales an import's lines so that `montant` adds up to `amount`. With original amounts 60 and
// 40 and an amount of 250, the coefficient is 2.5 and the lines become 150 and 100. The `original`
// columns are the base and are left untouched, so a second call starts afresh and does not
// compound the first.
bool changeCounterValue(db::Connection &connection, int idImport, Money amount)
{
    db::TransactionGuard transaction(connection);
    const Variant total = connection.selectValue(
        QStringLiteral("SELECT COALESCE(SUM(originalamount),0) tot FROM ventes WHERE idimport=:idimport"),
        {{QStringLiteral("idimport"), Variant(idImport)}});
    // The sum is zero when there are no lines or when they cancel out. There is then no
    // coefficient to work out, and the division below would fail for lines that cancel out, so the
    // caller gets false and nothing changes.
    if (total.toDouble() == 0) {
        transaction.rollback();
        return false;
    }
    // The coefficient is worked out on the server in numeric, from the
    // amount's exact decimal text.
    connection.exec(
        QStringLiteral("UPDATE ventes SET montant=originalamount * c.coeff, ppd=originalppd * c.coeff "
                       "FROM (SELECT (:amount::numeric / SUM(originalamount)::numeric)::float8 AS coeff "
                       "      FROM ventes WHERE idimport=:idimport) c "
                       "WHERE idimport=:idimport"),
        {{QStringLiteral("amount"), Variant(amount)}, {QStringLiteral("idimport"), Variant(idImport)}});
    transaction.commit();
    return true;
}

namespace
{

// Runs each statement for each import and commits once after the last, so a group of imports is
// dated as a whole. The same two parameters are bound every time, so a statement added to the list
// should use both `:date` and `:idimport`.
void updateDates(db::Connection &connection, const QList<int> &idImports, const QDate &date,
                 const QStringList &statements)
{
    db::TransactionGuard transaction(connection);
    for (int id : idImports)
        for (const QString &sql : statements)
            connection.exec(sql, {{QStringLiteral("date"), Variant(date.toString(Qt::ISODate))},
                                  {QStringLiteral("idimport"), Variant(id)}});
    transaction.commit();
}

} // namespace

// The sales date is held on the import and again on each of its lines; both are updated so that
// they agree.
void changeSalesDate(db::Connection &connection, const QList<int> &idImports, const QDate &date)
{
    updateDates(connection, idImports, date,
                {QStringLiteral("UPDATE imports SET datevente=:date::DATE WHERE idimport=:idimport"),
                 QStringLiteral("UPDATE ventes SET datevente=:date::DATE WHERE idimport=:idimport")});
}

// The origin date is set on the sales lines alone; the row in `imports` is not touched.
void changeOriginDate(db::Connection &connection, const QList<int> &idImports, const QDate &date)
{
    updateDates(connection, idImports, date,
                {QStringLiteral("UPDATE ventes SET dateorigin=:date::DATE WHERE idimport=:idimport")});
}

} // namespace zelmo::salesimports
