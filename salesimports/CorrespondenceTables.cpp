/*
 * Lists and deletes the stored correspondences: codes for titles or releases, and country texts.
 * Each read is one query sorted by descending id, and each delete takes an id such a read returns.
 * Deleting a code also touches the sales lines and so needs a transaction; deleting a country text
 * is a single statement.
 */
#include "salesimports/CorrespondenceTables.h"

#include "appcore/db/Connection.h"
#include "appcore/db/ResultSet.h"
#include "appcore/db/TransactionGuard.h"

namespace zelmo::salesimports
{

db::ResultSet readCorrespondenceCodes(db::Connection &connection, CorrespondenceKind kind,
                                      const QString &provider)
{
    // Only fixed text enters the SQL; the provider's value is bound as a parameter. The same test
    // guards the parameter below, so placeholder and value come or go together.
    const QString filter = provider.isEmpty() ? QString() : QStringLiteral(" WHERE c.provider=:provider");
    // The inner join limits the list to codes of the kind asked for, while the left join keeps
    // entries that have no project.
    const QString sql =
        kind == CorrespondenceKind::Titles
            ? QStringLiteral(
                  "SELECT c.created, c.idcode, c.provider, c.idtitre, c.code, c.title, c.artist, t.nom, "
                  "t.interprete, p.nom AS nomprojet, t.isrc FROM codes c JOIN titres t ON "
                  "t.idtitre=c.idtitre LEFT JOIN projets p ON p.idprojet=t.idprojet%1 "
                  "ORDER BY c.idcode DESC")
            : QStringLiteral(
                  "SELECT c.created, c.idcode, c.provider, c.codetype, c.code, c.title, c.artist, s.nom, "
                  "s.interprete, p.nom AS nomprojet, s.ref, s.idsupport FROM codes c JOIN supports s ON "
                  "s.idsupport=c.idsupport LEFT JOIN projets p ON p.idprojet=s.idprojet%1 "
                  "ORDER BY c.idcode DESC");
    db::Params params;
    if (!provider.isEmpty())
        params.push_back({QStringLiteral("provider"), provider});
    return connection.exec(sql.arg(filter), params);
}

void deleteCorrespondenceCode(db::Connection &connection, int idcode)
{
    db::TransactionGuard guard(connection);
    connection.exec(QStringLiteral("UPDATE ventes SET idcode=NULL WHERE idcode=:idcode"),
                    {{QStringLiteral("idcode"), idcode}});
    connection.exec(QStringLiteral("DELETE FROM codes WHERE idcode=:idcode"),
                    {{QStringLiteral("idcode"), idcode}});
    guard.commit();
}

db::ResultSet readCountryCorrespondences(db::Connection &connection)
{
    // A text whose `idpays` matches no country is still listed, with `pays` NULL. The alias keeps
    // the learned text apart from the country's name, as both columns are called `pays`.
    return connection.exec(
        QStringLiteral("SELECT cp.id_corresppays, cp.pays AS cor_pays, p.pays FROM corresppays cp "
                       "LEFT JOIN pays p ON p.idpays=cp.idpays ORDER BY cp.id_corresppays DESC"));
}

void deleteCountryCorrespondence(db::Connection &connection, int idCorrespPays)
{
    connection.exec(QStringLiteral("DELETE FROM corresppays WHERE id_corresppays=:id"),
                    {{QStringLiteral("id"), idCorrespPays}});
}

} // namespace zelmo::salesimports
