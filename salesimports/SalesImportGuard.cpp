/*
 * Keeps, for the whole program, the flag of a run in progress and the token of the pre-import that
 * last claimed each connection's `tmpventes`.
 */
#include "salesimports/SalesImportGuard.h"

#include "salesimports/SalesImportError.h"

#include <QHash>

namespace zelmo::salesimports
{

namespace
{
bool g_runHeld = false;
quint64 g_lastToken = 0;
QHash<const db::Connection *, quint64> g_tmpOwners;
} // namespace

SalesImportRunLock::SalesImportRunLock()
{
    // A refused lock never runs its destructor, so the holder's flag stays set.
    if (g_runHeld)
        throw SalesImportError(QStringLiteral("Un import de ventes est déjà en cours"));
    g_runHeld = true;
}

SalesImportRunLock::~SalesImportRunLock()
{
    g_runHeld = false;
}

bool SalesImportRunLock::isHeld()
{
    return g_runHeld;
}

quint64 newTmpTableToken()
{
    return ++g_lastToken;
}

void setTmpTableOwner(db::Connection &connection, quint64 token)
{
    g_tmpOwners.insert(&connection, token);
}

bool ownsTmpTable(db::Connection &connection, quint64 token)
{
    // Tokens start at 1; 0 owns nothing.
    return token != 0 && g_tmpOwners.value(&connection) == token;
}

} // namespace zelmo::salesimports
