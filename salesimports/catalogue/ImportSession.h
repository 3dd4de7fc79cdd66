#pragma once

#include "appcore/db/Connection.h"
#include "appcore/db/QueryHelpers.h"
#include "appcore/db/TransactionGuard.h"
#include "appcore/services/CodeCaches.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace zelmo::salesimports
{

// The connection of one import run: a private copy of the program's
// connection carrying the same session values (owner, schema, role, audit
// switch), with its own code registration and one transaction, so that a
// run that fails leaves the database as it was while the program goes on
// using its own connection.
class ImportSession
{
public:
    // Connects and begins the transaction; throws db::DbError. The session's
    // helpers show their errors through `interaction`.
    ImportSession(db::Connection &main, UserInteraction &interaction);
    ~ImportSession();
    ImportSession(const ImportSession &) = delete;
    ImportSession &operator=(const ImportSession &) = delete;

    db::Connection &connection() { return *m_connection; }
    QueryHelpers &helpers() { return *m_helpers; }
    CodeCaches &codes() { return *m_codes; }
    // A second connection with the same session values, for reading while
    // the run works (from any one thread): it sees what is committed, not
    // what the run wrote.
    std::unique_ptr<db::Connection> openReader() const;

    void commit();
    // Rolls back now; also what happens when the session ends uncommitted.
    void rollback();

private:
    std::unique_ptr<db::Connection> openLike(const db::Connection &connection) const;

    std::vector<std::pair<QString, Variant>> m_values; // set_config name, value
    std::unique_ptr<db::Connection> m_connection;
    std::unique_ptr<QueryHelpers> m_helpers;
    std::unique_ptr<CodeCaches> m_codes;
    std::unique_ptr<db::TransactionGuard> m_transaction;
};

} // namespace zelmo::salesimports
