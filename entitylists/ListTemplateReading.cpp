/*
 * Reads a stored list template and the columns of its main table. The three readers borrow the
 * caller's `q1`, replacing its statement each time and closing it after a successful read, so they
 * can be called one after another on the same query but not while the caller still needs its rows.
 */
#include "entitylists/ListTemplateReading.h"

#include "appcore/db/Query.h"

namespace zelmo::entitylists
{

namespace
{

// Opens `q1` and returns the texts of its first column, row by row.
QStringList firstColumn(db::Query &q1)
{
    q1.open();
    QStringList texts;
    for (int r = 0; r < q1.result().rowCount(); ++r)
        texts << q1.result().value(r, 0).toString();
    q1.close();
    return texts;
}

} // namespace

std::optional<ListTemplateHead> readListTemplate(db::Query &q1, int idListTemplate)
{
    q1.setSql(QStringLiteral("SELECT name,maintable FROM ListTemplates WHERE idlisttemplate=:id"));
    q1.bind(QStringLiteral("id"), Variant(idListTemplate));
    q1.open();
    if (q1.result().rowCount() == 0) {
        q1.close();
        return std::nullopt;
    }
    // The texts are copied out before the close, while the result is still there.
    ListTemplateHead head{q1.result().value(0, 0).toString(), q1.result().value(0, 1).toString()};
    q1.close();
    return head;
}

QStringList readListTemplateFields(db::Query &q1, int idListTemplate)
{
    q1.setSql(QStringLiteral("SELECT fieldname FROM LTfields WHERE idlisttemplate=:id"));
    q1.bind(QStringLiteral("id"), Variant(idListTemplate));
    return firstColumn(q1);
}

QStringList readMainTableColumns(db::Query &q1, const QString &maintable)
{
    // to_regclass gives NULL for an unknown table, which matches no row, so the list is empty and
    // no error is raised. quote_ident keeps capitals and takes a dotted text as one name, not as
    // schema and table. System columns have negative numbers, and dropped columns stay in
    // pg_attribute, hence the two filters.
    q1.setSql(QStringLiteral("SELECT attname::text FROM pg_attribute "
                             "WHERE attrelid = to_regclass(quote_ident(:maintable)) AND attnum > 0 "
                             "AND NOT attisdropped ORDER BY attnum"));
    q1.bind(QStringLiteral("maintable"), Variant(maintable));
    return firstColumn(q1);
}

} // namespace zelmo::entitylists
