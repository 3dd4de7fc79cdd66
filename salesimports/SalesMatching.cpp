/*
 * Links the sales lines of one import to existing releases and titles with UPDATE statements run
 * by the database, not with a loop over lines. The two matching functions build queries that join
 * ventes to codes, pass them in a fixed order to runStep and add up the rows updated. The steps
 * share state through the table itself: the first step that finds a candidate fills the line's
 * key, and later steps look only at lines where it is NULL. The other functions read the import's
 * parameters, count what is left, and measure or undo the use of one code.
 */
#include "salesimports/SalesMatching.h"

#include "appcore/db/Connection.h"
#include "appcore/db/Query.h"
#include "appcore/db/TransactionGuard.h"

namespace zelmo::salesimports
{

namespace
{

// The import's lines still without release, or without title, as `w`.
const char kReleaseLines[] = "w.idimport=:idimport AND w.tors='S' AND w.idsupport IS NULL";
const char kTitleLines[] = "w.idimport=:idimport AND w.tors='T' AND w.idtitre IS NULL";

// NULL, the empty string and spaces alone all count as not filled. The trim serves this test only;
// the joins compare the column as stored.
QString filled(const char *column)
{
    return QStringLiteral("COALESCE(TRIM(w.%1),'')<>''").arg(QLatin1String(column));
}
QString empty(const char *column)
{
    return QStringLiteral("COALESCE(TRIM(w.%1),'')=''").arg(QLatin1String(column));
}

// Candidates are (idvente, idkey, idcode) rows; each line takes its
// candidate of lowest idcode. The sort is per line rather than per code so
// that steps whose candidates come from two branches obey the same rule.
qint64 runStep(db::Connection &connection, const MatchingImport &import, const char *keyColumn,
               const QString &candidates)
{
    const QString key = QLatin1String(keyColumn);
    db::Query q(connection);
    q.setSql(
        QStringLiteral("UPDATE ventes v SET %1=m.idkey, idcode=m.idcode FROM (SELECT DISTINCT ON (idvente) "
                       "idvente, idkey, idcode FROM (%2) k ORDER BY idvente, idcode) m "
                       "WHERE v.idvente=m.idvente AND v.%1 IS NULL")
            .arg(key, candidates));
    q.bind(QStringLiteral("idimport"), import.idImport);
    // Not all steps name these parameters, so each is bound only when present. An empty signature
    // becomes NULL, and c.provider=NULL is never true in SQL: steps that need the provider link
    // nothing, while a universal UPC still matches because TRUE OR NULL is TRUE.
    if (q.hasParam(QStringLiteral("sig")))
        q.bind(QStringLiteral("sig"),
               import.Signature.isEmpty() ? Variant::null() : Variant(import.Signature));
    if (q.hasParam(QStringLiteral("universal")))
        q.bind(QStringLiteral("universal"), import.UPCIsUniversal);
    q.execute();
    return q.rowsAffected();
}

// The codes table holds codes of releases and of titles, so the IS NOT NULL test keeps out rows
// that have no release to give. A line that joins several codes yields several rows here; runStep
// reduces them to one.
QString releaseCandidates(const QString &join, const QString &condition)
{
    return QStringLiteral("SELECT w.idvente, c.idsupport AS idkey, c.idcode FROM ventes w JOIN codes c ON "
                          "c.idsupport IS NOT NULL AND %1 WHERE %2 AND %3")
        .arg(join, QLatin1String(kReleaseLines), condition);
}

QString titleCandidates(const QString &join, const QString &condition)
{
    return QStringLiteral("SELECT w.idvente, c.idtitre AS idkey, c.idcode FROM ventes w JOIN codes c ON "
                          "c.idtitre IS NOT NULL AND %1 WHERE %2 AND %3")
        .arg(join, QLatin1String(kTitleLines), condition);
}

int countOf(db::Connection &connection, const QString &sql, int idImport)
{
    return connection.selectValue(sql, {{QStringLiteral("idimport"), idImport}}).toInt();
}

} // namespace

MatchingImport readMatchingImport(db::Connection &connection, int idImport)
{
    MatchingImport m;
    m.idImport = idImport;
    // The LEFT JOIN keeps the import's row when it has no distributor, and the COALESCEs then
    // supply -1 and FALSE. An empty result therefore means that the import itself does not exist.
    const db::ResultSet r = connection.exec(
        QStringLiteral(
            "SELECT COALESCE(d.iddistributeur,-1) AS iddistributeur, d.nom, i.filename, "
            "COALESCE(d.isrcisunique,FALSE) AS isrcisunique, d.signature, "
            "COALESCE(d.upcisuniversal,FALSE) AS upcisuniversal FROM imports i "
            "LEFT JOIN distributeurs d ON d.iddistributeur=i.iddistributeur WHERE i.idimport=:idimport"),
        {{QStringLiteral("idimport"), idImport}});
    if (r.rowCount() == 0)
        return m;
    m.found = true;
    // An import whose distributor row is gone counts as one without distributor.
    m.idDistributeur = r.value(0, QStringLiteral("iddistributeur")).toInt();
    m.distributorName = r.value(0, QStringLiteral("nom")).toString();
    m.filename = r.value(0, QStringLiteral("filename")).toString();
    m.Signature = r.value(0, QStringLiteral("signature")).toString();
    m.ISRCIsUnique = r.value(0, QStringLiteral("isrcisunique")).toBool();
    m.UPCIsUniversal = r.value(0, QStringLiteral("upcisuniversal")).toBool();
    return m;
}

qint64 MatchReleasesAuto(db::Connection &connection, const MatchingImport &import)
{
    qint64 linked = 0;
    // In this order: a line linked by one step keeps its release in the next ones.
    // UPC, under any provider when the distributor's UPCs are universal.
    linked += runStep(connection, import, "idsupport",
                      releaseCandidates(QStringLiteral("c.codetype='UPC' AND c.code=w.upc AND (:universal OR "
                                                       "c.provider=:sig)"),
                                        filled("upc")));
    // REF, from the line's reference or a first code of type REF, any provider.
    linked += runStep(
        connection, import, "idsupport",
        releaseCandidates(QStringLiteral("c.codetype='REF' AND c.code=w.ref"), QStringLiteral("TRUE")) +
            QStringLiteral(" UNION ALL ") +
            releaseCandidates(QStringLiteral("c.codetype='REF' AND c.code=w.rcode1"),
                              QStringLiteral("w.rcode1type='REF'")));
    // The distributor's own first and second codes.
    linked += runStep(connection, import, "idsupport",
                      releaseCandidates(QStringLiteral("c.codetype=w.rcode1type AND c.code=w.rcode1 AND "
                                                       "c.provider=:sig"),
                                        filled("rcode1")));
    // The second code is tried only on lines still unlinked, so when both codes lead to different
    // releases the one of rcode1 wins, even if rcode2 has the lower idcode.
    linked += runStep(connection, import, "idsupport",
                      releaseCandidates(QStringLiteral("c.codetype=w.rcode2type AND c.code=w.rcode2 AND "
                                                       "c.provider=:sig"),
                                        filled("rcode2")));
    // Title and artists, for lines without any code.
    linked += runStep(
        connection, import, "idsupport",
        releaseCandidates(
            QStringLiteral("c.title=w.releasetitle AND COALESCE(c.artist,'')=COALESCE(w.releaseartists,'') "
                           "AND c.provider=:sig"),
            empty("rcode1") + QStringLiteral(" AND ") + empty("rcode2") + QStringLiteral(" AND ") +
                empty("upc")));
    return linked;
}

// With unique ISRCs, the regular expression takes the ISRC off a combined code: '123+FRABC1234567'
// gives 'FRABC1234567', five word characters and seven digits. A code that does not fit the
// pattern comes back whole, and the length test drops it unless it has 12 characters itself.
qint64 MatchTitlesAuto(db::Connection &connection, const MatchingImport &import)
{
    qint64 linked = 0;
    // In this order: a line linked by one step keeps its title in the next ones.
    // ISRC first.
    if (import.ISRCIsUnique) {
        // Any ISRC code, or the ISRC at the end of a UPC+ISRC code, whoever registered it.
        linked +=
            runStep(connection, import, "idtitre",
                    QStringLiteral(
                        "SELECT w.idvente, c.idtitre AS idkey, c.idcode FROM ventes w JOIN (SELECT idtitre, "
                        "idcode, CASE WHEN codetype='UPC+ISRC' THEN "
                        "REGEXP_REPLACE(code,'^.*\\+(\\w{5}\\d{7})$','\\1','') ELSE code END AS isrc "
                        "FROM codes WHERE idtitre IS NOT NULL AND codetype IN ('ISRC','UPC+ISRC')) c "
                        "ON c.isrc=w.isrc AND LENGTH(c.isrc)=12 WHERE %1 AND %2")
                        .arg(QLatin1String(kTitleLines), filled("isrc")));
    } else {
        // Here a plain ISRC code serves only lines without UPC. A line with both must find the
        // exact pair, '123+FRABC1234567' for UPC 123. A NULL upc makes the concatenation NULL, so
        // such a line can match in the first branch only.
        linked +=
            runStep(connection, import, "idtitre",
                    titleCandidates(QStringLiteral("c.codetype='ISRC' AND c.code=w.isrc"),
                                    filled("isrc") + QStringLiteral(" AND ") + empty("upc")) +
                        QStringLiteral(" UNION ALL ") +
                        titleCandidates(QStringLiteral("c.codetype='UPC+ISRC' AND c.code=w.upc||'+'||w.isrc"),
                                        filled("isrc")));
    }
    // The distributor's own title code.
    linked += runStep(connection, import, "idtitre",
                      titleCandidates(QStringLiteral("c.codetype=w.tcode1type AND c.code=w.tcode1 AND "
                                                     "c.provider=:sig"),
                                      filled("tcode1")));
    // Title and artists, for lines without ISRC or title code.
    linked += runStep(
        connection, import, "idtitre",
        titleCandidates(QStringLiteral("c.title=w.title AND COALESCE(c.artist,'')=COALESCE(w.artists,'') "
                                       "AND c.provider=:sig"),
                        empty("tcode1") + QStringLiteral(" AND ") + empty("isrc")));
    return linked;
}

int CountTerritoriesLeft(db::Connection &connection, int idImport)
{
    // COUNT(DISTINCT) skips NULL, so the COALESCE is what makes lines without country text count,
    // together with empty ones, as one territory.
    return countOf(connection,
                   QStringLiteral("SELECT COUNT(DISTINCT COALESCE(country_text,'')) FROM ventes "
                                  "WHERE idimport=:idimport AND idpays IS NULL"),
                   idImport);
}

int CountReleasesLeft(db::Connection &connection, int idImport)
{
    // The result is a number of distinct combinations, not of lines. SELECT DISTINCT treats NULLs
    // as equal, so lines that lack the same identifiers still fall together.
    return countOf(
        connection,
        QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT upc, rcode1, title, artists FROM ventes "
                       "WHERE idimport=:idimport AND tors='S' AND idsupport IS NULL) t"),
        idImport);
}

int CountTitlesLeft(db::Connection &connection, int idImport)
{
    return countOf(
        connection,
        QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT isrc, tcode1, title, artists FROM ventes "
                       "WHERE idimport=:idimport AND tors='T' AND idtitre IS NULL) t"),
        idImport);
}

CodeUse codeUseOutsideImport(db::Connection &connection, int idcode, int idImport)
{
    // IS DISTINCT FROM also counts lines whose idimport is NULL, which a plain <> would leave out.
    // Both figures are numbers of lines: five lines in one locked import give 5 and 5, not 1.
    const db::ResultSet r = connection.exec(
        QStringLiteral("SELECT COUNT(*) AS other, COUNT(i.lockeddate) AS locked FROM ventes v "
                       "LEFT JOIN imports i ON i.idimport=v.idimport "
                       "WHERE v.idcode=:idcode AND v.idimport IS DISTINCT FROM :idimport"),
        {{QStringLiteral("idcode"), idcode}, {QStringLiteral("idimport"), idImport}});
    return {r.value(0, QStringLiteral("other")).toInt64(), r.value(0, QStringLiteral("locked")).toInt64()};
}

void UndoCodeMatch(db::Connection &connection, int idcode)
{
    db::TransactionGuard guard(connection);
    // Both keys are cleared, so it does not matter whether the code belongs to a release or a
    // title. Lines linked to the same entry through another code keep their link, and the entry
    // itself stays in its table.
    connection.exec(
        QStringLiteral("UPDATE ventes SET idtitre=NULL, idsupport=NULL, idcode=NULL WHERE idcode=:idcode"),
        {{QStringLiteral("idcode"), idcode}});
    connection.exec(QStringLiteral("DELETE FROM codes WHERE idcode=:idcode"),
                    {{QStringLiteral("idcode"), idcode}});
    guard.commit();
}

} // namespace zelmo::salesimports
