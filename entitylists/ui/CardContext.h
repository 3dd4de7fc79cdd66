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

} // namespace zelmo::entitylists
