/*
 * Turns the title and contract pairs of one release into a sparse cross table. The loader gathers
 * distinct row and column headings and stores ratios under cellKey; cellText looks them up by the
 * same key.
 */
#include "entitylists/CastingsReportData.h"

#include "appcore/db/Connection.h"
#include "appcore/db/ResultSet.h"

#include <QLocale>

namespace zelmo::entitylists
{

QString CastingsReportData::cellText(const QString &title, const QString &contract) const
{
    const auto it = cells.constFind(cellKey(title, contract));
    if (it == cells.cend())
        return QString();
    // French format with two decimals: 12.5 is shown as "12,50".
    return QLocale(QLocale::French).toString(it.value(), 'f', 2);
}

CastingsReportData loadCastingsReport(db::Connection &connection, qint64 idsupport)
{
    CastingsReportData data;
    const db::Params params{{QStringLiteral("idsup"), Variant(idsupport)}};
    const Variant count = connection.selectValue(
        QStringLiteral("SELECT coalesce(nbtitres,0) as nbtitres FROM supports WHERE idsupport=:idsup"),
        params);
    data.nbTitres = count.isEmptyOrNull() ? 0 : count.toInt();
    const db::ResultSet rows = connection.exec(
        QStringLiteral(
            "SELECT t.nom, c.numero, CASE WHEN coalesce(tc.ratio,0)=0 THEN 100 ELSE tc.ratio END "
            "AS ratio FROM titresupport ts JOIN titres t ON t.idtitre=ts.idtitre "
            "JOIN titrecontrat tc ON tc.idtitre=ts.idtitre JOIN contrats c ON c.idcontrat=tc.idcontrat "
            "WHERE ts.idsupport=:idsup ORDER BY t.nom, c.numero"),
        params);
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString title = rows.value(r, 0).toString();
        const QString contract = rows.value(r, 1).toString();
        if (!data.titles.contains(title))
            data.titles << title;
        if (!data.contracts.contains(contract))
            data.contracts << contract;
        // Cells go by name and number, not by database key, so titles with the same name share one
        // row; for the same contract the ratio read last stays.
        data.cells.insert(CastingsReportData::cellKey(title, contract), rows.value(r, 2).toDouble());
    }
    // Rows arrive by title first, so contracts may be gathered as C2, C1 when the first title is
    // only on C2; sorting restores the column order.
    data.contracts.sort(Qt::CaseInsensitive);
    return data;
}

} // namespace zelmo::entitylists
