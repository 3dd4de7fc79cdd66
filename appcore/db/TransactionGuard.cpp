/*
 * Ties a transaction, or a savepoint inside one, to a C++ scope. The constructor chooses between
 * the two, and an empty m_savepoint later tells commit and rollback which statements to send.
 * Guards must end innermost first, since ending an outer savepoint also removes those made after
 * it.
 */
#include "appcore/db/TransactionGuard.h"

#include "appcore/db/Connection.h"
#include "appcore/db/DbError.h"

#include <atomic>

namespace zelmo::db
{

TransactionGuard::TransactionGuard(Connection &connection) : m_connection(connection)
{
    if (m_connection.inTransaction()) {
        // Shared by the whole process, so nested guards get different savepoint names.
        static std::atomic<int> counter{0};
        m_savepoint = QStringLiteral("zelmo_sp_%1").arg(++counter);
        m_connection.exec(QStringLiteral("SAVEPOINT ") + m_savepoint);
    } else {
        m_connection.exec(QStringLiteral("BEGIN"));
    }
    m_active = true;
}

TransactionGuard::~TransactionGuard()
{
    if (!m_active)
        return;
    try {
        rollback();
    } catch (...) {
        // The session is gone or broken; the server drops the transaction.
    }
}

void TransactionGuard::commit()
{
    if (!m_active)
        throw DbError(DbError::Kind::Usage, QStringLiteral("Aucune transaction en cours"));
    if (m_connection.transactionStatus() == TransactionStatus::InFailedTransaction) {
        // COMMIT of a failed transaction "succeeds" as a rollback; say so.
        rollback();
        throw DbError(DbError::Kind::Server,
                      QStringLiteral("La transaction a échoué plus tôt ; elle a été annulée"));
    }
    m_active = false;
    m_connection.exec(m_savepoint.isEmpty() ? QStringLiteral("COMMIT")
                                            : QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
}

void TransactionGuard::rollback()
{
    if (!m_active)
        return;
    // Cleared before anything is sent, so the destructor does not repeat a rollback that threw.
    m_active = false;
    if (!m_connection.isOpen())
        return;
    if (m_savepoint.isEmpty())
        m_connection.exec(QStringLiteral("ROLLBACK"));
    else {
        // ROLLBACK TO keeps the savepoint, so RELEASE removes it afterwards. The order matters: a
        // failed transaction accepts the rollback but refuses the release.
        m_connection.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
        m_connection.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    }
}

} // namespace zelmo::db
