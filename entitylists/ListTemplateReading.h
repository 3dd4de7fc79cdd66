#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace zelmo::db
{
class Query;
}

namespace zelmo::entitylists
{

// A stored list template: its name (which also names its stored layout)
// and the main table of its statement.
struct ListTemplateHead {
    QString name;
    QString maintable;
};

// Nothing when the template number has no row.
std::optional<ListTemplateHead> readListTemplate(db::Query &q1, int idListTemplate);
// The template's field names in the order the server returns them.
QStringList readListTemplateFields(db::Query &q1, int idListTemplate);
// The columns of the table `maintable` (found on the search path) as the
// server names them; empty when there is no such table.
QStringList readMainTableColumns(db::Query &q1, const QString &maintable);

} // namespace zelmo::entitylists
