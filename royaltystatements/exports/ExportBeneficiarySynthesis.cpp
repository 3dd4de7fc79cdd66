/*
 * Builds the synthesis workbook of a run: one row per contract and linked payee, with a subtotal
 * row closing each payee's group. A single query brings in the contract amounts, the payee's
 * share, the earlier balance and the new balance, sorted so that a payee's rows are contiguous.
 * The loop computes the payee's amounts in code and also writes them as formulas, so the cached
 * values and the formulas have to follow the same arithmetic. Group totals build up beside the
 * rows and are handed to AddSynthesisSubtotalRow when the payee changes and once more after the
 * last row.
 */
#include "royaltystatements/exports/ExportBeneficiarySynthesis.h"

#include "appcore/core/PathRoutines.h"
#include "appcore/core/UserInteraction.h"
#include "appcore/db/Query.h"
#include "appcore/export/WorkbookBuffer.h"
#include "royaltystatements/run/ShownCalculation.h"

#include <cmath>

namespace zelmo::royaltystatements
{

namespace
{

// Every contract of the run and every payee linked to it. The run's own end
// date bounds the movements; previous balances closed on the same day are
// summed into one.
const char *const kSynthesisSql = R"(
WITH run AS (SELECT datemax FROM tmpcalcul LIMIT 1),
ctr AS (SELECT DISTINCT ON (idcontrat, idsociete) * FROM tmpctr ORDER BY idcontrat, idsociete, idtmpctr),
previous AS (
    SELECT bc.idcontrat, bc.idbeneficiaire, sum(bc.solde) AS solde
      FROM benefcontrats bc
      JOIN (SELECT DISTINCT idcontrat, datedebutdecompte FROM ctr) c ON c.idcontrat = bc.idcontrat
     WHERE coalesce(bc.datecloture, DATE '1999-12-31') < c.datedebutdecompte
       AND coalesce(bc.datecloture, DATE '1999-12-31') =
           (SELECT max(coalesce(x.datecloture, DATE '1999-12-31')) FROM benefcontrats x
             WHERE x.idcontrat = bc.idcontrat AND x.idbeneficiaire = bc.idbeneficiaire
               AND coalesce(x.datecloture, DATE '1999-12-31') < c.datedebutdecompte)
     GROUP BY bc.idcontrat, bc.idbeneficiaire),
movements AS (
    SELECT m.idbeneficiaire, m.idcontrat,
           sum(CASE WHEN coalesce(m.tva, false) AND NOT coalesce(m.isnet, false) THEN m.montant ELSE 0 END) AS mvtstva,
           sum(CASE WHEN NOT coalesce(m.tva, false) AND NOT coalesce(m.isnet, false) THEN m.montant ELSE 0 END) AS mvtsht,
           sum(CASE WHEN coalesce(m.isnet, false) THEN m.montant ELSE 0 END) AS mvtsnet
      FROM mvtsfin m
      JOIN (SELECT DISTINCT idcontrat, datedebutdecompte FROM ctr) c ON c.idcontrat = m.idcontrat
     WHERE m.dateope BETWEEN c.datedebutdecompte AND (SELECT datemax FROM run)
     GROUP BY m.idbeneficiaire, m.idcontrat),
shares AS (
    SELECT idbeneficiaire, idcontrat, idsoc, sum(nsolde) AS nsolde, sum(mvts) AS mvts
      FROM tmpbenef GROUP BY idbeneficiaire, idcontrat, idsoc)
SELECT so.nom AS nomsoc, a.nom AS artistname, k.numero AS numcontrat, be.nom AS nombenef,
       arrondis(c.brut) AS droitscontrat, arrondis(c.retours) AS pprcontrat,
       arrondis(c.ppr) AS reintegrationcontrat,
       100 * l.proratan / nullif(l.proratad, 0) AS partbenef,
       l.idbeneficiaire AS idbenef, c.idcontrat, c.idsociete,
       coalesce(m.mvtstva, 0) AS mvtstva, coalesce(m.mvtsht, 0) AS mvtsht, coalesce(m.mvtsnet, 0) AS mvtsnet,
       coalesce(p.solde, 0) AS soldeanterieur, sh.nsolde, sh.mvts
  FROM ctr c
  JOIN contrats k ON k.idcontrat = c.idcontrat
  JOIN societes so ON so.idsociete = c.idsociete
  JOIN liencontratbenef l ON l.idcontrat = c.idcontrat
  JOIN beneficiaires be ON be.idbeneficiaire = l.idbeneficiaire
  LEFT JOIN artists a ON a.idad = k.idad
  LEFT JOIN movements m ON m.idbeneficiaire = l.idbeneficiaire AND m.idcontrat = c.idcontrat
  LEFT JOIN shares sh ON sh.idbeneficiaire = l.idbeneficiaire AND sh.idcontrat = c.idcontrat
                     AND sh.idsoc = c.idsociete
  LEFT JOIN previous p ON p.idcontrat = c.idcontrat AND p.idbeneficiaire = l.idbeneficiaire
 ORDER BY be.nom, l.idbeneficiaire, a.nom NULLS FIRST, k.numero, c.idcontrat, l.idliencontratbenef)";

// The four sections are for positive, negative, zero and text cells; zero shows as a dash before
// the euro sign.
const char *const kAccounting = R"(_(* #,##0.00 "€"_);_(-* #,##0.00 "€";_(* "-"?? "€"_);_(@_))";

struct Heading {
    const char *text;
    int width; // pixels; 0: the default
};

// Indexed by Col, so the entries must keep the order of that enum: a heading inserted here without
// its enumerator would shift all the following titles and widths.
const Heading kHeadings[] = {
    {"Société", 120},
    {"Totaux", 120},
    {"Artiste", 120},
    {"IdBénéficiaire", 80},
    {"Bénéficiaire", 120},
    {"Contrat", 160},
    {"N° contrat", 80},
    {"Droits bruts (contrat)", 80},
    {"PPR (contrat)", 80},
    {"Réintégration PPR (contrat)", 80},
    {"Part bénéf.", 80},
    {"Droits bruts (bénéficiaire)", 80},
    {"PPR (bénéficiaire)", 80},
    {"Réintégration PPR (bénéficiaire)", 80},
    {"Droits bénéficiaire", 80},
    {"Versements assujettis", 0},
    {"Solde antér.", 80},
    {"Total à reporter", 80},
    {"Total à payer", 80},
};

// The enumerators double as zero-based column numbers and as the letters used in the formulas, so
// A must stay 0 and the sequence must have no gaps.
enum Col { A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S };

// The payee's part of a contract amount as the sheet's ROUND(amount*share,2)
// computes it: the product in floating point, then cents half away from zero.
// The cached value must be what the sheet shows once it recalculates, so this
// mirrors the spreadsheet rather than the half-to-even rounding used elsewhere.
Money SheetRoundedShare(Money contractAmount, double payeeShare)
{
    // Example: 33.33 at a share of 0.25 is 833.25 cents, which becomes 833, or raw 83300. A half
    // goes away from zero: -0.25 at 0.5 is -12.5 cents and gives -0.13, where half-to-even would
    // give -0.12.
    const double cents = std::round(contractAmount.toDouble() * payeeShare * 100);
    return Money::fromRaw(static_cast<std::int64_t>(cents) * (Money::Scale / 100));
}

} // namespace

SynthesisAmounts &SynthesisAmounts::operator+=(const SynthesisAmounts &o)
{
    // A field added to SynthesisAmounts has to be added here as well, or its subtotal stays at
    // zero.
    payeeRoyalties += o.payeeRoyalties;
    paymentsMade += o.paymentsMade;
    previousBalance += o.previousBalance;
    carriedForward += o.carriedForward;
    toPay += o.toPay;
    return *this;
}

void AddSynthesisSubtotalRow(WorkbookBuffer &workbook, const QString &company, const QString &payee,
                             int firstRow, int lastRow, const SynthesisAmounts &totals)
{
    const int accounting = workbook.style(QString::fromUtf8(kAccounting), true);
    workbook.addText(A, company);
    workbook.addText(B, payee);
    const auto addSum = [&](int column, Money total) {
        // One letter per column, which holds up to Z; column 14 gives 'O'.
        const QLatin1Char letter(static_cast<char>('A' + column));
        // With rows 2 to 4, column O gets SUM(O2:O4). The total passed along is the value stored
        // with the formula, so it must be the sum of the same rows.
        workbook.addFormula(column, QStringLiteral("SUM(%1%2:%1%3)").arg(letter).arg(firstRow).arg(lastRow),
                            total.toDouble(), accounting);
    };
    addSum(O, totals.payeeRoyalties);
    addSum(P, totals.paymentsMade);
    addSum(Q, totals.previousBalance);
    addSum(R, totals.carriedForward);
    addSum(S, totals.toPay);
    workbook.setRowBold();
    workbook.endRow();
}

QString ExportBeneficiarySynthesis(db::Connection &c, int idCalculation, const QString &startupDir)
{
    db::Query prefix(c);
    prefix.setSql(QStringLiteral("SELECT prefixbackup FROM config LIMIT 1"));
    prefix.open();
    // The prefix is free text from config, so it is sanitized before it goes into the file name;
    // startupDir is a path and only gets its trailing backslash.
    const QString file = AddTrailingBackslash(startupDir) + SanitizeFileName(prefix.firstValue().toString()) +
                         QStringLiteral("_Synthèse bénéficiaires.xlsx");

    db::Query q(c);
    // Inner joins drop a contract that has no linked payee. The previous balance is the one from
    // the latest closing strictly before datedebutdecompte, where a NULL closing date counts as
    // 1999-12-31. Movements and work-table shares are summed in their own subqueries before being
    // joined, so several movements do not multiply the contract rows.
    q.setSql(QString::fromUtf8(kSynthesisSql));
    q.open();
    // Checked after the query has read the work tables, so tables already replaced by another run
    // at the time of reading are detected. It comes before the workbook is built, and an exception
    // here leaves no file.
    requireShownCalculation(c, idCalculation);
    const db::ResultSet &rs = q.result();

    WorkbookBuffer wb;
    wb.setSheetName(QStringLiteral("Bénéficiaires"));
    wb.freezeFirstRow();
    // Fills sheet row 1, so the data starts at row 2; the row arithmetic below gets this through
    // rowCount().
    for (int col = A; col <= S; ++col) {
        wb.addText(col, QString::fromUtf8(kHeadings[col].text));
        if (kHeadings[col].width > 0)
            wb.setColumnWidthPixels(col, kHeadings[col].width);
    }
    wb.setRowBold();
    wb.endRow();

    // The percent sign makes the sheet multiply by 100 for display: a stored 0.25 shows as 25.00
    // %, and the formulas can use the cell as a plain factor.
    const int percent = wb.style(QStringLiteral(R"(0.00" "%)"));
    const int accounting = wb.style(QString::fromUtf8(kAccounting));
    const auto col = [&](const char *name) { return rs.columnIndex(QString::fromLatin1(name)); };
    // The names are the aliases of the query's final SELECT; renaming one there means renaming it
    // here. They are looked up once, ahead of the row loop.
    const int cCompany = col("nomsoc"), cArtist = col("artistname"), cContractNumber = col("numcontrat"),
              cPayeeName = col("nombenef"), cContractGross = col("droitscontrat"),
              cContractReserve = col("pprcontrat"), cContractRelease = col("reintegrationcontrat"),
              cPayeeShare = col("partbenef"), cPayeeId = col("idbenef"), cContractId = col("idcontrat"),
              cPreviousBalance = col("soldeanterieur"), cNewBalance = col("nsolde"),
              cPaymentsMade = col("mvts");

    // State of the open group: its payee id, the labels taken from its first row, its first sheet
    // row and its running amounts. The key is the id and not the name, so two payees with the same
    // name get separate subtotals.
    int groupKey = 0;
    QString groupCompany;
    QString groupPayee;
    int groupFirst = 0;
    SynthesisAmounts groupTotals;
    for (int r = 0; r < rs.rowCount(); ++r) {
        const int key = rs.value(r, cPayeeId).toInt();
        // The finished group must be closed before the state below is overwritten. For a first
        // payee with three rows, rowCount() is 4 here: the subtotal sums rows 2 to 4 and lands on
        // row 5, and the next group starts at row 6.
        if (r > 0 && key != groupKey) {
            AddSynthesisSubtotalRow(wb, groupCompany, groupPayee, groupFirst, wb.rowCount(), groupTotals);
        }
        if (r == 0 || key != groupKey) {
            groupKey = key;
            groupCompany = rs.text(r, cCompany);
            groupPayee = rs.text(r, cPayeeName);
            // Taken after any subtotal row has been written, so that row stays out of the new
            // group's range.
            groupFirst = wb.rowCount() + 1;
            groupTotals = SynthesisAmounts();
        }
        const int n = wb.rowCount() + 1; // the row's number as the sheet shows it
        const Money contractGross = rs.value(r, cContractGross).toMoney();
        // The reserve for returns is held back, so the sheet shows it negative.
        const Money contractReserve = -rs.value(r, cContractReserve).toMoney();
        const Money contractRelease = rs.value(r, cContractRelease).toMoney();
        // A ratio, not an amount: the sheet multiplies by it as written.
        const double payeeShare = rs.value(r, cPayeeShare).toDouble() / 100;
        // The same three roundings as formulas L, M and N below; a change to one side has to be
        // made on the other.
        const Money payeeGross = SheetRoundedShare(contractGross, payeeShare);
        const Money payeeReserve = SheetRoundedShare(contractReserve, payeeShare);
        const Money payeeRelease = SheetRoundedShare(contractRelease, payeeShare);
        const Money newBalance = rs.value(r, cNewBalance).toMoney();
        SynthesisAmounts amounts;
        // Adds the rounded parts, as formula O does, instead of rounding their sum. The reserve is
        // already negative: gross 100.00, reserve 10.00 and release 2.00 at a share of 0.5 give
        // 50.00 - 5.00 + 1.00 = 46.00.
        amounts.payeeRoyalties = payeeGross + payeeReserve + payeeRelease;
        amounts.paymentsMade = rs.value(r, cPaymentsMade).toMoney();
        amounts.previousBalance = rs.value(r, cPreviousBalance).toMoney();
        // The new balance goes whole into one of two columns by its sign: -12.50 is carried
        // forward with 0 to pay, 30.00 is to pay with 0 carried forward. Zero counts as an amount
        // to pay.
        amounts.carriedForward = newBalance < Money() ? newBalance : Money();
        amounts.toPay = newBalance >= Money() ? newBalance : Money();

        // Column B stays empty on detail rows; the subtotal row puts the payee's name there.
        wb.addText(A, rs.text(r, cCompany));
        wb.addText(C, rs.text(r, cArtist));
        wb.addNumber(D, rs.value(r, cPayeeId).toInt());
        wb.addText(E, rs.text(r, cPayeeName));
        wb.addText(F, rs.text(r, cContractNumber));
        wb.addNumber(G, rs.value(r, cContractId).toInt());
        wb.addNumber(H, contractGross.toDouble());
        wb.addNumber(I, contractReserve.toDouble());
        wb.addNumber(J, contractRelease.toDouble());
        wb.addNumber(K, payeeShare, percent);
        // The formulas refer to their own row through n, which was taken before endRow(). For n =
        // 2 this is ROUND(H2*K2,2).
        wb.addFormula(L, QStringLiteral("ROUND(H%1*K%1,2)").arg(n), payeeGross.toDouble(), accounting);
        wb.addFormula(M, QStringLiteral("ROUND(I%1*K%1,2)").arg(n), payeeReserve.toDouble(), accounting);
        wb.addFormula(N, QStringLiteral("ROUND(J%1*K%1,2)").arg(n), payeeRelease.toDouble(), accounting);
        wb.addFormula(O, QStringLiteral("L%1+M%1+N%1").arg(n), amounts.payeeRoyalties.toDouble(), accounting);
        wb.addNumber(P, amounts.paymentsMade.toDouble(), accounting);
        wb.addNumber(Q, amounts.previousBalance.toDouble(), accounting);
        wb.addNumber(R, amounts.carriedForward.toDouble(), accounting);
        wb.addNumber(S, amounts.toPay.toDouble(), accounting);
        wb.endRow();
        // Adds the same amounts that were written in columns O to S, which keeps the stored
        // subtotals equal to the SUM formulas.
        groupTotals += amounts;
    }
    // The loop closes a group when the next one begins, so the last one is still open here.
    // Without any rows the sheet has its headings and no subtotal.
    if (rs.rowCount() > 0)
        AddSynthesisSubtotalRow(wb, groupCompany, groupPayee, groupFirst, wb.rowCount(), groupTotals);

    // Saving comes before the message, so an exception from it leaves the user without a false
    // notice of success.
    wb.save(file);
    userInteraction().toast(QStringLiteral("État de synthèse"),
                            QStringLiteral("Export effectué vers ") + file);
    return file;
}

} // namespace zelmo::royaltystatements
