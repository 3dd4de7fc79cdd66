/*
 * Holds the SQL of the SPPF declaration: the temporary tables for the workbook rows, the two
 * queries that match a year's sales to those rows, and the listings of the tables. Both matching
 * queries first total the sales per release or title, then pair these with workbook rows by code,
 * and finally join the totals, the catalogue data and the line number. They take the same three
 * date parameters, bound by bindSppfPeriod, and have to run on the connection that created and
 * loaded the temporary tables.
 */
#include "salesimports/sppf/SppfQueries.h"

#include "appcore/core/DateTimeValue.h"
#include "appcore/data/Dataset.h"

#include <QDate>
#include <QTime>

namespace zelmo::salesimports
{

namespace
{

// The territories whose sales are declared ("DO*" is a code of its own).
const char *const FrenchTerritories =
    "(SELECT p.idpays FROM pays p WHERE p.code3l IN "
    "('FRA','FXX','GLP','GUF','MTQ','REU','MYT','SPM','NCL','PYF','DO*','AND','MCO'))";

// Distributor types never declared: ringtones, refunds, samples, neighbouring
// rights, synchronisations, streaming, rentals, merchandise, manufacturing,
// marketing, broadcasting rights, adjustments, authorisation rights and
// fees. Type 45 is declared.
const char *const ExcludedTypes =
    "(9,10,11,12,13,14,15,22,29,30,33,34,35,36,38,40,41,42,43,44,46,47,48,49,50)";

// Puts the shared lists in place of {FRENCH} and {EXCLUDED}, so both queries apply the same ones.
// The SQL is decoded as Latin-1 and has to stay plain ASCII.
QString withConstants(const char *sql)
{
    return QString::fromLatin1(sql)
        .replace(QLatin1String("{FRENCH}"), QLatin1String(FrenchTerritories))
        .replace(QLatin1String("{EXCLUDED}"), QLatin1String(ExcludedTypes));
}

} // namespace

// The queries use BETWEEN, which includes both ends, so the year ends at 23:59:59.999 on 31
// December. The middle is the first instant of the second half: for 2024, a sale dated 30 June
// falls in the first half and one dated 1 July 2024 at 00:00 in the second.
SppfPeriod sppfPeriod(int year)
{
    SppfPeriod p;
    p.datemin = Variant::fromDateTime(datetime::fromDateAndTime(QDate(year, 1, 1), QTime(0, 0)));
    p.datemax = Variant::fromDateTime(datetime::fromDateAndTime(QDate(year, 12, 31), QTime(23, 59, 59, 999)));
    p.datemid = Variant::fromDateTime(datetime::fromDateAndTime(QDate(year, 7, 1), QTime(0, 0)));
    return p;
}

// Needed before either matching query is opened, and again when the year changes.
void bindSppfPeriod(Dataset &query, int year)
{
    const SppfPeriod p = sppfPeriod(year);
    query.setParam(QStringLiteral("datemin"), p.datemin);
    query.setParam(QStringLiteral("datemax"), p.datemax);
    query.setParam(QStringLiteral("datemid"), p.datemid);
}

// Each DROP comes just before its CREATE, so the list can be run again in the same session.
// PostgreSQL refuses a text longer than its varchar unless the excess is only spaces, so these
// lengths bind whatever fills the tables. The id gives the queries a key for each workbook row,
// even when two rows hold the same codes.
QStringList sppfWorkTablesSql()
{
    return {QStringLiteral("DROP TABLE IF EXISTS tmpSupportsSppf"),
            QStringLiteral(
                "CREATE TEMP TABLE tmpSupportsSppf (id serial PRIMARY KEY, codeean varchar(13), codesppf "
                "varchar(50), codesppfgood varchar(20), nom varchar(60), ref varchar(40), ligne int)"),
            QStringLiteral("DROP TABLE IF EXISTS tmpTitresSppf"),
            QStringLiteral(
                "CREATE TEMP TABLE tmpTitresSppf (id serial PRIMARY KEY, codeisrc varchar(12), codesppf "
                "varchar(50), nom varchar(60), artist varchar(60), ligne int)")};
}

// Lists every release with counted sales, one row per workbook line it matches. UNION keeps a line
// found by several codes from appearing twice; a release matching two lines still gives two rows
// with the same totals, so readers must not add them up. Without a match, `ligne` is null and a
// declared release becomes an error row. The floor compares the unit amount: 1.50 for 10 units is
// 0.15 and dropped, 2.00 is 0.20 and kept. A zero quantity divides by 1. Codes that are empty or
// all zeros match nothing, and a 12-digit code is shown with a leading zero.
QString sppfReleasesSql()
{
    // A box set's sales count in full for every release it contains, never
    // for the box set itself; the 0.20 floor applies to digital lines only.
    // The workbook rows are matched through three equality joins rather than
    // one join on an OR, so each can use its own index or hash. An empty SPPF
    // code matches nothing: every workbook row without one would match a
    // release whose identifier was stored empty.
    return withConstants(R"(
WITH sold AS (
  SELECT CASE WHEN s.iscoffret THEN c.idsupport ELSE s.idsupport END AS idsupport,
         v.datevente, v.qte,
         (COALESCE(v.idtypedistributeur, d.idtypedistributeur) = 4
          OR COALESCE(td.isdigital, COALESCE(d.isdigital, FALSE))) AS isdigital
  FROM ventes v
  JOIN supports s ON s.idsupport = v.idsupport
  LEFT JOIN distributeurs d ON d.iddistributeur = v.iddistributeur
  LEFT JOIN typesdistributeurs td ON td.idtypedistributeur = COALESCE(v.idtypedistributeur, d.idtypedistributeur)
  LEFT JOIN coffrets c ON s.iscoffret AND c.idcoffret = s.idsupport
  WHERE v.datevente BETWEEN :datemin AND :datemax
    AND v.idpays IN {FRENCH}
    AND NOT COALESCE(v.isstream, FALSE)
    AND COALESCE(v.idtypedistributeur, d.idtypedistributeur) NOT IN {EXCLUDED}
    AND ((COALESCE(v.idtypedistributeur, d.idtypedistributeur) <> 4 AND NOT COALESCE(d.isdigital, FALSE))
         OR v.montant / COALESCE(NULLIF(v.qte, 0), 1) >= 0.2)
    AND (NOT COALESCE(s.iscoffret, FALSE) OR c.idsupport IS NOT NULL)
),
counted AS (
  SELECT idsupport,
         COALESCE(SUM(qte) FILTER (WHERE isdigital), 0)::bigint AS totqtedigital,
         COALESCE(SUM(qte) FILTER (WHERE NOT isdigital), 0)::bigint AS totqtephysical,
         COALESCE(SUM(qte) FILTER (WHERE isdigital AND datevente < :datemid), 0)::bigint AS qtedigsem1,
         COALESCE(SUM(qte) FILTER (WHERE isdigital AND datevente >= :datemid), 0)::bigint AS qtedigsem2,
         COALESCE(SUM(qte) FILTER (WHERE NOT isdigital AND datevente < :datemid), 0)::bigint AS qtephyssem1,
         COALESCE(SUM(qte) FILTER (WHERE NOT isdigital AND datevente >= :datemid), 0)::bigint AS qtephyssem2
  FROM sold GROUP BY idsupport
),
matched AS (
  SELECT s.idsupport, w.id FROM counted k JOIN supports s ON s.idsupport = k.idsupport
    JOIN tmpSupportsSppf w ON w.codesppf = s.uniquesppfid
  WHERE w.codesppf <> ''
  UNION
  SELECT s.idsupport, w.id FROM counted k JOIN supports s ON s.idsupport = k.idsupport
    JOIN tmpSupportsSppf w ON w.codesppf = s.uniquesppfidgood
  WHERE w.codesppf <> ''
  UNION
  SELECT s.idsupport, w.id FROM counted k JOIN supports s ON s.idsupport = k.idsupport
    JOIN tmpSupportsSppf w ON w.codeean = s.codeean
  WHERE w.codeean !~ '^(|0+)$' AND s.codeean !~ '^(|0+)$'
)
SELECT s.idsupport,
       right('0000000000000' || COALESCE(s.codeean, ''), 13) AS codeean,
       s.nom AS nomsupp,
       s.declarsppf,
       CASE WHEN s.declarsppf IS NULL THEN NULL ELSE s.declarsppf AND w.id IS NULL END AS iserror,
       k.totqtedigital, k.totqtephysical, k.qtedigsem1, k.qtedigsem2, k.qtephyssem1, k.qtephyssem2,
       NULLIF(TRIM(s.uniquesppfid), '') AS uniquesppfid,
       NULLIF(TRIM(s.uniquesppfidgood), '') AS uniquesppfidgood,
       s.interprete, s.ref, p.nom AS nomprojet, w.ligne,
       (SELECT count(*) FROM titresupport ts WHERE ts.idsupport = s.idsupport)::int AS nbtitres
FROM counted k
JOIN supports s ON s.idsupport = k.idsupport
LEFT JOIN projets p ON p.idprojet = s.idprojet
LEFT JOIN matched m ON m.idsupport = s.idsupport
LEFT JOIN tmpSupportsSppf w ON w.id = m.id
ORDER BY w.ligne, s.idsupport)");
}

// Lists every title with counted sales, one row per workbook line matched by SPPF code, by its own
// ISRC or by an ISRC in `codes`. The catalogue's ISRCs are put in upper case for the comparison,
// the workbook's are compared as loaded. The 0.20 floor applies here to all sales, physical ones
// included, and synchronisations are left out. A title with no digital sale stays listed with null
// quantities, as these sums have no COALESCE. Rows of one title come in line order with a missing
// line last, which countTitles relies on to take the lowest line.
QString sppfTitlesSql()
{
    return withConstants(R"(
WITH counted AS (
  SELECT v.idtitre,
         SUM(v.qte) FILTER (WHERE v.idtypedistributeur = 4 OR COALESCE(d.isdigital, FALSE))::bigint AS totqtedigital,
         SUM(v.qte) FILTER (WHERE (v.idtypedistributeur = 4 OR COALESCE(d.isdigital, FALSE))
                            AND v.datevente < :datemid)::bigint AS qtedigsem1,
         SUM(v.qte) FILTER (WHERE (v.idtypedistributeur = 4 OR COALESCE(d.isdigital, FALSE))
                            AND v.datevente >= :datemid)::bigint AS qtedigsem2
  FROM ventes v
  LEFT JOIN distributeurs d ON d.iddistributeur = v.iddistributeur
  WHERE v.idtitre IS NOT NULL
    AND v.datevente BETWEEN :datemin AND :datemax
    AND NOT COALESCE(v.isstream, FALSE)
    AND NOT COALESCE(v.issynchro, FALSE)
    AND v.montant / COALESCE(NULLIF(v.qte, 0), 1) >= 0.20
    AND v.idpays IN {FRENCH}
    AND COALESCE(v.idtypedistributeur, d.idtypedistributeur) NOT IN {EXCLUDED}
  GROUP BY v.idtitre
),
pairs AS (
  SELECT t.idtitre, w.id FROM counted k JOIN titres t ON t.idtitre = k.idtitre
    JOIN tmpTitresSppf w ON w.codesppf = t.uniquesppfid
  WHERE w.codesppf <> ''
  UNION
  SELECT t.idtitre, w.id FROM counted k JOIN titres t ON t.idtitre = k.idtitre
    JOIN tmpTitresSppf w ON w.codeisrc = upper(t.isrc)
  WHERE w.codeisrc <> '' AND t.isrc <> ''
  UNION
  SELECT c.idtitre, w.id FROM counted k JOIN codes c ON c.idtitre = k.idtitre
    JOIN tmpTitresSppf w ON w.codeisrc = upper(c.code)
  WHERE c.codetype = 'ISRC' AND c.code <> '' AND w.codeisrc <> ''
)
SELECT t.idtitre, t.isrc, t.nom,
       CASE WHEN t.declarsppf IS NULL THEN NULL ELSE t.declarsppf AND w.id IS NULL END AS iserror,
       t.uniquesppfid,
       k.totqtedigital, k.qtedigsem1, k.qtedigsem2,
       t.version, t.interprete, t.declarsppf, w.ligne
FROM counted k
JOIN titres t ON t.idtitre = k.idtitre
LEFT JOIN pairs m ON m.idtitre = t.idtitre
LEFT JOIN tmpTitresSppf w ON w.id = m.id
ORDER BY t.nom, w.ligne, t.idtitre)");
}

// Lists the loaded releases in workbook order, whether or not a sale matches them.
QString sppfSupportsRowsSql()
{
    return QStringLiteral(
        "SELECT id, codeean, codesppf, codesppfgood, nom, ligne, ref FROM tmpSupportsSppf ORDER BY ligne");
}

// A code that is empty or only spaces comes out as null, so it reads as missing. Titles with the
// same name follow each other in workbook order.
QString sppfTitresRowsSql()
{
    return QStringLiteral("SELECT id, codeisrc, NULLIF(TRIM(codesppf),'') AS codesppf, nom, artist, ligne "
                          "FROM tmpTitresSppf ORDER BY nom, ligne");
}

} // namespace zelmo::salesimports
