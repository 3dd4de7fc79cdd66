#pragma once

#include "appcore/core/Variant.h"
#include "appcore/db/ResultSet.h"

#include <QString>
#include <QStringList>

namespace zelmo
{

class QueryHelpers;
namespace db
{
class Connection;
}

// The configuration row (`fCFG`) and the shared lookups every window reads:
// projects, release types, countries, distributors, distributor types,
// release categories, tags and the `translations` rows.
class GlobalTables
{
public:
    explicit GlobalTables(db::Connection &connection);

    // Reads the configuration and every lookup; throws db::DbError.
    void open();
    void close();
    bool isOpen() const { return m_open; }

    // Re-reads the configuration row.
    void refreshConfig();
    // A column of the configuration row (first row); Null when the table is
    // empty or the column unknown.
    Variant config(const QString &column) const;
    const db::ResultSet &configRow() const { return m_config; }
    // Writes `lastversiondbupdate` into the configuration row, inserting one
    // when the table is empty. Throws db::DbError.
    void recordVersion(const QString &version);

    // Lookup names: "qProjets", "qTypesSupports", "qPays", "qDistributeurs",
    // "qTypeDistributeur", "qCategoriesSupports", "qTags", "qTranslations".
    static QStringList lookupNames();
    // The statement that reads a lookup, for a program that needs one of
    // them without the others; empty for an unknown name.
    static QString lookupSql(const QString &name);
    // The rows of a lookup as last read (invalid while closed).
    const db::ResultSet &lookup(const QString &name) const;
    // Re-reads one lookup after a window changed its table.
    void refreshLookup(const QString &name);

private:
    db::Connection &m_connection;
    db::ResultSet m_config;
    QList<db::ResultSet> m_lookups;
    bool m_open = false;
};

} // namespace zelmo
