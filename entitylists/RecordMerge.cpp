/*
 * Folds several titles or releases into one kept record. A static plan for each kind of record
 * names the columns to fill and the tables to repoint, and merge() walks that plan in one
 * transaction. Link rows are thinned out and then moved, plain references are moved, the kept
 * record is filled from the others, and only then are the others deleted. The steps share two
 * named parameters, keep and others, whose order in the list matters because some steps take the
 * first or the last alone.
 */
#include "entitylists/RecordMerge.h"

#include "appcore/db/Connection.h"
#include "appcore/db/ResultSet.h"
#include "appcore/db/TransactionGuard.h"
#include "appcore/services/CodeCaches.h"

#include <QStringList>

#include <stdexcept>
#include <utility>

namespace zelmo::entitylists
{

namespace
{

struct FilledColumn {
    const char *name;
    MergeColumnKind kind;
};

// A table whose rows point to the merged records: `refColumns` are moved
// onto the kept record, a row being the same link as another when all of
// `refColumns` (once moved) and `pairColumns` are equal.
struct LinkTable {
    const char *table;
    const char *key;
    QStringList refColumns;
    QStringList pairColumns;
};

// `table` and `key` are those of the merged records themselves. A table that refers to them has
// its rows moved only if it stands in `links` or `plain`.
struct MergePlan {
    const char *table;
    const char *key;
    QVector<FilledColumn> filled;
    QVector<LinkTable> links;
    // Tables moved without looking for duplicates (sales lines; codes have
    // their own clean-up).
    QVector<std::pair<const char *, const char *>> plain;
};

using K = MergeColumnKind;

const MergePlan &titleSpec()
{
    static const MergePlan plan{"titres",
                                "idtitre",
                                {{"nom", K::Text},
                                 {"notes", K::Text},
                                 {"isrc", K::Text},
                                 {"interprete", K::Text},
                                 {"projet", K::Text},
                                 {"version", K::Text},
                                 {"label", K::Text},
                                 {"upc", K::Text},
                                 {"idprojet", K::Integer},
                                 {"date_saisie", K::Date}},
                                {{"pubstitles", "idpubstitles", {"idtitre"}, {"idcpub"}},
                                 {"titresupport", "idtitresupport", {"idtitre"}, {"idsupport"}},
                                 {"titrecontrat", "idtitrecontrat", {"idtitre"}, {"idcontrat"}},
                                 {"taglinks", "idtaglink", {"idtitre"}, {"idtag"}}},
                                {{"codes", "idtitre"}, {"ventes", "idtitre"}}};
    return plan;
}

// coffrets names a release twice, as the box set and as the release it holds. Both columns are
// moved, and together they decide what a duplicate is, so its pair columns are empty.
const MergePlan &releaseSpec()
{
    static const MergePlan plan{
        "supports",
        "idsupport",
        {{"ref", K::Text},
         {"codeean", K::Text},
         {"editeurcompil", K::Text},
         {"nom", K::Text},
         {"label", K::Text},
         {"interprete", K::Text},
         {"uniquesppfid", K::Text},
         {"nbtitres", K::Integer},
         {"categoriesupport", K::Integer},
         {"forcenbtitrescontrolled", K::Integer},
         {"idcatprix", K::Integer},
         {"idprojet", K::Integer},
         {"idtypesupport", K::Integer},
         {"releasedate", K::Date}},
        {{"titresupport", "idtitresupport", {"idsupport"}, {"idtitre"}},
         {"pubssupp", "idpubssupp", {"idsupport"}, {"idcpub"}},
         {"lienssupportscategories", "idliencategoriesupport", {"idsupport"}, {"idcategoriesupport"}},
         {"castings", "idcasting", {"idsupport"}, {"idcontrat"}},
         {"coffrets", "idcoffretserial", {"idcoffret", "idsupport"}, {}},
         {"taglinks", "idtaglink", {"idsupport"}, {"idtag"}}},
        {{"codes", "idsupport"}, {"ventes", "idsupport"}}};
    return plan;
}

// Table and column names cannot be bound as parameters, so they are written into the SQL; they
// come from the constant plans above.
QString lit(const char *s)
{
    return QString::fromLatin1(s);
}

// Where a reference points once the merged records are moved.
QString moved(const QString &column)
{
    // Gives the value after the move without writing it: with keep 5 and others {8,9}, both 5 and
    // 8 give 5, 7 stays 7 and null stays null.
    return QStringLiteral("(CASE WHEN %1 = ANY(:others) THEN :keep ELSE %1 END)").arg(column);
}

// Removes the rows of the merged records that would duplicate, once moved,
// a row that stays (the kept record's own, another record's, or an earlier
// row of the merged records).
void removeFutureDuplicates(db::Connection &c, const LinkTable &t, const db::Params &params)
{
    QStringList touchedA, touchedB, same;
    for (const QString &col : t.refColumns) {
        touchedA << QStringLiteral("a.%1 = ANY(:others)").arg(col);
        touchedB << QStringLiteral("b.%1 = ANY(:others)").arg(col);
        // Compared with a plain "=", so a null in one of these columns keeps two rows from
        // counting as duplicates.
        same << moved(QStringLiteral("b.") + col) + QLatin1Char('=') + moved(QStringLiteral("a.") + col);
    }
    for (const QString &col : t.pairColumns)
        same << QStringLiteral("b.%1 = a.%1").arg(col);
    const QString touchedAny = touchedA.join(QStringLiteral(" OR "));
    const QString otherTouched = touchedB.join(QStringLiteral(" OR "));
    // With keep 5 and others {8,9}, take title-contract rows 1 (5,3), 2 (8,3), 3 (9,3), 4 (8,7)
    // and 5 (9,7). Rows 2 and 3 go because row 1 is not being moved; row 5 goes because row 4 is
    // moved too but has the lower key. Row 4 stays and becomes (5,7). Without the key comparison
    // rows 4 and 5 would remove each other and the link would be lost.
    c.exec(QStringLiteral("DELETE FROM %1 a WHERE (%2) AND EXISTS (SELECT 1 FROM %1 b WHERE b.%3 <> a.%3 "
                          "AND %4 AND (NOT COALESCE(%5, false) OR b.%3 < a.%3))")
               .arg(lit(t.table), touchedAny, lit(t.key), same.join(QStringLiteral(" AND ")), otherTouched),
           params);
}

void fillKeptRecord(db::Connection &c, const MergePlan &plan, const db::Params &params)
{
    QStringList columns;
    for (const FilledColumn &f : plan.filled)
        columns << lit(f.name);
    const QString select =
        QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(columns.join(QLatin1Char(',')), lit(plan.table));
    // The text of `select` still has its last marker open, so one column list serves both reads
    // and column numbers match `plan.filled`.
    const db::ResultSet kept = c.exec(select.arg(lit(plan.key) + QStringLiteral("=:keep")), {params.front()});
    // The links have been moved by now; throwing leaves the transaction uncommitted, so those
    // moves are undone.
    if (kept.rowCount() != 1)
        throw std::runtime_error("Le titre ou le support à conserver n'existe plus.");
    // Sorted by place in `others`, so that the record listed first has the first say. The cast
    // gives the key the array's element type, which array_position requires.
    const db::ResultSet merged = c.exec(
        select.arg(lit(plan.key) + QStringLiteral(" = ANY(:others) ORDER BY array_position(:others, ") +
                   lit(plan.key) + QStringLiteral("::bigint)")),
        {params.back()});
    db::Params update = {{QStringLiteral("keep"), params.front().value}};
    QStringList sets;
    for (int col = 0; col < plan.filled.size(); ++col) {
        Variant value = kept.value(0, col);
        bool changed = false;
        // The first usable value wins: a null kept label with merged labels "", "ABC" and "XYZ"
        // becomes "ABC", after which the value is set and "XYZ" is turned down.
        for (int row = 0; row < merged.rowCount(); ++row)
            changed = fillKeptValue(plan.filled[col].kind, value, merged.value(row, col)) || changed;
        if (!changed)
            continue;
        sets << QStringLiteral("%1=:%1").arg(columns[col]);
        update.push_back({columns[col], value});
    }
    // An UPDATE with nothing to set would be invalid SQL.
    if (!sets.isEmpty())
        c.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3=:keep")
                   .arg(lit(plan.table), sets.join(QLatin1Char(',')), lit(plan.key)),
               update);
}

void merge(db::Connection &c, const MergePlan &plan, const QVector<qint64> &keys, qint64 keep)
{
    if (!keys.contains(keep))
        throw std::invalid_argument("the kept record is not among the merged ones");
    QVector<qint64> others;
    // Drops the kept key and repeats but keeps the order, which decides whose values fill the
    // gaps: keys 9,5,8,9 with keep 5 give 9,8.
    for (qint64 k : keys) {
        if (k != keep && !others.contains(k))
            others << k;
    }
    const db::Params params = {{QStringLiteral("keep"), Variant(keep)},
                               {QStringLiteral("others"), Variant(others)}};
    db::TransactionGuard guard(c);
    for (const LinkTable &t : plan.links) {
        // Must come before the updates: once moved, the merged records' rows can no longer be told
        // from the kept record's own.
        removeFutureDuplicates(c, t, params);
        for (const QString &col : t.refColumns)
            c.exec(QStringLiteral("UPDATE %1 SET %2=:keep WHERE %2 = ANY(:others)").arg(lit(t.table), col),
                   params);
    }
    for (const auto &[table, column] : plan.plain)
        c.exec(QStringLiteral("UPDATE %1 SET %2=:keep WHERE %2 = ANY(:others)").arg(lit(table), lit(column)),
               params);
    // A box set merged with one of its own releases would contain itself.
    if (lit(plan.table) == QLatin1String("supports"))
        c.exec(QStringLiteral("DELETE FROM coffrets WHERE idcoffret=:keep AND idsupport=:keep"),
               {params.front()});
    // Reads the merged records, so it has to precede their deletion.
    fillKeptRecord(c, plan, params);
    c.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ANY(:others)").arg(lit(plan.table), lit(plan.key)),
           {params.back()});
    // Runs after the codes were moved, which can bring the same code onto the kept record twice,
    // and before the commit, so that it belongs to the same transaction.
    removeDuplicateCodes(c);
    guard.commit();
}

} // namespace

bool fillKeptValue(MergeColumnKind kind, Variant &kept, const Variant &merged)
{
    if (merged.isEmptyOrNull())
        return false;
    if (kind == MergeColumnKind::Text) {
        // Empty strings are tested apart from nulls: a kept "" gives way to "ABC", while a merged
        // "" replaces nothing.
        if (merged.toString().isEmpty() || !(kept.isEmptyOrNull() || kept.toString().isEmpty()))
            return false;
    } else if (!kept.isEmptyOrNull()) {
        return false;
    }
    kept = merged;
    return true;
}

QVector<qint64> parseKeyList(const QString &idlist)
{
    QVector<qint64> keys;
    // Empty parts are skipped, so "12,,5" gives 12 and 5 and an empty text gives no keys. A part
    // holding only blanks, or a number too large for 64 bits, throws. Repeats are kept here and
    // dropped by merge().
    for (const QString &part : idlist.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 key = part.trimmed().toLongLong(&ok);
        if (!ok)
            throw std::invalid_argument("not a list of keys: " + idlist.toStdString());
        keys << key;
    }
    return keys;
}

void mergeTitles(db::Connection &connection, const QVector<qint64> &keys, qint64 keep)
{
    merge(connection, titleSpec(), keys, keep);
}

void mergeReleases(db::Connection &connection, const QVector<qint64> &keys, qint64 keep)
{
    merge(connection, releaseSpec(), keys, keep);
}

} // namespace zelmo::entitylists
