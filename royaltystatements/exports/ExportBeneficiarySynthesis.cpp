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

const char *const kAccounting = R"(_(* #,##0.00 "€"_);_(-* #,##0.00 "€";_(* "-"?? "€"_);_(@_))";

struct Heading {
    const char *text;
    int width; // pixels; 0: the default
};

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

enum Col { A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S };

double round2(double v)
{
    return std::round(v * 100) / 100;
}

} // namespace

void AddSynthesisSubtotalRow(WorkbookBuffer &workbook, const QString &company, const QString &payee,
                             int firstRow, int lastRow, const double (&sums)[5])
{
    const int accounting = workbook.style(QString::fromUtf8(kAccounting), true);
    workbook.addText(A, company);
    workbook.addText(B, payee);
    const char letters[] = "OPQRS";
    for (int i = 0; i < 5; ++i)
        workbook.addFormula(
            O + i, QStringLiteral("SUM(%1%2:%1%3)").arg(QLatin1Char(letters[i])).arg(firstRow).arg(lastRow),
            sums[i], accounting);
    workbook.setRowBold();
    workbook.endRow();
}

QString ExportBeneficiarySynthesis(db::Connection &c, int idCalculation, const QString &startupDir,
                                   UserInteraction &interaction)
{
    db::Query prefix(c);
    prefix.setSql(QStringLiteral("SELECT prefixbackup FROM config LIMIT 1"));
    prefix.open();
    const QString file = AddTrailingBackslash(startupDir) + SanitizeFileName(prefix.firstValue().toString()) +
                         QStringLiteral("_Synthèse bénéficiaires.xlsx");

    db::Query q(c);
    q.setSql(QString::fromUtf8(kSynthesisSql));
    q.open();
    requireShownCalculation(c, idCalculation);
    const db::ResultSet &rs = q.result();

    WorkbookBuffer wb;
    wb.setSheetName(QStringLiteral("Bénéficiaires"));
    wb.freezeFirstRow();
    for (int col = A; col <= S; ++col) {
        wb.addText(col, QString::fromUtf8(kHeadings[col].text));
        if (kHeadings[col].width > 0)
            wb.setColumnWidthPixels(col, kHeadings[col].width);
    }
    wb.setRowBold();
    wb.endRow();

    const int percent = wb.style(QStringLiteral(R"(0.00" "%)"));
    const int accounting = wb.style(QString::fromUtf8(kAccounting));
    const auto col = [&](const char *name) { return rs.columnIndex(QString::fromLatin1(name)); };
    const int cNomsoc = col("nomsoc"), cArtist = col("artistname"), cNumero = col("numcontrat"),
              cNom = col("nombenef"), cDroits = col("droitscontrat"), cPpr = col("pprcontrat"),
              cReint = col("reintegrationcontrat"), cPart = col("partbenef"), cId = col("idbenef"),
              cContrat = col("idcontrat"), cSolde = col("soldeanterieur"), cNsolde = col("nsolde"),
              cMvts = col("mvts");

    int groupKey = 0;
    QString groupCompany;
    QString groupPayee;
    int groupFirst = 0;
    double sums[5] = {};
    for (int r = 0; r < rs.rowCount(); ++r) {
        const int key = rs.value(r, cId).toInt();
        if (r > 0 && key != groupKey) {
            AddSynthesisSubtotalRow(wb, groupCompany, groupPayee, groupFirst, wb.rowCount(), sums);
        }
        if (r == 0 || key != groupKey) {
            groupKey = key;
            groupCompany = rs.text(r, cNomsoc);
            groupPayee = rs.text(r, cNom);
            groupFirst = wb.rowCount() + 1;
            std::fill(std::begin(sums), std::end(sums), 0.0);
        }
        const int n = wb.rowCount() + 1; // the row's number as the sheet shows it
        const double h = rs.value(r, cDroits).toDouble();
        const double i = -rs.value(r, cPpr).toDouble();
        const double j = rs.value(r, cReint).toDouble();
        const double k = rs.value(r, cPart).toDouble() / 100;
        const double l = round2(h * k), m = round2(i * k), nn = round2(j * k);
        const double nsolde = rs.value(r, cNsolde).toDouble();
        const double values[5] = {l + m + nn, rs.value(r, cMvts).toDouble(), rs.value(r, cSolde).toDouble(),
                                  nsolde < 0 ? nsolde : 0.0, nsolde >= 0 ? nsolde : 0.0};
        wb.addText(A, rs.text(r, cNomsoc));
        wb.addText(C, rs.text(r, cArtist));
        wb.addNumber(D, rs.value(r, cId).toInt());
        wb.addText(E, rs.text(r, cNom));
        wb.addText(F, rs.text(r, cNumero));
        wb.addNumber(G, rs.value(r, cContrat).toInt());
        wb.addNumber(H, h);
        wb.addNumber(I, i);
        wb.addNumber(J, j);
        wb.addNumber(K, k, percent);
        wb.addFormula(L, QStringLiteral("ROUND(H%1*K%1,2)").arg(n), l, accounting);
        wb.addFormula(M, QStringLiteral("ROUND(I%1*K%1,2)").arg(n), m, accounting);
        wb.addFormula(N, QStringLiteral("ROUND(J%1*K%1,2)").arg(n), nn, accounting);
        wb.addFormula(O, QStringLiteral("L%1+M%1+N%1").arg(n), values[0], accounting);
        wb.addNumber(P, values[1], accounting);
        wb.addNumber(Q, values[2], accounting);
        wb.addNumber(R, values[3], accounting);
        wb.addNumber(S, values[4], accounting);
        wb.endRow();
        for (int v = 0; v < 5; ++v)
            sums[v] += values[v];
    }
    if (rs.rowCount() > 0)
        AddSynthesisSubtotalRow(wb, groupCompany, groupPayee, groupFirst, wb.rowCount(), sums);

    wb.save(file);
    interaction.toast(QStringLiteral("État de synthèse"), QStringLiteral("Export effectué vers ") + file);
    return file;
}

} // namespace zelmo::royaltystatements
