#include "royaltystatements/closing/CloseBeneficiaryAccounts.h"

#include "royaltystatements/closing/SettlementInputs.h"
#include "royaltystatements/closing/SettlementTaxes.h"
#include "royaltystatements/run/ShownCalculation.h"

#include "appcore/db/Connection.h"
#include "appcore/db/DbError.h"
#include "appcore/db/TransactionGuard.h"

#include <stdexcept>

namespace zelmo::royaltystatements
{

namespace
{

// Thrown for a refusal of our own; its text follows "Clôture avortée : ".
struct ClosingRefused : std::runtime_error {
    explicit ClosingRefused(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// Thrown when payees sharing a contract are not closed together; the lines
// are logged as they are.
struct SharedContractRefused {
    QStringList lines;
};

QString amount(Money m)
{
    return QString::fromStdString(m.toString(2));
}

// The payee's contracts with the company, as a condition on `idcontrat`.
const QString kPayeeContracts = QStringLiteral(
    "idcontrat IN (SELECT l.idcontrat FROM liencontratbenef l JOIN contrats c ON c.idcontrat = l.idcontrat"
    " WHERE l.idbeneficiaire = :b AND c.idsociete = :s)");

// Two workstations closing the same payee, or two payees of one contract,
// take turns: the second waits here until the first commits, then replaces
// what it wrote instead of adding to it. The payee's lock for the closing
// date comes first, then the rows of the contracts whose balances, date,
// provisions and project quantities the closing writes, in key order (the
// order every closing and every contract delete takes them in).
void lockClosing(db::Connection &db, const db::Params &bs, const db::Params &bd)
{
    db.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('zelmo.cloture.' || :d), :b)"), bd);
    db.exec(QStringLiteral("SELECT idcontrat FROM contrats WHERE ") + kPayeeContracts +
                QStringLiteral(" OR idcontrat IN (SELECT idcontrat FROM tmpbenef"
                               " WHERE idbeneficiaire = :b AND idsoc = :s)"
                               " ORDER BY idcontrat FOR NO KEY UPDATE"),
            bs);
}

void requireRun(db::Connection &db, int idCalculation)
{
    if (!workTablesHoldRun(db, idCalculation))
        throw ClosingRefused(QString::fromUtf8(kResultsNoLongerShown));
}

void closeRow(db::Connection &db, int idCalculation, int idbenef, int idsoc, PaymentChoice choice,
              const QList<int> &closedPayees, const ClosingLog &log)
{
    requireRun(db, idCalculation);
    const QStringList leftOpen = SharedContractsLeftOpen(db, idbenef, idsoc, closedPayees);
    if (!leftOpen.isEmpty())
        throw SharedContractRefused{leftOpen};
    const QString closingDate = db.exec(QStringLiteral("SELECT datemax FROM tmpcalcul")).text(0, 0);
    const db::Params bs{{QStringLiteral("b"), idbenef}, {QStringLiteral("s"), idsoc}};
    auto withDate = [&](db::Params p) {
        p.push_back({QStringLiteral("d"), closingDate});
        return p;
    };
    lockClosing(db, bs, {{QStringLiteral("b"), idbenef}, {QStringLiteral("d"), closingDate}});
    // A contract deleted since the run would get balances no one can see.
    const QString deleted =
        db.selectValue(QStringLiteral("SELECT string_agg(DISTINCT t.idcontrat::text, ', ') FROM tmpbenef t"
                                      " WHERE t.idbeneficiaire = :b AND t.idsoc = :s AND NOT EXISTS ("
                                      "  SELECT 1 FROM contrats k WHERE k.idcontrat = t.idcontrat)"),
                       bs)
            .toString();
    if (!deleted.isEmpty())
        throw ClosingRefused(QStringLiteral("contrat(s) supprimé(s) depuis le calcul : ") + deleted);

    // Whom the log is about, and what the payee's settlement depends on.
    const db::ResultSet names =
        db.exec(QStringLiteral("SELECT (SELECT nom FROM beneficiaires WHERE idbeneficiaire = :b),"
                               " (SELECT nom FROM societes WHERE idsociete = :s)"),
                bs);
    log(QStringLiteral("Clôture du bénéficiaire %1 (%2) pour la société %3 (%4)")
            .arg(names.text(0, 0))
            .arg(idbenef)
            .arg(names.text(0, 1))
            .arg(idsoc));
    const SettlementInputs inputs = SettlementInputs::load(db, idbenef, idsoc);
    log(QStringLiteral("  Bénef %1 (%2)").arg(inputs.payeeName).arg(idbenef));

    // The total to pay: positive sums of the contract groups.
    const Money totalToPay =
        db.selectValue(QStringLiteral("SELECT coalesce(sum(g.s), 0)::numeric FROM ("
                                      " SELECT sum(coalesce(solde, 0)) AS s FROM tmpbenef"
                                      " WHERE idbeneficiaire = :b AND idsoc = :s GROUP BY lettrage) g"
                                      " WHERE g.s > 0"),
                       bs)
            .toMoney();
    const SettlementTaxes taxes = SettlementTaxes::compute(totalToPay, inputs.payee, inputs.rates);

    // Closing the same day again replaces the balances written the first time.
    db.exec(QStringLiteral("DELETE FROM benefcontrats WHERE idbeneficiaire = :b AND datecloture = :d AND ") +
                kPayeeContracts,
            withDate(bs));

    // Each contract's balance carried to the next period (or paid), and the
    // contract's last closing moved to this one.
    const db::ResultSet rows = db.exec(
        QStringLiteral(
            "SELECT idcontrat, coalesce(solde, 0)::numeric, coalesce(nsolde, 0)::numeric FROM tmpbenef"
            " WHERE idbeneficiaire = :b AND idsoc = :s ORDER BY lettrage, numctr, idtmpbenef"),
        bs);
    for (int r = 0; r < rows.rowCount(); ++r) {
        const int idcontrat = rows.value(r, 0).toInt();
        const Money solde = rows.value(r, 1).toMoney().roundedToCents();
        const Money nsolde = rows.value(r, 2).toMoney().roundedToCents();
        log(QStringLiteral("    contrat: %1, TotAPayer=%2, Solde=%3, Seuil=%4, NSolde=%5")
                .arg(idcontrat)
                .arg(amount(totalToPay), amount(solde), amount(inputs.threshold), amount(nsolde)));
        const CarriedBalance carried = carriedBalance(nsolde, choice, inputs.threshold, taxes.totalPourSeuil);
        db.exec(QStringLiteral("INSERT INTO benefcontrats (idbeneficiaire, idcontrat, solde, datecloture)"
                               " VALUES (:b, :c, :solde, :d)"),
                {{QStringLiteral("b"), idbenef},
                 {QStringLiteral("c"), idcontrat},
                 {QStringLiteral("solde"), carried.solde.toDouble()},
                 {QStringLiteral("d"), closingDate}});
        log(QString::fromUtf8(carried.logLine));
        // With the date, the moment its figures were computed: a line entered
        // after it, dated in the closed period, is in none of them.
        db.exec(QStringLiteral("UPDATE contrats SET datedernierecloture = :d,"
                               " momentdernierecloture = (SELECT computed FROM tmpcalcul)"
                               " WHERE idcontrat = :c"),
                {{QStringLiteral("c"), idcontrat}, {QStringLiteral("d"), closingDate}});
    }

    // Provisions made at this closing, and the one it releases.
    db.exec(QStringLiteral("DELETE FROM provisions WHERE datecloture = :d AND ") + kPayeeContracts,
            withDate(bs));
    const db::ResultSet provisions =
        db.exec(QStringLiteral("SELECT idcontrat, nom, coalesce(retours, 0)::numeric FROM tmpctr WHERE ") +
                    kPayeeContracts + QStringLiteral(" ORDER BY idcontrat"),
                bs);
    for (int r = 0; r < provisions.rowCount(); ++r) {
        const Money retours = provisions.value(r, 2).toMoney();
        log(QStringLiteral("  Nouvelle provision pour \"%1\" (%2) : %3")
                .arg(provisions.text(r, 1))
                .arg(provisions.value(r, 0).toInt())
                .arg(amount(retours)));
    }
    db.exec(QStringLiteral("INSERT INTO provisions (idcontrat, datecloture, montant)"
                           " SELECT idcontrat, :d, retours FROM tmpctr WHERE ") +
                kPayeeContracts + QStringLiteral(" ORDER BY idcontrat"),
            withDate(bs));
    db.exec(QStringLiteral("UPDATE provisions SET dateliberation = :d WHERE idprov IN ("
                           " SELECT idprovision FROM tmpctr WHERE idprovision IS NOT NULL AND ") +
                kPayeeContracts + QStringLiteral(")"),
            withDate(bs));

    // Project quantities: the quantity carried from the latest closing
    // before the run's period, plus the run's counted quantities, once per
    // (project, contract) whatever the castings or equivalences repeat.
    db.exec(QStringLiteral("DELETE FROM ventesprojets WHERE datecloture = :d AND ") + kPayeeContracts,
            withDate(bs));
    log(QStringLiteral("  VentesProjets pour bénef %1, soc %2").arg(idbenef).arg(idsoc));
    db.exec(
        QStringLiteral("WITH c AS ("
                       "  SELECT t.idcontrat, t.datedebutdecompte FROM tmpctr t JOIN contrats k ON "
                       "k.idcontrat = t.idcontrat"
                       "  WHERE coalesce(k.isactive, false) AND t.") +
            kPayeeContracts +
            QStringLiteral(
                "),"
                " carried AS ("
                "  SELECT DISTINCT ON (vp.idprojet, vp.idcontrat) vp.idprojet, vp.idcontrat,"
                "         coalesce(vp.qte, 0)::numeric AS qte"
                "  FROM ventesprojets vp JOIN c ON c.idcontrat = vp.idcontrat"
                "  WHERE vp.idprojet IS NOT NULL AND vp.datecloture < c.datedebutdecompte"
                "  ORDER BY vp.idprojet, vp.idcontrat, vp.datecloture DESC, vp.idvp DESC),"
                " sold AS ("
                "  SELECT v.idprojet, v.idcontrat, sum(coalesce(v.qteeqtoadd, 0))::numeric AS qte"
                "  FROM tmpven v JOIN c ON c.idcontrat = v.idcontrat"
                "  WHERE v.idprojet IS NOT NULL GROUP BY v.idprojet, v.idcontrat)"
                " INSERT INTO ventesprojets (idprojet, idcontrat, datecloture, qte)"
                " SELECT coalesce(s.idprojet, k.idprojet), coalesce(s.idcontrat, k.idcontrat), :d,"
                "        round(coalesce(k.qte, 0) + coalesce(s.qte, 0))::integer"
                " FROM sold s FULL JOIN carried k ON k.idprojet = s.idprojet AND k.idcontrat = s.idcontrat"
                " ORDER BY 2, 1"),
        withDate(bs));

    // A run that replaced the work tables while this closing read them would
    // have mixed its figures into what is written.
    requireRun(db, idCalculation);
}

} // namespace

QStringList SharedContractsLeftOpen(db::Connection &c, int idbenef, int idsoc, const QList<int> &closedPayees)
{
    QStringList closed{QString::number(idbenef)};
    for (int p : closedPayees)
        closed << QString::number(p);
    // The contracts whose date the closing moves are those of the payee's
    // rows of the run with the company (the balances closeRow carries).
    const db::ResultSet rs = c.exec(
        QStringLiteral(
            "SELECT coalesce(k.numero, k.idcontrat::text),"
            "       string_agg(coalesce(be.nom, '<null-' || l.idbeneficiaire || '>'), ', '"
            "                  ORDER BY l.idliencontratbenef)"
            " FROM (SELECT DISTINCT idcontrat FROM tmpbenef WHERE idbeneficiaire = :b AND idsoc = :s) t"
            " JOIN contrats k ON k.idcontrat = t.idcontrat"
            " JOIN liencontratbenef l ON l.idcontrat = t.idcontrat"
            " LEFT JOIN beneficiaires be ON be.idbeneficiaire = l.idbeneficiaire"
            " WHERE coalesce(l.proratan, 0) > 0"
            "   AND l.idbeneficiaire <> ALL (string_to_array(:closed, ',')::integer[])"
            " GROUP BY k.idcontrat, k.numero ORDER BY k.numero, k.idcontrat"),
        {{QStringLiteral("b"), idbenef},
         {QStringLiteral("s"), idsoc},
         {QStringLiteral("closed"), closed.join(QLatin1Char(','))}});
    QStringList lines;
    for (int r = 0; r < rs.rowCount(); ++r)
        lines << QStringLiteral(
                     "Clôture refusée : le contrat %1 est aussi celui de %2, qui n'est pas clôturé "
                     "avec lui.")
                     .arg(rs.text(r, 0), rs.text(r, 1));
    return lines;
}

bool CloseBeneficiaryAccounts(db::Connection &main, int idCalculation, int idbenef, int idsoc,
                              PaymentChoice choice, const QList<int> &closedPayees, const ClosingLog &log)
{
    const QString aborted = QStringLiteral("Clôture avortée : ");
    // Inside another transaction the closing would commit or lose someone
    // else's work with its own.
    if (main.inTransaction()) {
        log(aborted + QStringLiteral("une transaction est déjà ouverte sur la connexion"));
        return false;
    }
    try {
        db::TransactionGuard transaction(main);
        closeRow(main, idCalculation, idbenef, idsoc, choice, closedPayees, log);
        transaction.commit();
        return true;
    } catch (const SharedContractRefused &refused) {
        for (const QString &line : refused.lines)
            log(line);
    } catch (const db::DbError &e) {
        log(aborted + e.message());
    } catch (const std::exception &e) {
        log(aborted + QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace zelmo::royaltystatements
