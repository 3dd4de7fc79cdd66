/*
 * Attaches rows to an owner record in two ways. linkDroppedRows goes through the rows with one
 * pair of queries, a check and an insert, reports refusals through `interaction` and carries on.
 * addReleasesToBoxSet leaves the filtering to a single INSERT and lets errors reach the caller.
 */
#include "entitylists/DroppedLinks.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/db/DbError.h"
#include "appcore/db/Query.h"
#include "appcore/db/TransactionGuard.h"

namespace zelmo::entitylists
{

namespace
{

// A row may carry values that only one of the two statements names, so names the statement lacks
// are passed over instead of bound.
void bindUsed(db::Query &q, const LinkRow &row)
{
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        if (q.hasParam(it.key()))
            q.bind(it.key(), it.value());
    }
}

} // namespace

int linkDroppedRows(db::Connection &connection, const LinkStatements &statements,
                    const QVector<LinkRow> &rows, UserInteraction &interaction)
{
    int inserted = 0;
    db::Query exists(connection);
    exists.setSql(statements.existsSql);
    db::Query insert(connection);
    insert.setSql(statements.insertSql);
    for (const LinkRow &row : rows) {
        bindUsed(exists, row);
        // This check stands outside the try below: an error here ends the whole run, while a
        // failing insert costs only its own row.
        exists.open();
        if (exists.result().rowCount() > 0) {
            if (statements.alreadyLinked)
                interaction.showMessage(statements.alreadyLinked(exists.firstValue()), MessageKind::Error);
            continue;
        }
        try {
            // A savepoint when the caller holds a transaction, so one failed
            // link does not spoil the others.
            db::TransactionGuard one(connection);
            bindUsed(insert, row);
            insert.execute();
            one.commit();
            // Counted after the commit, so a row whose commit throws is not included.
            ++inserted;
        } catch (const db::DbError &e) {
            interaction.showMessage(e.message(), MessageKind::Information);
        }
    }
    return inserted;
}

int addReleasesToBoxSet(db::Connection &connection, qint64 idcoffret, const QVector<qint64> &idsupports)
{
    if (idsupports.isEmpty())
        return 0;
    // With box set 7 already holding 9, the keys 7, 9, 9, 12 become 7, 9, 12 through DISTINCT; the
    // WHERE drops 7 as the box set itself and 9 as already held, so one row is inserted and 1
    // returned.
    const db::ResultSet r = connection.exec(
        QStringLiteral(
            "INSERT INTO coffrets (idcoffret,idsupport) "
            "SELECT CAST(:idcoffret AS integer), k FROM (SELECT DISTINCT UNNEST(:idsupports::INT[]) AS k) d "
            "WHERE k<>CAST(:idcoffret AS integer) AND NOT EXISTS (SELECT 1 FROM coffrets c "
            "WHERE c.idcoffret=CAST(:idcoffret AS integer) AND c.idsupport=d.k)"),
        {{QStringLiteral("idcoffret"), Variant(idcoffret)},
         {QStringLiteral("idsupports"), Variant(idsupports)}});
    return int(r.rowsAffected());
}

} // namespace zelmo::entitylists
