/*
 * Works out three rights from the permissions table: superusers skip it, an empty table grants
 * everything, and otherwise the user's own row decides.
 */
#include "appcore/ui/main/UserRights.h"

#include "appcore/db/QueryHelpers.h"

namespace zelmo
{

UserRights readUserRights(QueryHelpers &helpers, const QString &dbUser, bool isSuperUser)
{
    bool all = isSuperUser;
    if (!all) {
        bool ok = true;
        const Variant count =
            helpers.SelectValue(QStringLiteral("SELECT COUNT(*) cnt FROM permissions"), {}, {}, &ok);
        // A failed count must not pass for an empty table, so ok is tested along with the zero.
        all = ok && count.toInt64() == 0;
    }
    // The three start equal: true returns at once, false stays unless the row read below raises
    // it.
    UserRights rights{all, all, all};
    if (all)
        return rights;
    if (helpers.OpenRequeteP(
            QStringLiteral(
                "SELECT canDoSQL, canDoBackups, canEmptyDB FROM permissions WHERE username = :username"),
            {QStringLiteral("username")}, {Variant(dbUser)})) {
        const db::ResultSet &rows = helpers.qAlter().result();
        if (rows.rowCount() > 0) {
            rights.candosql = !rows.isNull(0, 0) && rows.value(0, 0).toBool();
            rights.candobackups = !rows.isNull(0, 1) && rows.value(0, 1).toBool();
            rights.canemptydb = !rows.isNull(0, 2) && rows.value(0, 2).toBool();
        }
    }
    helpers.qAlter().close();
    return rights;
}

} // namespace zelmo
