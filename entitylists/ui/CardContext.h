#pragma once

#include <QObject>
#include <QString>

namespace zelmo
{
class TDM;
class QueryHelpers;
class GlobalTables;
class ResultRowSource;
namespace db
{
class Connection;
}
} // namespace zelmo

namespace zelmo::entitylists
{

// What a record card works with: the data module's connection, its query
// helpers (castings rebuild) and its shared lookups (projects, release
// types, release categories, distributor types).
struct CardContext {
    db::Connection *connection = nullptr;
    QueryHelpers *helpers = nullptr;
    GlobalTables *lookups = nullptr;

    static CardContext of(TDM &dm);
};

// One of the data module's shared lookups ("qProjets", ...) as rows a
// drop-down list shows, as last read; owned by `parent`.
ResultRowSource *sharedLookup(const CardContext &context, const QString &name, QObject *parent);

// Re-reads one of the shared lookups after a window changed its table; the
// drop-down lists of every open window that uses it follow. Throws db::DbError.
void refreshSharedLookup(const CardContext &context, const QString &name);

} // namespace zelmo::entitylists
