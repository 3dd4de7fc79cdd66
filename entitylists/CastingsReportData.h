#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::entitylists
{

// The cross table of a release's castings report: one row per title name,
// one column per contract number, the title's ratio on that contract in
// each cell (100 where the ratio is NULL or 0), under the release's forced
// number of titles (0 when it has none).
struct CastingsReportData {
    int nbTitres = 0;
    QStringList titles;           // rows, ordered by name
    QStringList contracts;        // columns, ordered by number
    QHash<QString, double> cells; // title + '\x1f' + contract -> ratio

    static QString cellKey(const QString &title, const QString &contract)
    {
        return title + QChar(0x1f) + contract;
    }
    // Empty when the title has no ratio on that contract.
    QString cellText(const QString &title, const QString &contract) const;
};

CastingsReportData loadCastingsReport(db::Connection &connection, qint64 idsupport);

} // namespace zelmo::entitylists
