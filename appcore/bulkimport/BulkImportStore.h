#pragma once

#include "appcore/bulkimport/BulkRowSpool.h"

#include <QString>

#include <memory>

namespace zelmo::db
{
class Connection;
class TransactionGuard;
} // namespace zelmo::db

namespace zelmo::bulkimport
{

// Stores the rows of the bulk importer: one `imports` row of type
// "BulkImport" and one `bulkdata` row per source row, together in one
// transaction or not at all.
//
//   BulkImportStore store(conn);
//   store.start(fileName, sheetName);     // BEGIN + the imports row
//   store.post(1, json); ...              // kept aside, nothing sent yet
//   store.stop(true);                     // one COPY, then COMMIT
//
// The rows are sent only at the end, in one COPY, so that nothing else the
// window does while it reads the file meets a connection busy with a load.
class BulkImportStore
{
public:
    explicit BulkImportStore(db::Connection &connection, qint64 spoolMemoryLimit = 64 * 1024 * 1024);
    // An import still open is rolled back.
    ~BulkImportStore();
    BulkImportStore(const BulkImportStore &) = delete;
    BulkImportStore &operator=(const BulkImportStore &) = delete;

    // Opens the transaction and inserts the imports row. When that fails the
    // transaction is rolled back and the DbError thrown: the import must not run.
    void start(const QString &fileName, const QString &tabName);
    void post(int rowNumber, const QString &json);
    // With `success`, loads the rows and commits; when the load or the commit
    // fails everything is rolled back and the error thrown (DbError, or
    // std::runtime_error for the spool). Without, rolls back.
    void stop(bool success);

    bool isActive() const { return m_transaction != nullptr; }
    // Key of the imports row of the import in progress or last committed.
    int idImport() const { return m_idImport; }
    qint64 rowCount() const { return m_spool.count(); }

private:
    void load();

    db::Connection &m_connection;
    std::unique_ptr<db::TransactionGuard> m_transaction;
    BulkRowSpool m_spool;
    int m_idImport = 0;
};

} // namespace zelmo::bulkimport
