#pragma once

#include <QtGlobal>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::salesimports
{

// One pre-import or validation at a time in the program: the import
// engine's run and the session's `tmpventes` are shared by every window.
// Throws SalesImportError "Un import de ventes est déjà en cours" when
// another one holds it.
class SalesImportRunLock
{
public:
    SalesImportRunLock();
    ~SalesImportRunLock();
    SalesImportRunLock(const SalesImportRunLock &) = delete;
    SalesImportRunLock &operator=(const SalesImportRunLock &) = delete;
    static bool isHeld();
};

// Which pre-import last filled the session's `tmpventes`: a validation
// copies the lines only when they are its own.
quint64 newTmpTableToken();
void setTmpTableOwner(db::Connection &connection, quint64 token);
bool ownsTmpTable(db::Connection &connection, quint64 token);

} // namespace zelmo::salesimports
