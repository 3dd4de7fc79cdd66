/*
 * Writes one import as a single transaction: start() opens it and inserts the imports row, post()
 * only adds to the spool, and stop() copies the spool into bulkdata and commits, or rolls back.
 * m_transaction doubles as the "in progress" flag: it is set only between a successful start() and
 * the next stop().
 */
#include "appcore/bulkimport/BulkImportStore.h"

#include "appcore/db/Connection.h"
#include "appcore/db/CopyIn.h"
#include "appcore/db/DbError.h"
#include "appcore/db/TransactionGuard.h"

namespace zelmo::bulkimport
{

using db::DbError;

namespace
{

// The same error, its message saying which step failed.
DbError withContext(const DbError &e, const QString &step)
{
    // Kind, SQLSTATE and detail are carried over, so a caller can still tell errors apart.
    return DbError(e.kind(), step + e.message(), e.sqlState(), e.detail());
}

} // namespace

BulkImportStore::BulkImportStore(db::Connection &connection, qint64 spoolMemoryLimit)
    : m_connection(connection), m_spool(spoolMemoryLimit)
{
}

BulkImportStore::~BulkImportStore() = default;

void BulkImportStore::start(const QString &fileName, const QString &tabName)
{
    if (m_transaction)
        throw DbError(DbError::Kind::Usage, QStringLiteral("Un import en masse est déjà en cours"));
    // Inside a transaction of someone else's the end would only release a
    // savepoint, and "Import done" would announce rows that are not stored yet.
    if (m_connection.inTransaction())
        throw DbError(
            DbError::Kind::Usage,
            QStringLiteral("Import en masse impossible : une transaction est déjà ouverte sur la connexion"));
    // The previous import's key stays readable until here; if the INSERT fails, idImport() is left
    // at 0.
    m_spool.clear();
    m_idImport = 0;
    try {
        auto transaction = std::make_unique<db::TransactionGuard>(m_connection);
        // Should the INSERT fail, the guard rolls the transaction back on the way out.
        const Variant key = m_connection.selectValue(
            QStringLiteral("INSERT INTO imports (type,filename,tabname) values (:type,:filename,:tabname) "
                           "RETURNING idimport"),
            {{QStringLiteral("type"), QStringLiteral("BulkImport")},
             {QStringLiteral("filename"), fileName},
             {QStringLiteral("tabname"), tabName}});
        m_idImport = key.toInt();
        // Handed over only after the INSERT succeeded: a failed start() leaves no active import,
        // and post() then refuses rows.
        m_transaction = std::move(transaction);
    } catch (const DbError &e) {
        throw withContext(e, QStringLiteral("Création de l'import en masse impossible : "));
    }
}

void BulkImportStore::post(int rowNumber, const QString &json)
{
    if (!m_transaction)
        throw DbError(DbError::Kind::Usage, QStringLiteral("Aucun import en masse en cours"));
    m_spool.append(rowNumber, json);
}

void BulkImportStore::stop(bool success)
{
    if (!m_transaction)
        return;
    // Moved out first, so the import is no longer active however this ends, and a second stop()
    // does nothing.
    std::unique_ptr<db::TransactionGuard> transaction = std::move(m_transaction);
    if (!success) {
        transaction->rollback();
        m_spool.clear();
        return;
    }
    try {
        load();
        transaction->commit();
    } catch (const DbError &e) {
        m_spool.clear();
        // The guard rolls back as it goes.
        throw withContext(e, QStringLiteral("Enregistrement des lignes de l'import en masse impossible "
                                            "(rien n'a été enregistré) : "));
    } catch (...) {
        // Spool failures are std::runtime_error, not DbError, and pass on unchanged; the guard
        // still goes out of scope uncommitted.
        m_spool.clear();
        throw;
    }
    m_spool.clear();
}

void BulkImportStore::load()
{
    db::CopyIn copy(m_connection, QStringLiteral("bulkdata"),
                    {QStringLiteral("idimport"), QStringLiteral("rownumber"), QStringLiteral("data")});
    std::vector<Variant> row(3);
    row[0] = Variant(m_idImport);
    m_spool.forEach([&](int rowNumber, const QString &text) {
        row[1] = Variant(rowNumber);
        row[2] = Variant(text);
        copy.writeRow(row);
    });
    // Reached only when forEach() handed back every row, since a short read throws before it.
    copy.finish();
}

} // namespace zelmo::bulkimport
