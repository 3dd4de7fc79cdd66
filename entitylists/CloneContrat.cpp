/*
 * Copies a contract and its dependent rows inside the database with INSERT ... SELECT statements
 * that override a few columns. The contract goes first because the other copies need its new key;
 * the tiers go last because their statement also repoints the channels copied just before. All
 * steps share one query object and one transaction guard, and a DbError from one of them skips the
 * commit and is shown to the user.
 */
#include "entitylists/CloneContrat.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/db/DbError.h"
#include "appcore/db/Query.h"
#include "appcore/db/TransactionGuard.h"

namespace zelmo::entitylists
{

namespace
{

// `t #= hstore(column, value)` yields the row with that column replaced and the others untouched,
// so the columns need not be listed. The values are cast to text because hstore holds text. A
// contract numbered "A12" is copied as "A12-DUP", and RETURNING hands back the new key.
const char kCopyContract[] =
    "INSERT INTO contrats SELECT (subalias).* FROM (   SELECT t #= hstore('idcontrat', "
    "nextval(pg_get_serial_sequence('contrats','idcontrat'))::TEXT)            #= hstore('date_saisie', "
    "CURRENT_TIMESTAMP::TEXT)            #= hstore('numero', numero || '-DUP')            #= "
    "hstore('datedernierecloture', NULL)            #= hstore('momentdernierecloture', NULL)   AS subalias"
    "   FROM contrats t   WHERE idcontrat = :oldidcontrat ) "
    "sub RETURNING idcontrat ";

// The child rows of a contract, copied in this order with their own key
// renewed and the new contract's key.
struct ChildTable {
    const char *table;
    const char *key;
};
const ChildTable kChildren[] = {
    {"equivalences", "idequivalence"},
    {"canauxvente", "idcanalvente"},
    {"lienscontratscategories", "id"},
    {"liencontratbenef", "idliencontratbenef"},
};

// Only the fixed names from kChildren are put into the SQL text; the two contract keys stay bound
// parameters.
QString childCopy(const ChildTable &child)
{
    return QStringLiteral("INSERT INTO %1 SELECT (subalias).* FROM (   SELECT t #= hstore('%2', "
                          "nextval(pg_get_serial_sequence('%1','%2'))::TEXT)            #= "
                          "hstore('idcontrat', :newidcontrat :: TEXT)   AS subalias   FROM %1 t   WHERE "
                          "idcontrat = :oldidcontrat ) sub ")
        .arg(QLatin1String(child.table), QLatin1String(child.key));
}

// Tiers belong to their contract: the copied tiers take new keys and the
// copy's channels, already copied, are pointed from the original's tiers to
// the matching copies (a channel without tier keeps none).
const char kCopyTiers[] =
    "WITH src AS (   SELECT t AS r, t.idpalier AS oldidpalier, "
    "nextval(pg_get_serial_sequence('paliers','idpalier')) AS newidpalier   FROM paliers t   WHERE "
    "idcontrat = :oldidcontrat ), copied AS (   INSERT INTO paliers SELECT (subalias).* FROM (   SELECT r "
    "#= hstore('idpalier', newidpalier::TEXT)            #= hstore('idcontrat', :newidcontrat :: TEXT)   AS "
    "subalias   FROM src ) sub   RETURNING idpalier ) UPDATE canauxvente cv SET idpalier = src.newidpalier "
    "FROM src WHERE cv.idcontrat = :newidcontrat AND cv.idpalier = src.oldidpalier";

} // namespace

std::optional<int> CloneContrat(db::Connection &connection, int idcontrat, UserInteraction &interaction)
{
    // Declared outside the try block so that the handler can still quote the statement that was
    // set last.
    db::Query q(connection);
    try {
        // Nests as a savepoint inside a caller's transaction.
        db::TransactionGuard transaction(connection);
        q.setSql(QString::fromLatin1(kCopyContract));
        q.bind(QStringLiteral("oldidcontrat"), Variant(idcontrat));
        q.open();
        // The INSERT returns no row when no contract has this key; throwing here reports that in
        // the same way as a failed statement.
        if (q.result().rowCount() == 0)
            throw db::DbError(db::DbError::Kind::Usage,
                              QStringLiteral("contrat %1 introuvable").arg(idcontrat));
        const int newId = q.firstValue().toInt();
        // The child and tier statements use the same two parameter names, so one helper serves
        // them all; the keys are bound again after each change of SQL.
        auto copy = [&](const QString &sql) {
            q.setSql(sql);
            q.bind(QStringLiteral("oldidcontrat"), Variant(idcontrat));
            q.bind(QStringLiteral("newidcontrat"), Variant(newId));
            q.execute();
        };
        for (const ChildTable &child : kChildren)
            copy(childCopy(child));
        copy(QString::fromLatin1(kCopyTiers));
        transaction.commit();
        return newId;
    } catch (const db::DbError &e) {
        // Unwinding has already destroyed the guard, so the message does not keep the transaction
        // open while the user reads it.
        interaction.showMessage(QStringLiteral("CloneContrat: ") + e.message() + QLatin1Char('\n') + q.sql(),
                                MessageKind::Error);
        return std::nullopt;
    }
}

} // namespace zelmo::entitylists
