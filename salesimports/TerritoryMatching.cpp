/*
 * Links the country texts of an import's lines in `ventes` to country ids, and keeps the pairs in
 * `corresppays` for later imports. The rows are loaded with what was learned, filled in memory by
 * guessing or forcing, then written back by ApplyTerritories. Both filling steps skip rows that
 * already have a new country, so a guess has to come before a force to have any effect. The SQL
 * compares folded texts, while the guess only ignores case.
 */
#include "salesimports/TerritoryMatching.h"

#include "appcore/db/Connection.h"
#include "appcore/db/TransactionGuard.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace zelmo::salesimports
{

namespace
{

// COALESCE gives a NULL text and an empty one the same folded value; a plain NULL would equal
// nothing and its lines would never match.
const char kFolded[] = "LOWER(onlyascii(unaccent(COALESCE(%1,''))))";

QString folded(const char *column)
{
    return QString::fromLatin1(kFolded).arg(QLatin1String(column));
}

} // namespace

QVector<TerritoryRow> LoadTerritories(db::Connection &connection, int idImport, const QString &emptyCountry)
{
    // DISTINCT covers the two ids as well, so one text can give several rows: lines of the same
    // text carrying countries 4 and 7 give two. The sort fixes which comes first, and
    // ApplyTerritories lets the first one with a new country decide.
    const db::ResultSet r = connection.exec(
        QStringLiteral("SELECT DISTINCT COALESCE(v.country_text,'') AS country_text, "
                       "COALESCE(v.country_text,'<--'||:emptycountry||'-->') AS country_text_displayed, "
                       "v.idpays AS saved_idpays, cp.idpays AS new_idpays FROM ventes v "
                       "JOIN imports i ON i.idimport=v.idimport "
                       "LEFT JOIN corresppays cp ON %1=%2 WHERE v.idimport=:idimport "
                       "ORDER BY 2, 3, 4")
            .arg(folded("cp.pays"), folded("v.country_text")),
        {{QStringLiteral("emptycountry"), emptyCountry}, {QStringLiteral("idimport"), idImport}});
    QVector<TerritoryRow> rows;
    rows.reserve(r.rowCount());
    for (int i = 0; i < r.rowCount(); ++i)
        rows.append({r.value(i, 0).toString(), r.value(i, 1).toString(), r.value(i, 2), r.value(i, 3)});
    return rows;
}

int GuessTerritories(db::Connection &connection, QVector<TerritoryRow> &rows)
{
    QHash<QString, int> byName, byCode2, byCode3;
    // Read by rising id, and a key already present is kept, so when two countries share a name or
    // code the lowest id wins.
    const db::ResultSet pays =
        connection.exec(QStringLiteral("SELECT idpays, pays, code2l, code3l FROM pays ORDER BY idpays"));
    for (int i = 0; i < pays.rowCount(); ++i) {
        const int id = pays.value(i, 0).toInt();
        for (auto [map, column] : {std::pair{&byName, 1}, std::pair{&byCode2, 2}, std::pair{&byCode3, 3}}) {
            const QString key = pays.value(i, column).toString().toLower();
            if (!key.isEmpty() && !map->contains(key))
                map->insert(key, id);
        }
    }
    int changed = 0;
    for (TerritoryRow &row : rows) {
        // A learned or chosen country is never overwritten by a guess.
        if (!row.new_idpays.isEmptyOrNull())
            continue;
        const QString text = row.country_text.toLower();
        for (const QHash<QString, int> *map : {&byName, &byCode2, &byCode3}) {
            if (const auto it = map->constFind(text); it != map->constEnd()) {
                row.new_idpays = it.value();
                ++changed;
                break;
            }
        }
    }
    return changed;
}

int ForceTerritories(QVector<TerritoryRow> &rows, const Variant &idpays)
{
    if (idpays.isEmptyOrNull())
        return 0;
    int changed = 0;
    for (TerritoryRow &row : rows)
        if (row.new_idpays.isEmptyOrNull()) {
            row.new_idpays = idpays;
            ++changed;
        }
    return changed;
}

bool ApplyTerritories(db::Connection &connection, int idImport, const QVector<TerritoryRow> &rows)
{
    // One branch per text as typed, the first row with a country deciding;
    // texts that fold alike are settled on the server, first branch first.
    QJsonArray branches;
    QSet<QString> seen;
    for (int i = 0; i < rows.size(); ++i) {
        const TerritoryRow &row = rows[i];
        // A row without a country is skipped before its text is marked as seen, so a later row of
        // the same text can still decide.
        if (row.new_idpays.isEmptyOrNull() || seen.contains(row.country_text))
            continue;
        seen.insert(row.country_text);
        branches.append(QJsonObject{{QStringLiteral("t"), row.country_text},
                                    {QStringLiteral("p"), row.new_idpays.toInt()},
                                    {QStringLiteral("o"), i}});
    }
    if (branches.isEmpty())
        return false;

    const db::Params idimport{{QStringLiteral("idimport"), idImport}};
    db::TransactionGuard guard(connection);
    // DISTINCT ON keeps one country per folded text, the one with the lowest row index. With
    // "France" to 4 at row 0 and "FRANCE" to 7 at row 3, both fold alike and their lines get 4.
    // Without it, several branches could match a line and the server would pick any of them.
    connection.exec(
        QStringLiteral(
            "WITH b AS (SELECT DISTINCT ON (f) f, p FROM (SELECT %1 AS f, p, o FROM "
            "json_to_recordset(CAST(:branches AS json)) AS x(t text, p integer, o integer)) y "
            "ORDER BY f, o) UPDATE ventes v SET idpays=b.p FROM b WHERE v.idimport=:idimport AND %2=b.f")
            .arg(folded("t"), folded("v.country_text")),
        {{QStringLiteral("branches"),
          QString::fromUtf8(QJsonDocument(branches).toJson(QJsonDocument::Compact))},
         {QStringLiteral("idimport"), idImport}});
    // Must come after the update and before the insert, which reads the new countries from the
    // lines and would otherwise have its own pairs deleted.
    connection.exec(
        QStringLiteral("DELETE FROM corresppays WHERE %1 IN (SELECT %2 FROM ventes WHERE idimport=:idimport)")
            .arg(folded("pays"), folded("country_text")),
        idimport);
    // The empty text is learned as '' like any other, so that it is replaced
    // at the next apply instead of piling up.
    connection.exec(
        QStringLiteral("INSERT INTO corresppays (pays, idpays) SELECT DISTINCT LEFT(%1,50), idpays FROM "
                       "ventes WHERE idimport=:idimport ORDER BY 1, 2")
            .arg(folded("country_text")),
        idimport);
    // An exception in any of the three statements skips this, so lines and learned pairs change
    // together or not at all.
    guard.commit();
    return true;
}

} // namespace zelmo::salesimports
