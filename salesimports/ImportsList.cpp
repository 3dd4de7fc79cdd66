#include "salesimports/ImportsList.h"

#include "appcore/db/Connection.h"
#include "appcore/db/TransactionGuard.h"

namespace zelmo::salesimports
{

QString importsListSql()
{
    // One pass over the lines of the unlocked imports: the sums and the three
    // counts of distinct unmatched keys come from the same scan.
    return QStringLiteral(
        "WITH u AS (SELECT idimport FROM imports WHERE lockeddate IS NULL), "
        "s AS (SELECT v.idimport, SUM(v.montant) AS mnt, SUM(v.originalamount) AS orimnt, "
        "  COUNT(DISTINCT v.country_text) FILTER (WHERE v.idpays IS NULL) AS nbnopays, "
        "  COUNT(DISTINCT ROW(v.upc, v.rcode1, v.title, v.artists)) "
        "    FILTER (WHERE v.tors = 'S' AND v.idsupport IS NULL) AS nbnorelease, "
        "  COUNT(DISTINCT ROW(v.isrc, v.tcode1, v.title, v.artists)) "
        "    FILTER (WHERE v.tors = 'T' AND v.idtitre IS NULL) AS nbnotitle "
        "  FROM ventes v JOIN u ON u.idimport = v.idimport GROUP BY v.idimport) "
        "SELECT i.idimport, (i.lockeddate IS NOT NULL) AS islocked, i.dateimport, i.datevente, i.type, "
        "  i.subtype, i.iddistributeur, d.nom AS nomdistributeur, i.filename, "
        "  ( COALESCE(s.nbnopays,0) || '/' || COALESCE(s.nbnorelease,0) || '/' || "
        "COALESCE(s.nbnotitle,0) )::VARCHAR(40) AS status, "
        "  s.mnt, s.orimnt, i.lockeddate "
        "FROM imports i LEFT JOIN distributeurs d ON d.iddistributeur = i.iddistributeur "
        "LEFT JOIN s ON s.idimport = i.idimport AND i.lockeddate IS NULL "
        "ORDER BY i.idimport DESC");
}

void unimportSales(db::Connection &connection, int idImport)
{
    db::TransactionGuard transaction(connection);
    const db::Params p{{QStringLiteral("idimport"), Variant(idImport)}};
    connection.exec(QStringLiteral("DELETE FROM ventes WHERE idimport=:idimport;"), p);
    connection.exec(QStringLiteral("DELETE FROM imports WHERE idimport=:idimport;"), p);
    transaction.commit();
}

void ToggleLockRow(db::Connection &connection, int idImport, bool locked)
{
    connection.exec(
        locked ? QStringLiteral("UPDATE imports SET lockeddate=NULL WHERE idimport=:idimport")
               : QStringLiteral("UPDATE imports SET lockeddate=CURRENT_DATE WHERE idimport=:idimport"),
        {{QStringLiteral("idimport"), Variant(idImport)}});
}

bool changeCounterValue(db::Connection &connection, int idImport, Money amount)
{
    db::TransactionGuard transaction(connection);
    const Variant total = connection.selectValue(
        QStringLiteral("SELECT COALESCE(SUM(originalamount),0) tot FROM ventes WHERE idimport=:idimport"),
        {{QStringLiteral("idimport"), Variant(idImport)}});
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

void changeSalesDate(db::Connection &connection, const QList<int> &idImports, const QDate &date)
{
    updateDates(connection, idImports, date,
                {QStringLiteral("UPDATE imports SET datevente=:date::DATE WHERE idimport=:idimport"),
                 QStringLiteral("UPDATE ventes SET datevente=:date::DATE WHERE idimport=:idimport")});
}

void changeOriginDate(db::Connection &connection, const QList<int> &idImports, const QDate &date)
{
    updateDates(connection, idImports, date,
                {QStringLiteral("UPDATE ventes SET dateorigin=:date::DATE WHERE idimport=:idimport")});
}

} // namespace zelmo::salesimports
