/*
 * Keeps the configuration row and a fixed set of lookup results in memory. A static table pairs
 * each lookup name with its statement, and the position in that table is also the position of its
 * rows in the list. open() fills everything from the connection, close() empties it again, and
 * single lookups or the configuration can be re-read in between.
 */
#include "appcore/startup/GlobalTables.h"

#include "appcore/db/Connection.h"
#include "appcore/db/TransactionGuard.h"

namespace zelmo
{

namespace
{

struct LookupDef {
    const char *name;
    const char *sql;
};

// In the order they are opened.
const LookupDef kLookups[] = {
    {"qTranslations", "SELECT * FROM translations ORDER BY language, context, token"},
    {"qProjets", "SELECT idprojet, nom FROM projets ORDER BY upper(nom)"},
    {"qTypesSupports", "SELECT idtypesupport, nom FROM typessupports ORDER BY upper(nom)"},
    {"qPays", "SELECT idpays, pays FROM pays ORDER BY pays"},
    {"qDistributeurs", "SELECT iddistributeur, nom FROM distributeurs ORDER BY nom"},
    {"qTypeDistributeur", "SELECT * FROM typesdistributeurs ORDER BY libelle"},
    {"qCategoriesSupports", "SELECT id_categoriesupport, libelle FROM categoriessupports ORDER BY libelle"},
    {"qTags", "SELECT * FROM tags ORDER BY name"},
};
// Taken from the table itself, so a new row there extends the list, open() and the name search
// together.
constexpr int kLookupCount = int(sizeof(kLookups) / sizeof(kLookups[0]));

int lookupIndex(const QString &name)
{
    for (int i = 0; i < kLookupCount; ++i)
        if (name.compare(QLatin1String(kLookups[i].name), Qt::CaseInsensitive) == 0)
            return i;
    // Callers must test for -1 before using the index.
    return -1;
}

} // namespace

GlobalTables::GlobalTables(db::Connection &connection) : m_connection(connection)
{
    // One empty result per lookup makes every index valid before open() has run.
    for (int i = 0; i < kLookupCount; ++i)
        m_lookups.append(db::ResultSet());
}

QStringList GlobalTables::lookupNames()
{
    QStringList names;
    for (const LookupDef &d : kLookups)
        names << QLatin1String(d.name);
    return names;
}

QString GlobalTables::lookupSql(const QString &name)
{
    const int i = lookupIndex(name);
    return i < 0 ? QString() : QLatin1String(kLookups[i].sql);
}

void GlobalTables::refreshConfig()
{
    // The row with the lowest idconfig is the one recordVersion() updates, so both work on the
    // same row.
    m_config = m_connection.exec(QStringLiteral("SELECT * FROM config ORDER BY idconfig LIMIT 1"));
}

void GlobalTables::open()
{
    refreshConfig();
    for (int i = 0; i < kLookupCount; ++i)
        m_lookups[i] = m_connection.exec(QLatin1String(kLookups[i].sql));
    // Set last: when a query throws, a first open() leaves the flag false even if some results
    // were already read.
    m_open = true;
}

void GlobalTables::close()
{
    m_config = db::ResultSet();
    // The results are replaced, not removed, so the list keeps its size for the next open().
    for (auto &l : m_lookups)
        l = db::ResultSet();
    m_open = false;
}

Variant GlobalTables::config(const QString &column) const
{
    // Covers both the time before open() and an empty table.
    if (!m_config.isValid() || m_config.rowCount() == 0)
        return Variant::null();
    const int c = m_config.columnIndex(column);
    if (c < 0)
        return Variant::null();
    return m_config.value(0, c);
}

void GlobalTables::recordVersion(const QString &version)
{
    // The update and the insert run as one unit so two workstations
    // starting together cannot both insert the first row.
    db::TransactionGuard tx(m_connection);
    // This lock mode conflicts with itself and with writers but lets plain reads through. A second
    // workstation waits here until the first commits, and its update then finds the row.
    m_connection.exec(QStringLiteral("LOCK TABLE config IN SHARE ROW EXCLUSIVE MODE"));
    const auto updated = m_connection.exec(
        QStringLiteral("UPDATE config SET lastversiondbupdate = :v "
                       "WHERE idconfig = (SELECT idconfig FROM config ORDER BY idconfig LIMIT 1)"),
        {{QStringLiteral("v"), Variant(version)}});
    // On an empty table the subquery gives NULL, no row matches and the insert creates the first
    // one.
    if (updated.rowsAffected() == 0)
        m_connection.exec(QStringLiteral("INSERT INTO config (lastversiondbupdate) VALUES (:v)"),
                          {{QStringLiteral("v"), Variant(version)}});
    tx.commit();
    // The copy in memory is refreshed only after the commit, and stays empty while the tables are
    // closed.
    if (m_open)
        refreshConfig();
}

const db::ResultSet &GlobalTables::lookup(const QString &name) const
{
    // Gives an unknown name a lasting object to refer to, since the function returns a reference.
    static const db::ResultSet none;
    const int i = lookupIndex(name);
    return i < 0 ? none : m_lookups[i];
}

void GlobalTables::refreshLookup(const QString &name)
{
    const int i = lookupIndex(name);
    // While closed nothing is read; open() will fetch the rows anyway.
    if (i >= 0 && m_open)
        m_lookups[i] = m_connection.exec(QLatin1String(kLookups[i].sql));
}

} // namespace zelmo
