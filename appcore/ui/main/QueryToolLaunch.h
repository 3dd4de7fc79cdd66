#pragma once

#include "appcore/core/Variant.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace zelmo
{

namespace db
{
class Connection;
}

namespace ui
{
class MdiArea;
}

// A named lookup list the query catalogue offers as a parameter type.
struct QueryToolLookup {
    QString type;    // "lu_idtitre"
    QString caption; // "Liste des titres"
    QString sql;     // columns id and name
};

// The five lookups the main window declares to the query catalogue.
const QList<QueryToolLookup> &queryCatalogueLookups();

// Prefix of the program's own queries.
inline const QString kOwnQueryPrefix = QStringLiteral("ZELMO_");

// What the main window hands to the SQL console and the query catalogue.
struct QueryToolContext {
    db::Connection *connection = nullptr;
    std::function<void(const QString &column, const Variant &value)> doubleClick; // OpenCardForField
    std::function<QString(const QString &field)> lookupSql;                       // LookupSqlForField
    QString officialPrefix = kOwnQueryPrefix;
    QString singleQuery;   // console: the query to open ("" for none)
    QString queriesFolder; // ProgramDir + "Requetes"
    QString defaultExtension = QStringLiteral("sql");
    bool inEnglish = false;
    QList<QueryToolLookup> lookups; // catalogue only
};

// Openers registered by the SQL tools; until then the actions are disabled.
using QueryToolOpener = std::function<void(ui::MdiArea &area, const QueryToolContext &context)>;
void registerSqlConsole(QueryToolOpener opener);
void registerQueryCatalogue(QueryToolOpener opener);
const QueryToolOpener &sqlConsoleOpener();
const QueryToolOpener &queryCatalogueOpener();

} // namespace zelmo
