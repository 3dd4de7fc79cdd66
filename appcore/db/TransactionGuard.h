#pragma once

#include <QString>

namespace zelmo::db
{

class Connection;

// Opens a transaction and rolls it back when it goes out of scope without
// commit(), also during an exception. Inside an open transaction it uses a
// savepoint instead, so guards nest. Throws DbError when BEGIN fails.
class TransactionGuard
{
public:
    explicit TransactionGuard(Connection &connection);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;

    void commit();
    // Rolls back now (the destructor then does nothing).
    void rollback();
    bool isActive() const { return m_active; }

private:
    Connection &m_connection;
    QString m_savepoint; // empty for a top-level transaction
    bool m_active = false;
};

} // namespace zelmo::db
