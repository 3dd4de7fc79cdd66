/*
 * Turns one query over the contract balances into a paginated four-column table. The rows are read
 * first; then the section is opened with two callbacks, one building the column headings and one
 * the footer, and the title and one band per row are placed in query order. Headings and rows go
 * through the same helper, so their columns stay aligned.
 */
#include "royaltystatements/printouts/AccountsReport.h"

#include "appcore/core/Money.h"
#include "appcore/db/Query.h"
#include "royaltystatements/report/ReportLayout.h"
#include "royaltystatements/statement/StatementFunctions.h"

namespace zelmo::royaltystatements
{

using namespace report;

namespace
{

// Artist, payee, contract number, balance.
constexpr double kWidths[] = {55, 55, 45, 35};
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// Cells start at x = 0, 55, 110 and 155 and end at 190, the width of the title and footer. A list
// shorter than four leaves the remaining cells empty.
ReportBand row(const QStringList &cells, const ReportFont &font)
{
    ReportBand b;
    double x = 0;
    for (int i = 0; i < 4; ++i) {
        b.text(QRectF(x, 0, kWidths[i], 5), cells.value(i), font, i == 3 ? kRight : kLeft);
        x += kWidths[i];
    }
    b.height = 5;
    return b;
}

} // namespace

ReportDocument BuildAccountsReport(db::Connection &c, const QDateTime &printedAt)
{
    db::Query q1(c);
    // The outer joins keep a balance whose contract, artist or payee is missing. The loop below
    // reads columns by position, so their order here matters.
    q1.setSql(QStringLiteral(
        "SELECT a.nom AS nomad, be.nom AS nombenef, k.numero, bc.solde FROM benefcontrats bc "
        "LEFT JOIN contrats k ON k.idcontrat = bc.idcontrat LEFT JOIN artists a ON a.idad = k.idad "
        "LEFT JOIN beneficiaires be ON be.idbeneficiaire = bc.idbeneficiaire "
        "ORDER BY a.nom NULLS FIRST, be.nom, k.numero, bc.datecloture, bc.idsoldebenef"));
    q1.open();
    // Bound by reference: keep q1 alive and unchanged until the last row is placed.
    const db::ResultSet &rs = q1.result();

    ReportFont plain;
    ReportFont title;
    title.bold = true;
    title.pointSize = 14;

    const QString foot = QStringLiteral("Solde des comptes au ") +
                         printedAt.date().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" à ") +
                         printedAt.time().toString(QStringLiteral("HH:mm"));
    ReportLayout layout;
    layout.beginSection(
        QPageLayout::Portrait,
        [] {
            return row({QStringLiteral("Ayant droit"), QStringLiteral("Bénéficiaire"),
                        QStringLiteral("Numéro de contrat"), QStringLiteral("Solde")},
                       ReportFont{ReportFace::Narrow, 8, true, false, true});
        },
        [foot, plain] {
            ReportBand b;
            b.text(QRectF(0, 2, 120, 5), foot, plain);
            b.text(QRectF(120, 2, 70, 5), QStringLiteral("Page [PAGE] sur [PAGES]"), plain, kRight);
            b.height = 7;
            return b;
        });
    ReportBand top;
    top.text(QRectF(0, 0, 190, 10), QStringLiteral("Solde des comptes"), title, Qt::AlignCenter, true);
    // Leaves 3 mm under the 10 mm title.
    top.height = 13;
    layout.place(top);
    for (int r = 0; r < rs.rowCount(); ++r) {
        // A NULL balance prints as an empty cell, not as a zero amount.
        const Money solde = Money::fromDouble(rs.value(r, 3).toDouble()).value_or(Money());
        layout.place(row({rs.text(r, 0), rs.text(r, 1), rs.text(r, 2),
                          rs.isNull(r, 3) ? QString() : formatNumberCell(solde) + QStringLiteral(" €")},
                         plain));
    }
    ReportDocument doc = layout.finish();
    doc.title = QStringLiteral("Impression des comptes bénéficiaires");
    return doc;
}

} // namespace zelmo::royaltystatements
