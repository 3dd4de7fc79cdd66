/*
 * Keeps one opener for the SQL console and one for the query catalogue, so that the main window
 * can start either tool without knowing its code. Registering again replaces the opener, and the
 * getters return the live slot, which tests false while it is empty.
 */
#include "appcore/ui/main/QueryToolLaunch.h"

namespace zelmo
{

namespace
{

// A function-local static is built on first use, so registering works even from another file's
// static initialiser.
QueryToolOpener &consoleOpener()
{
    static QueryToolOpener opener;
    return opener;
}

QueryToolOpener &catalogueOpener()
{
    static QueryToolOpener opener;
    return opener;
}

} // namespace

// Aliases give the statements the columns id and name; tags already has a column called name.
const QList<QueryToolLookup> &queryCatalogueLookups()
{
    static const QList<QueryToolLookup> lookups = {
        {QStringLiteral("lu_idtitre"), QStringLiteral("Liste des titres"),
         QStringLiteral("SELECT idtitre AS id, nom AS name FROM titres ORDER BY nom")},
        {QStringLiteral("lu_idsupport"), QStringLiteral("Liste des supports"),
         QStringLiteral("SELECT idsupport AS id, nom AS name FROM supports ORDER BY nom")},
        {QStringLiteral("lu_idcontrat"), QStringLiteral("Liste des contrats"),
         QStringLiteral("SELECT idcontrat AS id, numero AS name FROM contrats ORDER BY numero")},
        {QStringLiteral("lu_idprojet"), QStringLiteral("Liste des projets"),
         QStringLiteral("SELECT idprojet AS id, nom AS name FROM projets ORDER BY nom")},
        {QStringLiteral("lu_idtags"), QStringLiteral("Liste des tags"),
         QStringLiteral("SELECT idtag AS id, name FROM tags ORDER BY name")},
    };
    return lookups;
}

void registerSqlConsole(QueryToolOpener opener)
{
    consoleOpener() = std::move(opener);
}

void registerQueryCatalogue(QueryToolOpener opener)
{
    catalogueOpener() = std::move(opener);
}

const QueryToolOpener &sqlConsoleOpener()
{
    return consoleOpener();
}

const QueryToolOpener &queryCatalogueOpener()
{
    return catalogueOpener();
}

} // namespace zelmo
