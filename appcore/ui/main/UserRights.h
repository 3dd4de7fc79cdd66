#pragma once

#include <QString>

namespace zelmo
{

class QueryHelpers;

// What the main window shows to the user: the SQL console and the "Danger"
// submenu, backup and restore, emptying the database.
struct UserRights {
    bool candosql = false;
    bool candobackups = false;
    bool canemptydb = false;
};

// A superuser, or anybody while `permissions` is empty, has every right;
// otherwise the user's row grants them (NULL counts as no), and a user
// without a row has none. A query error is shown and grants nothing more.
UserRights readUserRights(QueryHelpers &helpers, const QString &dbUser, bool isSuperUser);

} // namespace zelmo
