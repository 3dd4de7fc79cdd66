/*
 * Reads the payees to choose from, then the results of a run from its work tables. Each function
 * runs one fixed query and returns the raw result, except selectCalculationRun(), which turns the
 * single row of `tmpcalcul` into a struct. No run id is passed to the queries: they return
 * whatever the tables hold for this connection.
 */
#include "royaltystatements/wizard/StatementWizardQueries.h"

#include "appcore/core/DateTimeValue.h"
#include "appcore/db/Connection.h"

namespace zelmo::royaltystatements
{

db::ResultSet selectPayeeChoices(db::Connection &c)
{
    // Grouping folds a payee's active contracts into one row. min() and max() skip NULL, so a
    // contract with no closing date shows in neither bound.
    return c.exec(
        QStringLiteral("SELECT b.idbeneficiaire, b.nom, a.nom AS nomartiste, a.prenom AS prenomartiste,"
                       " coalesce(b.enanglais, false) AS enanglais, b.periodicity,"
                       " min(c.datedernierecloture) AS cloturemin, max(c.datedernierecloture) AS cloturemax"
                       " FROM beneficiaires b"
                       " JOIN liencontratbenef l ON l.idbeneficiaire = b.idbeneficiaire"
                       " JOIN contrats c ON c.idcontrat = l.idcontrat AND c.isactive"
                       " LEFT JOIN artists a ON a.idad = b.idad"
                       " GROUP BY b.idbeneficiaire, b.nom, a.nom, a.prenom, b.enanglais, b.periodicity"
                       " ORDER BY upper(b.nom), b.idbeneficiaire"));
}

CalculationRun selectCalculationRun(db::Connection &c)
{
    const db::ResultSet rs = c.exec(QStringLiteral(
        "SELECT idcalculation, datemin, datemax, coalesce(forcedatedebut, false) FROM tmpcalcul"));
    CalculationRun run;
    // Several rows are treated like none: the defaults go back with `found` still false.
    if (rs.rowCount() != 1)
        return run;
    // Columns are read by position here and below, so the order of the SELECT list must not change
    // alone.
    auto date = [&](int col) {
        const Variant v = rs.value(0, col);
        return v.isEmptyOrNull() ? QDate() : datetime::toDate(v.toDateTime());
    };
    run.found = true;
    run.idCalculation = rs.value(0, 0).toInt();
    run.start = date(1);
    run.end = date(2);
    run.anyPeriod = rs.value(0, 3).toBool();
    return run;
}

db::ResultSet selectSummaryRows(db::Connection &c)
{
    // `tmpbenef` is summed per payee and company before the join, so a payee with two companies
    // gives two rows that repeat the `tmplistebenefs` figures. For `brutbenef`, a line with brut
    // 100, partn 1 and partd 4 adds 25. NULLIF makes a zero `partd` give NULL, which sum() skips,
    // where a division by zero would fail the whole query.
    return c.exec(QStringLiteral(
        "SELECT DISTINCT l.idbeneficiaire, b.nom, l.brutp, l.brutn, l.reserves, l.isdone, l.soldectr,"
        " s.idsociete, s.nom AS nomsociete, t.brut, b.adr1, b.adr2, b.adr3, b.adr4, b.adr5, b.isetranger,"
        " coalesce(b.enanglais, false) AS enanglais, b.email, b.numerocomptable, b.numtvaintracomm, "
        "b.numsecu,"
        " b.issociete, b.objetdecompte, b.calcchargessociales, b.prelevementsource, b.calctva,"
        " t.brutbenef, t.solde, a.nom AS nomartiste, s.seuilsurbrut"
        " FROM tmplistebenefs l"
        " JOIN beneficiaires b ON b.idbeneficiaire = l.idbeneficiaire"
        " JOIN (SELECT idbeneficiaire, idsoc, sum(brut) AS brut,"
        "       arrondis(sum(brut * partn / NULLIF(partd, 0))) AS brutbenef, sum(solde) AS solde"
        "       FROM tmpbenef GROUP BY idbeneficiaire, idsoc) t ON t.idbeneficiaire = l.idbeneficiaire"
        " JOIN societes s ON s.idsociete = t.idsoc"
        " LEFT JOIN artists a ON a.idad = b.idad"
        " ORDER BY nomsociete, b.nom, l.idbeneficiaire"));
}

db::ResultSet selectCalculationErrors(db::Connection &c)
{
    return c.exec(QStringLiteral("SELECT * FROM tmperrors;"));
}

db::ResultSet selectDebugLines(db::Connection &c)
{
    return c.exec(QStringLiteral("SELECT * FROM debug ORDER BY ser;"));
}

} // namespace zelmo::royaltystatements
