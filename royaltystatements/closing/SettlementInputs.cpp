/*
 * Gathers from the database what a settlement of one payee with one company is computed from. The
 * payee is read first because its isetranger flag picks the company threshold; the withholding
 * rate then comes from the statement rows in tmpbenef and the other rates from config. Missing
 * rows and NULLs become zero, false or a placeholder name, so a result comes back even for an
 * unknown payee or company.
 */
#include "royaltystatements/closing/SettlementInputs.h"

#include "appcore/db/Connection.h"

namespace zelmo::royaltystatements
{

namespace
{

Money moneyAt(const db::ResultSet &rs, int column)
{
    // Reads the first row; no row at all gives zero just as NULL does, so callers need no check of
    // their own.
    return rs.rowCount() == 0 || rs.isNull(0, column) ? Money() : rs.value(0, column).toMoney();
}

bool flagAt(const db::ResultSet &rs, int column)
{
    // PostgreSQL writes a true boolean as "t" in text form. Without a row the flag is false.
    return rs.rowCount() > 0 && rs.text(0, column) == QStringLiteral("t");
}

} // namespace

SettlementInputs SettlementInputs::load(db::Connection &db, int idbenef, int idsoc)
{
    SettlementInputs in;
    const db::ResultSet benef =
        db.exec(QStringLiteral("SELECT nom, coalesce(isetranger, false), coalesce(calctva, false),"
                               " coalesce(issociete, false), coalesce(calcchargessociales, false)"
                               " FROM beneficiaires WHERE idbeneficiaire = :b"),
                {{QStringLiteral("b"), idbenef}});
    // An unknown payee and one with a NULL name get the same placeholder: idbenef 42 gives
    // "<null-42>".
    in.payeeName = benef.rowCount() == 0 || benef.isNull(0, 0) ? QStringLiteral("<null-%1>").arg(idbenef)
                                                               : benef.text(0, 0);
    in.payee.isetranger = flagAt(benef, 1);
    in.payee.calctva = flagAt(benef, 2);
    in.payee.issociete = flagAt(benef, 3);
    in.payee.calcchargessociales = flagAt(benef, 4);

    const db::ResultSet soc =
        db.exec(QStringLiteral("SELECT coalesce(seuildereglementlocal, 0)::numeric, "
                               "coalesce(seuildereglementetranger, 0)::numeric,"
                               " coalesce(seuilsurbrut, false) FROM societes WHERE idsociete = :s"),
                {{QStringLiteral("s"), idsoc}});
    // The column index follows the SELECT order, 0 for the local threshold and 1 for the foreign
    // one, and needs isetranger to be set already.
    in.threshold = moneyAt(soc, in.payee.isetranger ? 1 : 0);
    in.payee.seuilsurbrut = flagAt(soc, 2);

    // The payee can have several statement rows with this company; the ordering makes the choice
    // of the one whose rate is used repeatable. No calculation id is involved, so the rate is that
    // of the run tmpbenef currently holds.
    const db::ResultSet rate = db.exec(
        QStringLiteral(
            "SELECT coalesce(retenuesource, 0)::numeric FROM tmpbenef"
            " WHERE idbeneficiaire = :b AND idsoc = :s ORDER BY lettrage DESC, numctr DESC, idtmpbenef DESC"
            " LIMIT 1"),
        {{QStringLiteral("b"), idbenef}, {QStringLiteral("s"), idsoc}});
    in.payee.withholdingRate = moneyAt(rate, 0);

    const db::ResultSet cfg = db.exec(QStringLiteral(
        "SELECT coalesce(deccsgni, 0)::numeric, coalesce(decasscsgni, 0)::numeric, coalesce(deccsgi, "
        "0)::numeric,"
        " coalesce(decasscsgi, 0)::numeric, coalesce(decrds, 0)::numeric, coalesce(decassrds, 0)::numeric,"
        " coalesce(decprelsoc, 0)::numeric, coalesce(decassprelsoc, 0)::numeric,"
        " coalesce(deccapssolidarite, 0)::numeric, coalesce(decasscapssolidarite, 0)::numeric,"
        " coalesce(deccapsrsa, 0)::numeric, coalesce(decasscapsrsa, 0)::numeric,"
        " coalesce(decpreluniquesolidarite, 0)::numeric, coalesce(tauxtva, 0)::numeric"
        " FROM config ORDER BY idconfig LIMIT 1"));
    // The pointers stand in the order of the SELECT columns above, from column 0 for deccsgni to
    // column 13 for tauxtva. A rate added to one list must take the same place in the other, and
    // the loop bound must follow.
    SettlementRates &r = in.rates;
    Money *fields[] = {&r.deccsgni,
                       &r.decasscsgni,
                       &r.deccsgi,
                       &r.decasscsgi,
                       &r.decrds,
                       &r.decassrds,
                       &r.decprelsoc,
                       &r.decassprelsoc,
                       &r.deccapssolidarite,
                       &r.decasscapssolidarite,
                       &r.deccapsrsa,
                       &r.decasscapsrsa,
                       &r.decpreluniquesolidarite,
                       &r.tauxtva};
    for (int i = 0; i < 14; ++i)
        *fields[i] = moneyAt(cfg, i);
    return in;
}

} // namespace zelmo::royaltystatements
