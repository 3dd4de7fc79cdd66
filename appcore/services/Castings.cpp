#include "appcore/services/Castings.h"

#include "appcore/db/QueryHelpers.h"
#include "appcore/db/TransactionGuard.h"

namespace zelmo
{

namespace
{

// The release's number of titles is its forced count when above 0, else
// its number of track rows. A title's ratio left empty or 0 pays it in full,
// as in the royalty calculation.
const char kInsertComputedCastings[] =
    "WITH tras AS ("
    "  SELECT idsupport, count(idtitre) AS cnt FROM titresupport GROUP BY idsupport"
    ") "
    "INSERT INTO castings (idcontrat, idsupport, proratan, proratad, nbtitres) "
    "SELECT idcontrat, idsupport, tot, 100, cnt FROM ("
    "  SELECT x.idcontrat, x.idsupport, x.tot, count(tc2.idtitre) AS cnt"
    "  FROM ("
    "    SELECT s.idsupport, s.nbtitressup, tc.idcontrat, sum(coalesce(nullif(tc.ratio,0),100))/nbtitressup "
    "AS tot"
    "    FROM ("
    "      SELECT s2.idsupport,"
    "        CASE WHEN coalesce(s2.ForceNbTitresControlled,0)>0 THEN s2.ForceNbTitresControlled"
    "             ELSE coalesce(tras.cnt,0) END AS nbtitressup"
    "      FROM supports s2 LEFT JOIN tras USING(idsupport)"
    "    ) AS s"
    "    JOIN titresupport ts ON ts.idsupport=s.idsupport"
    "    JOIN titrecontrat tc ON tc.idtitre=ts.idtitre"
    "    GROUP BY s.idsupport, tc.idcontrat, nbtitressup"
    "  ) AS x"
    "  JOIN titrecontrat tc2 ON tc2.idcontrat=x.idcontrat"
    "  JOIN titresupport ts ON ts.idtitre=tc2.idtitre"
    "  WHERE ts.idsupport=x.idsupport"
    "  GROUP BY x.idcontrat, x.idsupport, tot"
    ") AS x2";

} // namespace

void RecalculCastings(QueryHelpers &helpers, int idsup)
{
    Q_UNUSED(idsup);
    SkipAuditScope audit(helpers);
    db::Connection &connection = helpers.connection();
    // The delete and the insert stand or fall together: a failed insert must
    // not leave the computed castings deleted. Inside the caller's
    // transaction this is a savepoint.
    db::TransactionGuard rebuild(connection);
    connection.exec(QStringLiteral("DELETE FROM castings WHERE coalesce(nbtitres,0)>0"));
    connection.exec(QLatin1String(kInsertComputedCastings));
    rebuild.commit();
}

} // namespace zelmo
